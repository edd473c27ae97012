/*
 * Scans from the front and returns the first match; two blank names also match.
 */
#include "base/Name_Clash.h"

int Name_Clash(const QStringList &names, const QString &name, int except) {
    const QString wanted = name.trimmed();
    for (int i = 0; i < names.size(); ++i)
        if (i != except && names[i].trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
