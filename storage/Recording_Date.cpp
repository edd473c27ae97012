#include "storage/Recording_Date.h"

#include <QDateTime>
#include <QTime>

namespace {
template <typename Char>
bool digits(const Char *&p, const Char *end, int minCount, int maxCount, int &value) {
    int n = 0;
    value = 0;
    while (p < end && n < maxCount) {
        const unsigned c = unsigned(*p);
        if (c < '0' || c > '9')
            break;
        value = value * 10 + int(c - '0');
        ++p;
        ++n;
    }
    return n >= minCount;
}

template <typename Char> bool expect(const Char *&p, const Char *end, char c) {
    if (p >= end || unsigned(*p) != unsigned(c))
        return false;
    ++p;
    return true;
}

int daysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Whether the local clock ever showed this time: on the day the clocks go forward, the skipped
// hour does not exist and QDateTime rejects it. The last day asked about is kept, as rows come
// in time order; only the rows of such a day pay for a QDateTime.
bool localTimeExists(const Recording_Date::Fields &f) {
    thread_local int year = 0, month = 0, day = 0;
    thread_local bool regular = true;
    if (f.year != year || f.month != month || f.day != day) {
        const QDate date(f.year, f.month, f.day);
        year = f.year;
        month = f.month;
        day = f.day;
        const QDateTime start(date, QTime(0, 0));
        regular =
            start.time() == QTime(0, 0) &&
            QDateTime(date.addDays(1), QTime(0, 0)).toSecsSinceEpoch() - start.toSecsSinceEpoch() >= 86400;
    }
    return regular || QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second)).isValid();
}

template <typename Char> bool parseFields(const Char *p, const Char *end, Recording_Date::Fields &f) {
    if (!digits(p, end, 4, 4, f.year) || !expect(p, end, '-') || !digits(p, end, 1, 2, f.month) ||
        !expect(p, end, '-') || !digits(p, end, 1, 2, f.day) || !expect(p, end, ' ') ||
        !digits(p, end, 1, 2, f.hour) || !expect(p, end, ':') || !digits(p, end, 1, 2, f.minute) ||
        !expect(p, end, ':') || !digits(p, end, 1, 2, f.second) || p != end)
        return false;
    // What QDateTime rejects is no date here either: year 0, and a local time that never was.
    return f.year >= 1 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= daysInMonth(f.year, f.month) && f.hour <= 23 && f.minute <= 59 && f.second <= 59 &&
           localTimeExists(f);
}

inline void two(char *out, int v) {
    out[0] = char('0' + v / 10);
    out[1] = char('0' + v % 10);
}
} // namespace

bool Recording_Date::Parse(const char *text, int length, Fields &out) {
    return text && parseFields(text, text + length, out);
}

bool Recording_Date::Parse(const QString &text, Fields &out) {
    const ushort *p = text.utf16();
    return parseFields(p, p + text.size(), out);
}

void Recording_Date::Format(const QDateTime &time, char *out) {
    const QDate d = time.date();
    const QTime t = time.time();
    const int y = d.year();
    out[0] = char('0' + (y / 1000) % 10);
    out[1] = char('0' + (y / 100) % 10);
    out[2] = char('0' + (y / 10) % 10);
    out[3] = char('0' + y % 10);
    out[4] = '-';
    two(out + 5, d.month());
    out[7] = '-';
    two(out + 8, d.day());
    out[10] = ' ';
    two(out + 11, t.hour());
    out[13] = ':';
    two(out + 14, t.minute());
    out[16] = ':';
    two(out + 17, t.second());
}

QString Recording_Date::Format(const QDateTime &time) {
    char buffer[19];
    Format(time, buffer);
    return QString::fromLatin1(buffer, 19);
}

qint64 Recording_Date::Minute_Key(const QDateTime &t) {
    const QDate d = t.date();
    const QTime h = t.time();
    return Minute_Key(Fields{d.year(), d.month(), d.day(), h.hour(), h.minute(), h.second()});
}

qint64 Recording_Date::Epoch_Converter::Seconds(const Fields &f) {
    if (f.year != cached_year || f.month != cached_month || f.day != cached_day) {
        const QDate date(f.year, f.month, f.day);
        cached_year = f.year;
        cached_month = f.month;
        cached_day = f.day;
        day_start = QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
        const qint64 next = QDateTime(date.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
        // A day of 24 hours whose midnight exists has one offset throughout.
        day_regular = next - day_start == 86400 && QDateTime(date, QTime(0, 0)).time() == QTime(0, 0);
    }
    if (day_regular)
        return day_start + f.hour * 3600 + f.minute * 60 + f.second;
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second)).toSecsSinceEpoch();
}

qint64 Recording_Date::Earliest_Minute_Epoch(const Fields &f) {
    const QDate date(f.year, f.month, f.day);
    const QTime time(f.hour, f.minute);
    if (!date.isValid() || !time.isValid())
        return -1;
    // The wall time read as UTC, less each offset in force around it; the candidates the local
    // clock really showed, the earliest of them.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    qint64 best = -1;
    for (qint64 probe : {wall - 86400, wall, wall + 86400}) {
        const qint64 candidate = wall - QDateTime::fromSecsSinceEpoch(probe).offsetFromUtc();
        const QDateTime local = QDateTime::fromSecsSinceEpoch(candidate);
        if (local.date() == date && local.time() == time && (best < 0 || candidate < best))
            best = candidate;
    }
    return best;
}
