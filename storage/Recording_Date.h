#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Date texts of the measurement tables: written as "yyyy-MM-dd hh:mm:ss", read back with the
// looser "yyyy-M-d h:m:s" (one or two digits for everything but the year). Reading millions of
// rows at start-up makes QDateTime::fromString far too slow, so the parsing is done here by hand.
class Recording_Date {
public:
    struct Fields {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    };

    // Parses "yyyy-M-d h:m:s"; false when the text is not a valid date and time of that form.
    static bool Parse(const char *text, int length, Fields &out);
    static bool Parse(const QString &text, Fields &out);

    // Writes "yyyy-MM-dd hh:mm:ss" (19 characters, no terminator) into out.
    static void Format(const QDateTime &time, char *out);
    static QString Format(const QDateTime &time);

    // Year, month, day, hour and minute as one number that orders like the date-time.
    static qint64 Minute_Key(const Fields &f) {
        return (((qint64(f.year) * 100 + f.month) * 100 + f.day) * 100 + f.hour) * 100 + f.minute;
    }
    static qint64 Minute_Key(const QDateTime &t);

    // Months counted from year 0, so that months compare across a year boundary.
    static int Month_Number(const QDate &d) { return d.year() * 12 + d.month() - 1; }
    static int Month_Number(const Fields &f) { return f.year * 12 + f.month - 1; }

    // Seconds since the epoch of the first moment the local clock showed this minute: a time of an
    // hour that occurs twice (the autumn change) is taken at its first occurrence. -1 when the
    // minute never occurs locally.
    static qint64 Earliest_Minute_Epoch(const Fields &f);

    // Local time to seconds since the epoch, as QDateTime would compute it. Rows arrive in time
    // order, so the offset of the last day is kept; days with a daylight-saving change take the
    // slow path for every row.
    class Epoch_Converter {
    public:
        qint64 Seconds(const Fields &f);

    private:
        int cached_year = 0, cached_month = 0, cached_day = 0;
        qint64 day_start = 0;
        bool day_regular = false;
    };
};
