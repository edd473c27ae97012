/*
 * Builds the dialog under its parent and names it for lookups.
 */
#include "Dialog_Attesa_Update.h"

Dialog_Attesa_Update::Dialog_Attesa_Update(QWidget *parent) : QDialog(parent) {
    setObjectName("Dialog_Attesa_Update");
}
