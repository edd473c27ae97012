// test-layer: core
// The configuration file's version 12: the named sections after the version-11 fields round-trip
// every table they carry, a section of a later version is skipped, a damaged one is refused, and
// a version-11 file leaves the new tables as they were.
#include "storage/Admin_Password.h"
#include "storage/Config_Check.h"
#include "storage/Config_File.h"
#include "storage/Config_Sections.h"
#include "storage/Config_Tables.h"
#include "storage/Database_Schema.h"
#include "storage/Operator_Store.h"
#include "storage/Publishing_Settings.h"
#include "tests/support/Sqlite_Fixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

namespace {
// The sample configuration the tests start from. Each of the four sections has content, and the
// references agree: the refrigerator with id 4 stands in room 1, and the alarm rule names device
// 4. Rows that need a bad value change a copy, so a new field added here reaches the round trip
// and the load checks too.
Config_Contents site() {
    Config_Contents c;
    c.settings.nome_centrale = "Blood bank";
    c.settings.smtp_server_port = 25;
    c.rooms = {{1, "Lab", 3}};
    Refrigerator_Record d;
    d.id = 4;
    d.room_id = 1;
    d.name = "Fridge";
    d.ip_address = "127.0.0.5";
    d.high_limit = 8;
    d.low_limit = 2;
    c.devices = {d};
    // The two operators differ in role and in the active flag, so a decoder that returned a
    // constant for either would fail the round trip.
    Operator_Record anna{0,
                         "anna",
                         "Anna Rossi",
                         "operator",
                         Admin_Password::Hash("pass-word"),
                         true,
                         "2026-03-01T10:00:00+01:00"};
    Operator_Record bruno{0,
                          "bruno",
                          "Bruno Verdi",
                          "admin",
                          Admin_Password::Hash("other-pass"),
                          false,
                          "2026-03-02T11:00:00+01:00"};
    c.operators = {anna, bruno};
    // One entry has an empty text and the other a text as well as a number, so both value columns
    // are exercised.
    c.extra_settings = {{"PARALLEL_POLLING", "", 1}, {"OUTBOX_DAYS", "days", 7}};
    Alarm_Rule rule;
    rule.device_id = 4;
    rule.on_delay_s = 300;
    c.alarm_rules = {rule};
    c.publishing.enabled = true;
    c.publishing.host = "broker.example.org";
    c.publishing.port = 8883;
    c.publishing.tls = 1;
    c.publishing.ca_file = "/etc/ssl/certs/central.pem";
    c.publishing.username = "blood-bank";
    c.publishing.password = "Mqtt-Secret";
    c.publishing.site_id = "blood-bank-2";
    c.publishing.topic_prefix = "hospital/cold";
    return c;
}

// A database's one Publishing_Settings row.
Publishing_Values publishingIn(const QString &path) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "publishing");
    db.setDatabaseName(path);
    // Stays at its defaults when the database cannot be opened. The callers compare it with values
    // that are not the defaults, so a failed open shows up as a mismatch.
    Publishing_Values v;
    if (db.open()) {
        QSqlQuery q(db);
        v = Publishing_Settings::Read(q);
    }
    // Qt wants no live handle or query on a connection when it is removed. The query ended with
    // the block above, and assigning an empty handle lets go of the last one; the name
    // "publishing" is then free for the next call.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("publishing");
    return v;
}

// Reads `bytes` and replaces the tables of the database at `path` with it, as a load does.
bool loadInto(const QString &path, const QByteArray &bytes, Config_Contents *read = nullptr) {
    // True only when the file was read and its tables were stored. A file that cannot be read
    // returns early and leaves `*read` as it was; a failed store still hands over what was read.
    Config_Contents c;
    QString why;
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    if (Config_File::Read(in, c, &why) != Config_File::Read_Result::Ok) {
        qWarning() << why;
        return false;
    }
    bool stored = false;
    {
        // The inner block ends the handle and the query before removeDatabase below, which lets
        // the same connection name serve again on the next load.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "load");
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            Database_Schema::Check_Fixed_Tables(q);
            QSqlError error;
            stored = Config_Tables::Replace(db, c, {}, QDateTime::currentDateTime(), QString(), &error);
            if (!stored)
                qWarning() << error.text();
        }
    }
    QSqlDatabase::removeDatabase("load");
    if (read)
        *read = c;
    return stored;
}

// A text as the file stores it: a 4-byte big-endian length in bytes, then UTF-16 big-endian
// characters. "12" becomes 00000004 0031 0032. The 11 below is the QDataStream format number, not
// the version of the configuration file.
QByteArray text(const QString &s) {
    QByteArray b;
    QDataStream out(&b, QIODevice::WriteOnly);
    out.setVersion(11);
    out << s;
    return b;
}

// The version-11 part of what Encode writes (everything before the text "12").
QByteArray fieldsOf(const QByteArray &file) {
    return file.left(file.lastIndexOf(text("12")));
}

// A file of the given fields with these sections after them and a right checksum.
QByteArray withSections(const QByteArray &fields, const QVector<QPair<QString, QByteArray>> &sections,
                        qint32 count = std::numeric_limits<qint32>::min()) {
    // The buffer appends straight into `b`, so `b` holds everything streamed so far when the hash
    // is taken.
    QByteArray b = fields;
    QBuffer buffer(&b);
    buffer.open(QIODevice::Append);
    QDataStream out(&buffer);
    out.setVersion(11);
    // The smallest qint32 means "count not given" and stands for the real number of sections.
    // Using -1 for that would be less clear beside the row that passes a negative count on
    // purpose.
    out << QString("12") << (count == std::numeric_limits<qint32>::min() ? qint32(sections.size()) : count);
    // Each payload goes out as a QByteArray, with its own 4-byte length in front. That length is
    // what lets a reader step over a section it does not know.
    for (const auto &s : sections)
        out << s.first << s.second;
    // Must be computed before the trailer is written: it covers the fields, the version, the count
    // and the sections, but neither the text "SHA-256" nor itself.
    const QByteArray hash = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    out << QString("SHA-256") << hash;
    return b;
}

// Works on a copy because QBuffer takes a pointer to an array it may modify, while the callers
// pass constants and temporaries.
Config_File::Read_Result read(const QByteArray &bytes, Config_Contents &c, QString *why = nullptr) {
    QByteArray copy = bytes;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    return Config_File::Read(in, c, why);
}

// One line for each operator, ordered by login, such as "bruno|Bruno Verdi|operator|0|no hash". An
// existing hash is shown by its first 14 characters only, so expected values must be cut to the
// same length.
QStringList operatorsIn(const QString &path) {
    QStringList out;
    for (const QStringList &r : Sqlite_Fixture::Rows(
             path, "SELECT LOGIN, FULL_NAME, ROLE, ACTIVE, PASSWORD_HASH FROM Operators ORDER BY LOGIN"))
        out << r.mid(0, 4).join('|') + (r[4].isEmpty() ? "|no hash" : "|" + r[4].left(14));
    return out;
}
} // namespace

// Each slot builds its own contents and databases, and the class has no members, so no test
// depends on another having run. A slot ending in _data fills the table for the slot of the same
// name, which Qt Test then runs once for each row.
class Tst_Config_Sections : public QObject {
    Q_OBJECT
private slots:
    void everySectionRoundTrips();
    void laterSectionSkippedDamagedRefused_data();
    void laterSectionSkippedDamagedRefused();
    void tablesFollowTheFileAndAnOlderFileKeepsThem();
    void publishingRowFollowsTheFileOrStays();
    void publishingValuesALoadRefuses_data();
    void publishingValuesALoadRefuses();
};

// Encode then Read gives back every section; the hashes only when they were asked for.
void Tst_Config_Sections::everySectionRoundTrips() {
    for (bool passwords : {false, true}) {
        Config_Contents c = site();
        // Decides whether Encode writes the operators' hashes. Without it the operators still
        // travel, and their hashes come back as empty texts.
        c.operator_passwords = passwords;
        Config_Contents back;
        QString why;
        QCOMPARE(read(Config_File::Encode(c), back, &why), Config_File::Read_Result::Ok);
        // Reading records the name of each section it took. A load depends on this set to tell a
        // section that was absent from one that was present but empty.
        QCOMPARE(back.sections, (QSet<QString>{"operators", "settings", "alarm rules", "publishing"}));
        QVERIFY(back.publishing == c.publishing);
        QCOMPARE(back.operators.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const Operator_Record &a = c.operators[i], &b = back.operators[i];
            QCOMPARE(QStringList({b.login, b.full_name, b.role, b.created_at}),
                     QStringList({a.login, a.full_name, a.role, a.created_at}));
            QCOMPARE(b.active, a.active);
            QCOMPARE(b.password_hash, passwords ? a.password_hash : QString(""));
        }
        QCOMPARE(back.extra_settings.size(), 2);
        // The second entry is checked by its index, so the order of the settings has to survive as
        // well.
        QCOMPARE(back.extra_settings[1].name, QString("OUTBOX_DAYS"));
        QCOMPARE(back.extra_settings[1].text, QString("days"));
        QCOMPARE(back.extra_settings[1].integer, qint64(7));
        QCOMPARE(back.alarm_rules.size(), 1);
        QCOMPARE(back.alarm_rules[0].on_delay_s, 300);
        // A field from before the sections, to show that adding them leaves the older part
        // readable.
        QCOMPARE(back.devices[0].name, QString("Fridge"));
        const QByteArray file = Config_File::Encode(c);
        // An 8-bit search cannot match in either pass, because UTF-16 puts a zero byte before each
        // ASCII character. The next line searches for the stored form, with the 4-byte length cut
        // off, and must find it exactly when passwords were asked for.
        QCOMPARE(file.contains(c.operators[0].password_hash.toUtf8()), false); // UTF-16 in the file
        QCOMPARE(file.contains(text(c.operators[0].password_hash).mid(4)), passwords);
    }
}

void Tst_Config_Sections::laterSectionSkippedDamagedRefused_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("why"); // empty: loads
    // Only the fields are kept from a real file, so each row adds its own sections. withSections
    // computes a matching checksum over whatever it is given, which leaves the damage in the row
    // as the reason for a refusal.
    const QByteArray fields = fieldsOf(Config_File::Encode(site()));
    const QByteArray ops = Config_Sections::Encode_Operators(site().operators, true);
    // The unknown section comes first, so the reader has to step over its two payload bytes to
    // reach the operators.
    QTest::newRow("a later version's section")
        << withSections(fields, {{"future", "\x01\x02"}, {"operators", ops}}) << "";
    QTest::newRow("no sections at all") << withSections(fields, {}) << "";
    // Both payloads are identical and valid, so the repeated name alone is enough for a refusal.
    QTest::newRow("section twice") << withSections(fields, {{"operators", ops}, {"operators", ops}})
                                   << "the section \"operators\" appears twice";
    // One section follows, but 900 are announced. The checksum was taken over that count and
    // matches, so the count itself has to be judged.
    QTest::newRow("count beyond the file")
        << withSections(fields, {{"operators", ops}}, 900) << "the number of sections (900) cannot be right";
    QTest::newRow("negative count") << withSections(fields, {}, -1 - 1)
                                    << "the number of sections (-2) cannot be right";
    // The shortened payload gets a correct length and checksum from withSections, so only decoding
    // the operators can notice the three missing bytes.
    QByteArray cut = ops;
    cut.chop(3);
    QTest::newRow("operators cut short")
        << withSections(fields, {{"operators", cut}}) << "the section \"operators\" ends early or is corrupt";
    // The decoder must use up its payload exactly; bytes left over are refused just like missing
    // ones.
    QTest::newRow("operators with a byte more") << withSections(fields, {{"operators", ops + "x"}})
                                                << "the section \"operators\" ends early or is corrupt";
    QVector<Operator_Record> bad = site().operators;
    // Differs from the first operator's "anna" in case only. Logins are compared without regard to
    // case, in line with the NOCASE column of the Operators table, and the message quotes the
    // later spelling.
    bad[1].login = "ANNA";
    QTest::newRow("login twice") << withSections(fields, {{"operators",
                                                           Config_Sections::Encode_Operators(bad, false)}})
                                 << "operator \"ANNA\" appears twice";
    bad = site().operators;
    bad[0].login = "admin";
    QTest::newRow("reserved login") << withSections(fields, {{"operators",
                                                              Config_Sections::Encode_Operators(bad, false)}})
                                    << "operator \"admin\" cannot be right";
    bad = site().operators;
    // Encoded with `true` below so that the hash is in the payload; the two rows before this one
    // concern only the login and do without it.
    bad[0].password_hash = "pbkdf2-sha256$2000000000$AAAA$BBBB";
    QTest::newRow("hash that would hang a sign-in")
        << withSections(fields, {{"operators", Config_Sections::Encode_Operators(bad, true)}})
        << "operator \"anna\" cannot be right";
    // Those keys are left out when the section is filled from a database, so a file that carries
    // one here is refused.
    QTest::newRow("one of the 19 keys among the settings")
        << withSections(fields,
                        {{"settings", Config_Sections::Encode_Settings({{"PASSWORD_ADMIN", "x", 0}})}})
        << "the setting \"PASSWORD_ADMIN\" cannot be right";
    // One leading byte, a count of one entry, then a text length of 7ffffffe, that is
    // 2,147,483,646 bytes, with only 20 behind it. The length is even because QDataStream already
    // rejects an odd one as corrupt, whatever its size.
    const QByteArray huge =
        QByteArray::fromHex("0100000001") + QByteArray::fromHex("7ffffffe") + QByteArray(20, '\0');
    QTest::newRow("a text longer than the payload")
        << withSections(fields, {{"settings", huge}}) << "the section \"settings\" ends early or is corrupt";
    const QByteArray publishing = Config_Sections::Encode_Publishing(site().publishing);
    QByteArray twoRows = publishing;
    // The entry count sits in bytes 1 to 4, after one leading byte. It is overwritten in place, so
    // the payload keeps its length, and the expected message blames the count, not an early end.
    twoRows.replace(1, 4, QByteArray::fromHex("00000002"));
    QTest::newRow("publishing with two rows") << withSections(fields, {{"publishing", twoRows}})
                                              << "the number of entries of the section \"publishing\" "
                                                 "cannot be right";
    QTest::newRow("publishing cut short")
        << withSections(fields, {{"publishing", publishing.left(publishing.size() - 2)}})
        << "the section \"publishing\" ends early or is corrupt";
    QTest::newRow("publishing with a byte more") << withSections(fields, {{"publishing", publishing + "x"}})
                                                 << "the section \"publishing\" ends early or is corrupt";
    QByteArray noTrailer = withSections(fields, {{"operators", ops}});
    // Cuts off exactly the trailer of 54 bytes: the text "SHA-256" as a 4-byte length and 7
    // characters of 2 bytes, then the hash as a 4-byte length and 32 bytes.
    noTrailer.chop(4 + 14 + 4 + 32);
    QTest::newRow("sections without checksum") << noTrailer << "the checksum after the sections is missing";
    QByteArray flipped = withSections(fields, {{"operators", ops}});
    // mid(4) drops the length, so the index points at the high byte of the "A" and one further is
    // its low byte. The name becomes "Bnna Rossi", which still decodes, so nothing but the
    // checksum can tell.
    flipped[flipped.indexOf(text("Anna Rossi").mid(4)) + 1] = 'B';
    QTest::newRow("a byte changed in a section") << flipped << "its checksum does not match its contents";
    QByteArray oversized = withSections(fields, {{"operators", ops}});
    // The payload's 4-byte length follows directly after the section's name. It becomes 00ffffff,
    // or 16,777,215 bytes. The checksum is not recomputed here, yet the expected message is about
    // the size, so the size has to be checked before the checksum.
    const int sizeAt = oversized.indexOf(text("operators")) + text("operators").size();
    oversized.replace(sizeAt, 4, QByteArray::fromHex("00ffffff"));
    QTest::newRow("a payload larger than the file")
        << oversized << "the size of the section \"operators\" cannot be right";
}

void Tst_Config_Sections::laterSectionSkippedDamagedRefused() {
    QFETCH(QByteArray, file);
    QFETCH(QString, why);
    Config_Contents c;
    // A marker to tell whether Read wrote to the caller's contents: a file that loads must replace
    // it, and a refused one must leave it alone and not hand over half a configuration.
    c.settings.nome_centrale = "untouched";
    QString reason;
    const Config_File::Read_Result r = read(file, c, &reason);
    if (why.isEmpty()) {
        QVERIFY2(r == Config_File::Read_Result::Ok, qPrintable(reason));
        QVERIFY(!c.sections.contains("future"));
        QCOMPARE(c.settings.nome_centrale, QString("Blood bank"));
    } else {
        QCOMPARE(r, Config_File::Read_Result::Damaged);
        QCOMPARE(reason, why);
        QCOMPARE(c.settings.nome_centrale, QString("untouched"));
    }
}

// Through the tables of a real file: the sections read from one site load into another (an
// operator already there takes the file's values and keeps its hash when the file has none; one
// not in the file stays), and a version-11 file leaves the operators and extra settings alone.
void Tst_Config_Sections::tablesFollowTheFileAndAnOlderFileKeepsThem() {
    QTemporaryDir dir;
    const QString from = dir.filePath("from.sqlite"), to = dir.filePath("to.sqlite");
    for (const QString &path : {from, to})
        QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, Admin_Password::Hash("Adm1n-Pw")));
    const QString annaHash = Admin_Password::Hash("pass-word");
    const QString carlaHash = Admin_Password::Hash("carla-pass");
    // The other site gets an empty text and 30 for OUTBOX_DAYS further down, so the values 'd' and
    // 9 show whose setting is in the table after a load.
    QVERIFY(Sqlite_Fixture::Exec(from, "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES "
                                       "('PARALLEL_POLLING', '', 1), ('OUTBOX_DAYS', 'd', 9)"));
    QByteArray file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "from");
        db.setDatabaseName(from);
        QVERIFY(db.open());
        QSqlQuery q(db);
        // The fixture's database starts without an Operators table, as the other site's CREATE
        // TABLE below shows, so this has to run before the operators are added.
        Database_Schema::Check_Fixed_Tables(q);
        QString error;
        QVERIFY(Operator_Store::Add(q,
                                    {0, "anna", "Anna Rossi", "admin", "", true, "2026-03-01T10:00:00+01:00"},
                                    "pass-word", nullptr, &error));
        QVERIFY(Operator_Store::Add(
            q, {0, "bruno", "Bruno Verdi", "operator", "", false, "2026-03-01T11:00:00+01:00"}, "bruno-pass",
            nullptr, &error));
        // Supplies the version-11 fields. The operators and extra settings are cleared, so what is
        // counted below came from the database and not from the sample.
        Config_Contents c = site();
        c.operators.clear();
        c.extra_settings.clear();
        QSqlError sqlError;
        // `false` leaves the password hashes out, which gives the file that must not wipe the
        // hashes of operators already at the other site.
        QVERIFY(Config_Tables::Read_Sections(db, c, false, &sqlError));
        QCOMPARE(c.operators.size(), 2);
        QVERIFY(c.operators[0].password_hash.isEmpty());
        QCOMPARE(c.extra_settings.size(), 2); // the 19 keys are not among them
        file = Config_File::Encode(c);
    }
    QSqlDatabase::removeDatabase("from");
    // The other site has its own anna (another name and password) and carla.
    QVERIFY(Sqlite_Fixture::Exec(
        to, "CREATE TABLE Operators ( ID INTEGER PRIMARY KEY AUTOINCREMENT, LOGIN TEXT "
            "NOT NULL UNIQUE COLLATE NOCASE, FULL_NAME TEXT NOT NULL, ROLE TEXT NOT NULL, "
            "PASSWORD_HASH TEXT NOT NULL, ACTIVE INTEGER NOT NULL DEFAULT 1, CREATED_AT "
            "TEXT NOT NULL)"));
    QVERIFY(Sqlite_Fixture::Exec(
        to, QString("INSERT INTO Operators (LOGIN, FULL_NAME, ROLE, PASSWORD_HASH, ACTIVE, "
                    "CREATED_AT) VALUES ('Anna', 'A. R.', 'operator', '%1', 0, 'x'), "
                    "('carla', 'Carla Neri', 'operator', '%2', 1, 'y')")
                .arg(annaHash, carlaHash)));
    QVERIFY(Sqlite_Fixture::Exec(to, "INSERT INTO Settings (NAME, VALUE_TEXT_1, VALUE_INTEGER_1) VALUES "
                                     "('OUTBOX_DAYS', '', 30)"));

    // Reads the bytes and replaces the tables of the other site. The handle and the query end with
    // the lambda, so each caller removes the connection "to" afterwards; without that the next
    // load would add a name still in use.
    auto load = [&](const QByteArray &bytes) {
        Config_Contents c;
        QString why;
        QCOMPARE(read(bytes, c, &why), Config_File::Read_Result::Ok);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "to");
        db.setDatabaseName(to);
        QVERIFY(db.open());
        QSqlQuery q(db);
        Database_Schema::Check_Fixed_Tables(q);
        QSqlError error;
        QVERIFY2(Config_Tables::Replace(db, c, {}, QDateTime::currentDateTime(), QString(), &error),
                 qPrintable(error.text()));
    };
    // Taken before any load, so the version-11 file can be shown to change no operator. That load
    // has to come first, while the site still has its own rows.
    const QStringList before = operatorsIn(to);
    load(fieldsOf(file)); // version 11: no sections
    QSqlDatabase::removeDatabase("to");
    QCOMPARE(operatorsIn(to), before);
    QCOMPARE(Sqlite_Fixture::Rows(to, "SELECT VALUE_INTEGER_1 FROM Settings WHERE NAME = 'OUTBOX_DAYS'"),
             QList<QStringList>{{"30"}});

    load(file);
    QSqlDatabase::removeDatabase("to");
    // The file's "anna" matched the stored "Anna": the row keeps its spelling and hash but takes
    // the name, the role and the active flag. Bruno is new and arrives without a hash, and carla,
    // who is not in the file, is unchanged.
    QCOMPARE(operatorsIn(to), (QStringList{"Anna|Anna Rossi|admin|1|" + annaHash.left(14),
                                           "bruno|Bruno Verdi|operator|0|no hash",
                                           "carla|Carla Neri|operator|1|" + carlaHash.left(14)}));
    // OUTBOX_DAYS went from an empty text and 30 to the file's 'd' and 9, and PARALLEL_POLLING,
    // which this site did not have, was added.
    QCOMPARE(Sqlite_Fixture::Rows(to,
                                  "SELECT NAME, VALUE_TEXT_1, VALUE_INTEGER_1 FROM Settings WHERE NAME IN "
                                  "('PARALLEL_POLLING', 'OUTBOX_DAYS') ORDER BY NAME"),
             (QList<QStringList>{{"OUTBOX_DAYS", "d", "9"}, {"PARALLEL_POLLING", "", "1"}}));
}

// The publishing row read from one site's file loads into another's, replacing its row; a
// version-11 file, or a version-12 file written before the section existed, leaves it as it was.
void Tst_Config_Sections::publishingRowFollowsTheFileOrStays() {
    QTemporaryDir dir;
    const QString from = dir.filePath("from.sqlite"), to = dir.filePath("to.sqlite");
    for (const QString &path : {from, to})
        QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, Admin_Password::Hash("Adm1n-Pw")));
    // The same values as site().publishing, so the row can be compared with it directly. The
    // INSERT names no columns, so a column added to or moved in kCreateTable has to be followed
    // here.
    QVERIFY(Sqlite_Fixture::Exec(
        from, QString(Publishing_Settings::kCreateTable) +
                  "INSERT INTO Publishing_Settings VALUES (1, 1, 'broker.example.org', 8883, 1, "
                  "'/etc/ssl/certs/central.pem', 'blood-bank', 'Mqtt-Secret', 'blood-bank-2', "
                  "'hospital/cold')"));
    QByteArray file;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "from");
        db.setDatabaseName(from);
        QVERIFY(db.open());
        QSqlQuery q(db);
        Database_Schema::Check_Fixed_Tables(q);
        Config_Contents c = site();
        // Reset to the defaults, so that the comparison below passes only if Read_Sections filled
        // it from the table.
        c.publishing = Publishing_Values();
        QSqlError error;
        QVERIFY(Config_Tables::Read_Sections(db, c, false, &error));
        QVERIFY(c.publishing == site().publishing);
        file = Config_File::Encode(c);
    }
    QSqlDatabase::removeDatabase("from");

    // Host and site id differ from those in the file, so a row kept and a row replaced cannot be
    // confused.
    Publishing_Values own;
    own.host = "127.0.0.1";
    own.site_id = "other-site";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "to");
        db.setDatabaseName(to);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(Publishing_Settings::Write(q, own));
    }
    QSqlDatabase::removeDatabase("to");
    // Written before the section existed: the other three sections only.
    const QByteArray fields = fieldsOf(file);
    // A complete version-12 file with the publishing section left out. The alarm rules are written
    // by hand as one leading byte and a count of zero.
    const QByteArray earlier =
        withSections(fields, {{"operators", Config_Sections::Encode_Operators(site().operators, false)},
                              {"settings", Config_Sections::Encode_Settings({})},
                              {"alarm rules", QByteArray::fromHex("0100000000")}});
    // The older files go first, while the site's own row is still there to be kept; the full file
    // after the loop overwrites it.
    for (const QByteArray &older : {fields, earlier}) {
        // This name hides the helper function read() inside the loop; loadInto does the reading
        // here.
        Config_Contents read;
        QVERIFY(loadInto(to, older, &read));
        QVERIFY(!read.sections.contains("publishing"));
        QVERIFY(publishingIn(to) == own);
    }
    QVERIFY(loadInto(to, file));
    QVERIFY(publishingIn(to) == site().publishing);
}

// What the publishing dialog or the publisher would refuse refuses the file, the field named in
// the language; a site id left empty is made from the file's site name.
void Tst_Config_Sections::publishingValuesALoadRefuses_data() {
    QTest::addColumn<QString>("field"); // the one changed from site()
    // A QVariant, because the changed field is a number for the port and TLS and a text for the
    // others.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("refusal"); // English, Italian, German; empty: loads
    // A host of blanks counts as no broker. The message names the field without a value.
    QTest::newRow("publishing on without a broker")
        << "host" << QVariant("  ")
        << QStringList{"Publishing: Broker", "Pubblicazione: Broker", "Veröffentlichung: Broker"};
    // 0 and 65536 lie just outside the valid TCP ports, 1 to 65535.
    QTest::newRow("port 0") << "port" << QVariant(0)
                            << QStringList{"Publishing: Port (0)", "Pubblicazione: Porta (0)",
                                           "Veröffentlichung: Port (0)"};
    QTest::newRow("port 65536") << "port" << QVariant(65536)
                                << QStringList{"Publishing: Port (65536)", "Pubblicazione: Porta (65536)",
                                               "Veröffentlichung: Port (65536)"};
    QTest::newRow("TLS 2") << "tls" << QVariant(2)
                           << QStringList{"Publishing: TLS (2)", "Pubblicazione: TLS (2)",
                                          "Veröffentlichung: TLS (2)"};
    // A slash separates the levels of an MQTT topic, and the site id has to be a single level.
    QTest::newRow("site id with a level")
        << "site_id" << QVariant("bank/2")
        << QStringList{"Publishing: Site id \"bank/2\"", "Pubblicazione: Id sito \"bank/2\"",
                       "Veröffentlichung: Standort-ID \"bank/2\""};
    // MQTT keeps "+" for subscriptions, where it matches one level; a topic that is published to
    // may not contain it.
    QTest::newRow("site id with a wildcard")
        << "site_id" << QVariant("bank+")
        << QStringList{"Publishing: Site id \"bank+\"", "Pubblicazione: Id sito \"bank+\"",
                       "Veröffentlichung: Standort-ID \"bank+\""};
    // The prefix may have several levels, but two slashes in a row leave an empty one between
    // them.
    QTest::newRow("prefix with an empty level")
        << "topic_prefix" << QVariant("hospital//cold")
        << QStringList{"Publishing: Topic prefix \"hospital//cold\"",
                       "Pubblicazione: Prefisso topic \"hospital//cold\"",
                       "Veröffentlichung: Topic-Präfix \"hospital//cold\""};
    QTest::newRow("empty prefix") << "topic_prefix" << QVariant("")
                                  << QStringList{"Publishing: Topic prefix \"\"",
                                                 "Pubblicazione: Prefisso topic \"\"",
                                                 "Veröffentlichung: Topic-Präfix \"\""};
    // An empty refusal list means the values must pass. An empty site id is accepted, unlike the
    // empty prefix above.
    QTest::newRow("site id made from the site name") << "site_id" << QVariant("") << QStringList{};
    QTest::newRow("a prefix of two levels") << "topic_prefix" << QVariant("a/b") << QStringList{};
}

void Tst_Config_Sections::publishingValuesALoadRefuses() {
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QStringList, refusal);
    Config_Contents c = site();
    c.devices[0].description = "left";
    // The unchanged sample has to pass first, so that a refusal further down can only come from
    // the one field the row changes.
    QVERIFY(Config_Check::First_Bad_Field(c).Ok());
    Publishing_Values &p = c.publishing;
    // Names not listed here fall through to the topic prefix, so a row for another field needs a
    // branch of its own.
    if (field == "host")
        p.host = value.toString();
    else if (field == "port")
        p.port = value.toInt();
    else if (field == "tls")
        p.tls = value.toInt();
    else if (field == "site_id")
        p.site_id = value.toString();
    else
        p.topic_prefix = value.toString();
    // Through the file: what the check sees is what the section carried.
    Config_Contents back;
    QString why;
    // Reading accepts even the bad values, since the file itself is undamaged. It is
    // First_Bad_Field, run on what was read, that refuses them.
    QCOMPARE(read(Config_File::Encode(c), back, &why), Config_File::Read_Result::Ok);
    const Config_Check::Result r = Config_Check::First_Bad_Field(back);
    if (refusal.isEmpty()) {
        QVERIFY2(r.Ok(), qPrintable(Config_Check::Describe(r, back, 0)));
        return;
    }
    QVERIFY(!r.Ok());
    // The numbers 0, 1 and 2 choose English, Italian and German, in the order of the row's refusal
    // list.
    QCOMPARE((QStringList{Config_Check::Describe(r, back, 0), Config_Check::Describe(r, back, 1),
                          Config_Check::Describe(r, back, 2)}),
             refusal);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(Tst_Config_Sections)
#include "tst_config_sections.moc"
