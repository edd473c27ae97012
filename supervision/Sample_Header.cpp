/*
 * Builds the prefix from numbers, whatever the locale: hour and minute get a leading zero, day and
 * month do not.
 */
#include "supervision/Sample_Header.h"

QString Sample_Header(const QDateTime &time) {
    const QDate d = time.date();
    const QTime t = time.time();
    QString s = QString::asprintf("%i.%i.%i - ", d.day(), d.month(), d.year());
    s += QString::asprintf(t.hour() > 9 ? "%i:" : "0%i:", t.hour());
    s += QString::asprintf(t.minute() > 9 ? "%i - " : "0%i - ", t.minute());
    return s;
}
