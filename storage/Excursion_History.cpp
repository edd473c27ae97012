/*
 * Reads devices, site settings, temperature samples and alarms through one read-only SQLite
 * connection. The constructor opens it; if that fails, the handle stays null and the readers
 * return without results. Each query runs through Statement, which ties the prepared statement to
 * a scope, so all are finalised before the destructor closes the connection. Samples walks the
 * monthly tables and picks a query form for each, while Alarms lets SQL select the compartment and
 * compares the times itself.
 */
#include "storage/Excursion_History.h"

#include "storage/Database_Schema.h"
#include "storage/Recording_Date.h"

#include <QDateTime>
#include <algorithm>
#include <sqlite3.h>

namespace {
// One prepared statement, finalised on every way out.
class Statement {
public:
    // A failed prepare leaves `st` null, which Ok() reports; callers test it before they bind or
    // step. Finalising null does nothing, so the destructor needs no test.
    Statement(sqlite3 *db, const QByteArray &sql) {
        if (sqlite3_prepare_v2(db, sql.constData(), sql.size(), &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool Ok() const { return st != nullptr; }
    // False means the end of the rows or an error; `rc` is kept so that Done() can tell them
    // apart.
    bool Step() { return (rc = sqlite3_step(st)) == SQLITE_ROW; }
    // The last step ended the rows (not a lock held too long, not a damaged file).
    bool Done() const { return rc == SQLITE_DONE; }
    void Bind(int i, const QByteArray &text) {
        // SQLITE_TRANSIENT makes SQLite copy the text, since callers may pass a temporary that is
        // gone before the first step.
        sqlite3_bind_text(st, i, text.constData(), text.size(), SQLITE_TRANSIENT);
    }
    void Bind(int i, qint64 value) { sqlite3_bind_int64(st, i, value); }
    // A NULL column comes out as an empty string, which logTime turns into an invalid time.
    QString Text(int i) const {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    }
    sqlite3_stmt *st = nullptr;
    int rc = SQLITE_OK;
};

// The 19 characters carry no terminator, so the length is passed explicitly. The time is formatted
// as local time.
QByteArray dateText(qint64 t) {
    char text[19];
    Recording_Date::Format(QDateTime::fromSecsSinceEpoch(t), text);
    return QByteArray(text, 19);
}

QDateTime logTime(const QString &text) {
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODate);
}
} // namespace

Excursion_History::Excursion_History(const QString &databasePath) {
    const QByteArray path = databasePath.toUtf8();
    if (sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails; its message must be copied
        // before the close frees it.
        error = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("out of memory");
        sqlite3_close(handle);
        handle = nullptr;
        return;
    }
    // The program writes on its own connection meanwhile: wait for its pass rather than fail.
    sqlite3_busy_timeout(handle, 10000);
}

Excursion_History::~Excursion_History() {
    sqlite3_close(handle);
}

bool Excursion_History::Table_Exists(const QString &name) {
    Statement q(handle, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    if (!q.Ok())
        return false;
    q.Bind(1, name.toUtf8());
    return q.Step();
}

bool Excursion_History::Devices(QVector<Device> &out) {
    out.clear();
    if (!handle)
        return false;
    // The LEFT JOIN keeps a device whose room row is gone; its room name is then empty.
    Statement q(handle, "SELECT r.ID, r.NAME, IFNULL(m.NAME, ''), r.FRI_MODEL, r.PROBE_HIGH, r.PROBE_LOW "
                        "FROM Refrigerator r LEFT JOIN Rooms m ON m.ID = r.IDROOM ORDER BY r.ID");
    if (!q.Ok()) {
        error = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    while (q.Step()) {
        Device d;
        d.id = sqlite3_column_int(q.st, 0);
        d.name = q.Text(1);
        d.room_name = q.Text(2);
        d.model = sqlite3_column_int(q.st, 3);
        d.high_limit = float(sqlite3_column_double(q.st, 4));
        d.low_limit = float(sqlite3_column_double(q.st, 5));
        out.append(d);
    }
    return true;
}

QString Excursion_History::Site_Name() {
    if (!handle)
        return QString();
    // Settings does not force names to be unique, so the row with the lowest ID decides.
    Statement q(handle, "SELECT VALUE_TEXT_1 FROM Settings WHERE NAME = 'NOME_CENTRALE' ORDER BY ID LIMIT 1");
    return q.Ok() && q.Step() ? q.Text(0) : QString();
}

int Excursion_History::Language() {
    if (!handle)
        return 0;
    Statement q(handle, "SELECT VALUE_INTEGER_1 FROM Settings WHERE NAME = 'LANGUAGE' ORDER BY ID LIMIT 1");
    const int language = q.Ok() && q.Step() ? q.Text(0).toInt() : 0;
    return language >= 0 && language <= 2 ? language : 0;
}

bool Excursion_History::Samples(int deviceId, int compartment, qint64 from, qint64 to,
                                QVector<Excursion_Sample> &out, const std::atomic<bool> *cancel) {
    out.clear();
    if (!handle || to <= from)
        return true;
    const QDate first = QDateTime::fromSecsSinceEpoch(from).date();
    // `to` is exclusive: a period ending on 1 April at 00:00 has 31 March as its last day, so
    // April's table is not opened.
    const QDate last = QDateTime::fromSecsSinceEpoch(to - 1).date();
    const QByteArray low = dateText(from), high = dateText(to);
    Recording_Date::Fields f;
    Recording_Date::Epoch_Converter epoch;
    for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1)) {
        if (cancel && cancel->load())
            return false;
        const QString table =
            Database_Schema::Temperature_Table(deviceId, compartment, month.month(), month.year());
        // The dates are written zero-padded, so the text comparison is the time's. A month wholly
        // inside the period is read without a condition; one whose end alone reaches into it (the
        // few minutes before a period) is read from its newest row back, so as not to scan a month
        // for them.
        const qint64 monthStart = QDateTime(month, QTime(0, 0)).toSecsSinceEpoch();
        const qint64 monthEnd = QDateTime(month.addMonths(1), QTime(0, 0)).toSecsSinceEpoch();
        const bool whole = monthStart >= from && monthEnd <= to;
        // For 10 March to 5 May, both at 00:00, March is a tail (starts before `from`, ends before
        // `to`), April is whole and May needs the WHERE. For 10 to 20 March, the month ends after
        // `to`, so it needs the WHERE too.
        const bool tail = !whole && monthStart < from && monthEnd <= to;
        const QString sql = "SELECT DATE, VALUE FROM " + table +
                            (whole  ? QStringLiteral(" ORDER BY ID")
                             : tail ? QStringLiteral(" ORDER BY ID DESC")
                                    : QStringLiteral(" WHERE DATE >= ?1 AND DATE < ?2 ORDER BY ID"));
        Statement q(handle, sql.toLatin1());
        if (!q.Ok())
            continue; // no table for that month
        // Only the WHERE form has the parameters ?1 and ?2.
        if (!whole && !tail) {
            q.Bind(1, low);
            q.Bind(2, high);
        }
        const int begin = out.size();
        int rows = 0;
        while (q.Step()) {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(q.st, 0));
            const int length = sqlite3_column_bytes(q.st, 0);
            // Rows come newest first here, so the first one dated before `from` ends the read.
            // This relies on IDs rising with the dates.
            if (tail && qstrncmp(text, low.constData(), 19) < 0)
                break;
            if (!Recording_Date::Parse(text, length, f))
                continue;
            out.append({epoch.Seconds(f), sqlite3_column_double(q.st, 1)});
            // Cancellation is polled once per 65536 accepted rows, besides once per month; the
            // samples read so far stay in `out`.
            if ((++rows & 0xFFFF) == 0 && cancel && cancel->load())
                return false;
        }
        if (!tail && !q.Done()) {
            error = QStringLiteral("%1: %2").arg(table, QString::fromUtf8(sqlite3_errmsg(handle)));
            return false;
        }
        // Puts this month's rows back into ascending ID order without touching what was in `out`
        // before them.
        if (tail)
            std::reverse(out.begin() + begin, out.end());
    }
    return true;
}

QVector<Excursion_Alarm> Excursion_History::Alarms(int deviceId, int compartment, qint64 from, qint64 to) {
    QVector<Excursion_Alarm> alarms;
    // A site without the log table gives an empty list and sets no error.
    if (!handle || !Table_Exists(QStringLiteral("Alarm_Log")))
        return alarms;
    Statement q(handle, "SELECT KIND, RAISED_AT, CLEARED_AT, ACKED_AT, ACKED_BY, ACK_COMMENT FROM Alarm_Log "
                        "WHERE ID_DEVICE = ?1 AND COMPARTMENT = ?2 ORDER BY ID");
    if (!q.Ok())
        return alarms;
    q.Bind(1, qint64(deviceId));
    q.Bind(2, qint64(compartment));
    while (q.Step()) {
        Excursion_Alarm a;
        a.kind = q.Text(0);
        a.raised_at = logTime(q.Text(1));
        a.cleared_at = logTime(q.Text(2));
        a.acked_at = logTime(q.Text(3));
        a.acked_by = q.Text(4);
        a.comment = q.Text(5);
        // Times are compared, not texts: they carry their UTC offset.
        if (!a.raised_at.isValid() || a.raised_at.toSecsSinceEpoch() >= to)
            continue;
        // An alarm never cleared has an invalid time here and is kept as still active. With `from`
        // at 1000, one cleared at 999 is dropped and one cleared at 1000 stays.
        if (a.cleared_at.isValid() && a.cleared_at.toSecsSinceEpoch() < from)
            continue;
        alarms.append(a);
    }
    return alarms;
}
