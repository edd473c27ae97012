/*
 * Returns the source folder path fixed at build time by TEST_SOURCE_DIR.
 */
#include "tests/support/TestSupport.h"

QString TestSupport::Source_Dir() {
    return QStringLiteral(TEST_SOURCE_DIR);
}
