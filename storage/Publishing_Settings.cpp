/*
 * Stores the settings for publishing to the broker: one row in a table of their own, plus the
 * number of days for the outbox as a row of table Settings. Reading falls back to defaults when a
 * table, row or usable value is missing, so it works before anything was saved. Write makes its
 * table first and replaces the whole row. The remaining methods work on text alone: they derive a
 * site id from the site name and check ids and prefixes as topic levels.
 */
#include "storage/Publishing_Settings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// The CHECK on the primary key allows no second row, so Write always replaces the one with ID 1.
const char *const Publishing_Settings::kCreateTable =
    "CREATE TABLE Publishing_Settings ( ID INTEGER PRIMARY KEY CHECK (ID = 1), ENABLED INTEGER NOT NULL "
    "DEFAULT 0, HOST TEXT NOT NULL DEFAULT '', PORT INTEGER NOT NULL DEFAULT 1883, TLS INTEGER NOT NULL "
    "DEFAULT 0, CA_FILE TEXT NOT NULL DEFAULT '', USERNAME TEXT NOT NULL DEFAULT '', PASSWORD TEXT NOT NULL "
    "DEFAULT '', SITE_ID TEXT NOT NULL DEFAULT '', TOPIC_PREFIX TEXT NOT NULL DEFAULT 'coldstore');";

const char *const Publishing_Settings::kOutboxDaysName = "OUTBOX_DAYS";

namespace {
bool fail(QSqlQuery &query, QSqlError *error) {
    if (error)
        *error = query.lastError();
    return false;
}

// Returns the first problem found as a phrase without a subject, or an empty string when the text
// is valid; the callers put the subject in front. "+" and "#" are refused because MQTT uses them
// as wildcards in subscriptions.
QString level(const QString &text, bool slashes) {
    if (text.isEmpty())
        return QStringLiteral("is empty");
    if (text.contains('+') || text.contains('#'))
        return QStringLiteral("holds \"+\" or \"#\"");
    if (!slashes && text.contains('/'))
        return QStringLiteral("holds \"/\"");
    // "a/b" passes; "/a", "a/" and "a//b" each contain a level with nothing in it.
    if (slashes && (text.startsWith('/') || text.endsWith('/') || text.contains("//")))
        return QStringLiteral("has an empty level");
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.isSpace())
            return QStringLiteral("holds a space or a control character");
    return QString();
}
} // namespace

void Publishing_Settings::Check_Table(QSqlQuery &query) {
    if (query.prepare("SELECT * FROM Publishing_Settings"))
        return;
    if (query.prepare(kCreateTable))
        query.exec();
}

Publishing_Values Publishing_Settings::Read(QSqlQuery &query) {
    Publishing_Values v;
    // Before the first Write the table does not exist, prepare fails and the defaults are
    // returned.
    if (!query.prepare("SELECT ENABLED, HOST, PORT, TLS, CA_FILE, USERNAME, PASSWORD, SITE_ID, TOPIC_PREFIX "
                       "FROM Publishing_Settings WHERE ID = 1;") ||
        !query.exec() || !query.next())
        return v;
    v.enabled = query.value(0).toInt() != 0;
    v.host = query.value(1).toString();
    v.port = query.value(2).toInt();
    // Any non-zero number becomes 1, so the field holds 0 or 1 after a read.
    v.tls = query.value(3).toInt() != 0 ? 1 : 0;
    v.ca_file = query.value(4).toString();
    v.username = query.value(5).toString();
    v.password = query.value(6).toString();
    v.site_id = query.value(7).toString();
    v.topic_prefix = query.value(8).toString();
    query.finish();
    return v;
}

bool Publishing_Settings::Write(QSqlQuery &query, const Publishing_Values &v, QSqlError *error) {
    // Has to come first: the INSERT below cannot be prepared while the table is missing.
    Check_Table(query);
    if (!query.prepare("INSERT OR REPLACE INTO Publishing_Settings (ID, ENABLED, HOST, PORT, TLS, CA_FILE, "
                       "USERNAME, PASSWORD, SITE_ID, TOPIC_PREFIX) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?);"))
        return fail(query, error);
    query.addBindValue(v.enabled ? 1 : 0);
    query.addBindValue(v.host);
    query.addBindValue(v.port);
    query.addBindValue(v.tls);
    query.addBindValue(v.ca_file);
    query.addBindValue(v.username);
    query.addBindValue(v.password);
    query.addBindValue(v.site_id);
    query.addBindValue(v.topic_prefix);
    if (!query.exec())
        return fail(query, error);
    return true;
}

int Publishing_Settings::Outbox_Days(QSqlQuery &query) {
    if (!query.prepare("SELECT VALUE_INTEGER_1 FROM Settings WHERE NAME = 'OUTBOX_DAYS';") || !query.exec() ||
        !query.next())
        return kDefaultOutboxDays;
    const qint64 days = query.value(0).toLongLong();
    query.finish();
    return Outbox_Days_Of(days);
}

// The range is tested on the 64-bit value, before the cast: 4294967297 would become 1 as a 32-bit
// int, but here it gives the default of 7, as do 0 and 366.
int Publishing_Settings::Outbox_Days_Of(qint64 stored) {
    return stored >= 1 && stored <= 365 ? int(stored) : kDefaultOutboxDays;
}

// Stores the number as given; the range is applied on reading, by Outbox_Days_Of.
bool Publishing_Settings::Write_Outbox_Days(QSqlQuery &query, int days, QSqlError *error) {
    if (!query.prepare("UPDATE Settings SET VALUE_INTEGER_1 = ? WHERE NAME = 'OUTBOX_DAYS';"))
        return fail(query, error);
    query.addBindValue(days);
    if (!query.exec())
        return fail(query, error);
    if (query.numRowsAffected() > 0)
        return true;
    if (!query.prepare("INSERT INTO Settings ( NAME,VALUE_TEXT_1,VALUE_INTEGER_1) VALUES ('OUTBOX_DAYS', "
                       "'---', ?);"))
        return fail(query, error);
    query.addBindValue(days);
    return query.exec() || fail(query, error);
}

// A separator is only remembered in `dash` and written when the next letter or digit arrives. A
// run of them thus gives one "-", and none appears at the start or end: " Caffè  3!" becomes
// "caffe-3".
QString Publishing_Settings::Site_Id_From_Name(const QString &siteName) {
    QString id;
    bool dash = false;
    // Form KD splits an accented letter into the letter and a mark, which is then skipped without
    // counting as a separator. It also turns characters such as "²" into the plain "2".
    for (const QChar c : siteName.normalized(QString::NormalizationForm_KD)) {
        if (c.isMark())
            continue; // "Caffè" -> "caffe"
        const QChar l = c.toLower();
        // Only ASCII passes, so a name written wholly in another script leaves nothing and ends as
        // "site".
        if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) {
            if (dash && !id.isEmpty())
                id += QLatin1Char('-');
            dash = false;
            id += l;
        } else {
            dash = true;
        }
    }
    return id.isEmpty() ? QStringLiteral("site") : id;
}

// A stored id is used unchanged. Without one the id is worked out from the name at each call, so
// renaming the site changes it.
QString Publishing_Settings::Effective_Site_Id(const Publishing_Values &values, const QString &siteName) {
    return values.site_id.isEmpty() ? Site_Id_From_Name(siteName) : values.site_id;
}

QString Publishing_Settings::Site_Id_Problem(const QString &site) {
    const QString why = level(site, false);
    return why.isEmpty() ? why : QStringLiteral("the site id ") + why;
}

// The same check as for the site id, except that "/" may separate levels, so "plant/cold" is a
// valid prefix but not a valid site id.
QString Publishing_Settings::Prefix_Problem(const QString &prefix) {
    const QString why = level(prefix, true);
    return why.isEmpty() ? why : QStringLiteral("the topic prefix ") + why;
}
