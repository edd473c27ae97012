// test-layer: core
// Operators and signatures: the table that never loses a login, the lock after five wrong
// passwords on a test clock, and the records of every change with no password or hash in them.
#include "base/Clock.h"
#include "storage/Admin_Password.h"
#include "storage/Audit_Trail.h"
#include "storage/Database_Schema.h"
#include "storage/Operator_Store.h"
#include "supervision/Operator_Form.h"
#include "supervision/Sign_In.h"
#include "supervision/Supervisor.h"
#include "tests/support/Sqlite_Fixture.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
Operator_Record stored(const QString &login, const QString &password, const QString &role = "operator",
                       bool active = true) {
    Operator_Record r;
    r.id = 1;
    r.login = login;
    r.full_name = "Anna Rossi";
    r.role = role;
    r.active = active;
    r.password_hash = Admin_Password::Hash(password);
    return r;
}
} // namespace

class Tst_Operators : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Clock::Reset(); }

    void lockAfterFiveWrongPasswordsForFifteenMinutes();
    void whoMaySign_data();
    void whoMaySign();
    void tableKeepsEveryLogin();
    void formErrors_data();
    void formErrors();
    void changesAreRecordedWithoutPasswords();
};

// Five wrong in a row lock the login, the right password too, for exactly 15 minutes; a good
// signature in between starts the count again; the case of the login does not dodge the count.
void Tst_Operators::lockAfterFiveWrongPasswordsForFifteenMinutes() {
    QDateTime now = QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate);
    Sign_In s([&now] { return now; });
    const std::optional<Operator_Record> anna = stored("anna", "right-pass");
    auto sign = [&](const QString &login, const QString &pw) { return s.Verify(login, pw, anna, "", false); };

    for (int i = 0; i < 4; ++i)
        QCOMPARE(sign("anna", "wrong").outcome, Sign_In::Outcome::Wrong);
    QCOMPARE(sign("anna", "right-pass").outcome, Sign_In::Outcome::Signed); // count starts again
    for (int i = 0; i < 4; ++i)
        QCOMPARE(sign(i % 2 ? "ANNA" : "anna", "wrong").outcome, Sign_In::Outcome::Wrong);
    const Sign_In::Result fifth = sign("Anna", "wrong");
    QCOMPARE(fifth.outcome, Sign_In::Outcome::Locked);
    QVERIFY(fifth.locked_now);
    QCOMPARE(fifth.locked_until, now.addSecs(15 * 60));
    QVERIFY(fifth.signer.login.isEmpty());

    now = now.addSecs(15 * 60 - 1);
    const Sign_In::Result still = sign("anna", "right-pass");
    QCOMPARE(still.outcome, Sign_In::Outcome::Locked);
    QVERIFY(!still.locked_now);
    QVERIFY(still.signer.login.isEmpty());
    QVERIFY(s.Is_Locked("anna"));
    QVERIFY(!s.Is_Locked("bruno")); // another login is not touched
    QVERIFY(Sign_In::Refusal_Text(still, 0).contains("locked until"));

    now = now.addSecs(1);
    QVERIFY(!s.Is_Locked("anna"));
    const Sign_In::Result after = sign("anna", "right-pass");
    QCOMPARE(after.outcome, Sign_In::Outcome::Signed);
    QCOMPARE(after.signer.login, QString("anna"));
    QCOMPARE(after.signer.full_name, QString("Anna Rossi"));
}

void Tst_Operators::whoMaySign_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("which"); // 0 operator, 1 admin-role, 2 inactive, 3 no hash, 4 none
    QTest::addColumn<bool>("adminNeeded");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("signer");
    const int Signed = int(Sign_In::Outcome::Signed), Wrong = int(Sign_In::Outcome::Wrong),
              NotPermitted = int(Sign_In::Outcome::Not_Permitted);
    QTest::newRow("operator") << "anna"
                              << "pass-word" << 0 << false << Signed << "anna";
    QTest::newRow("operator, wrong") << "anna"
                                     << "pass-wore" << 0 << false << Wrong << "";
    QTest::newRow("operator, empty") << "anna"
                                     << "" << 0 << false << Wrong << "";
    QTest::newRow("operator, admin needed") << "anna"
                                            << "pass-word" << 0 << true << NotPermitted << "";
    QTest::newRow("admin role") << "anna"
                                << "pass-word" << 1 << true << Signed << "anna";
    QTest::newRow("inactive") << "anna"
                              << "pass-word" << 2 << false << Wrong << "";
    QTest::newRow("loaded without hash") << "anna"
                                         << "" << 3 << false << Wrong << "";
    QTest::newRow("unknown login") << "nobody"
                                   << "pass-word" << 4 << false << Wrong << "";
    QTest::newRow("admin password") << "admin"
                                    << "Adm1n-Pw" << 4 << true << Signed << "admin";
    QTest::newRow("admin, wrong") << "Admin"
                                  << "pass-word" << 4 << true << Wrong << "";
    QTest::newRow("admin password, another login") << "anna"
                                                   << "Adm1n-Pw" << 0 << false << Wrong << "";
}

void Tst_Operators::whoMaySign() {
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(int, which);
    QFETCH(bool, adminNeeded);
    QFETCH(int, outcome);
    QFETCH(QString, signer);
    std::optional<Operator_Record> found;
    if (which <= 3)
        found = stored("anna", "pass-word", which == 1 ? "admin" : "operator", which != 2);
    if (which == 3)
        found->password_hash.clear();
    Sign_In s;
    const Sign_In::Result r = s.Verify(login, password, found, Admin_Password::Hash("Adm1n-Pw"), adminNeeded);
    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.signer.login, signer);
}

// The table on a real file: a login is unique whatever its case, a row is never deleted, a login
// never renamed; a change without a new password keeps the old hash.
void Tst_Operators::tableKeepsEveryLogin() {
    QTemporaryDir dir;
    const QString path = dir.filePath("ops.sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "ops");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        Database_Schema::Check_Fixed_Tables(q);
        Database_Schema::Check_Fixed_Tables(q); // a second start changes nothing
        Operator_Record r;
        r.login = "anna";
        r.full_name = "Anna Rossi";
        r.role = "operator";
        r.created_at = "2026-03-01T10:00:00+01:00";
        Operator_Record written;
        QString error;
        QVERIFY(Operator_Store::Add(q, r, "pass-word", &written, &error));
        QVERIFY(written.id > 0);
        QVERIFY(Admin_Password::Matches(written.password_hash, "pass-word"));
        r.login = "ANNA";
        QVERIFY(!Operator_Store::Add(q, r, "other-pass", nullptr, &error));
        r.role = "boss";
        r.login = "bruno";
        QVERIFY(!Operator_Store::Add(q, r, "other-pass", nullptr, &error)); // no such role

        QVERIFY(Operator_Store::Modify(q, written.id, "Anna Bianchi", "admin", false, QString(), &error));
        const std::optional<Operator_Record> found = Operator_Store::Find(q, "Anna");
        QVERIFY(found);
        QCOMPARE(found->full_name, QString("Anna Bianchi"));
        QCOMPARE(found->role, QString("admin"));
        QVERIFY(!found->active);
        QCOMPARE(found->password_hash, written.password_hash);
        QVERIFY(!Operator_Store::Modify(q, 999, "X", "admin", true, QString(), &error));
    }
    QSqlDatabase::removeDatabase("ops");

    QString error;
    QVERIFY(!Sqlite_Fixture::Exec(path, "DELETE FROM Operators", &error));
    QVERIFY2(error.contains("never deleted"), qPrintable(error));
    QVERIFY(!Sqlite_Fixture::Exec(path, "UPDATE Operators SET LOGIN = 'carla'", &error));
    QVERIFY(Sqlite_Fixture::Exec(path, "UPDATE Operators SET FULL_NAME = 'A. B.'", &error));
    QCOMPARE(Sqlite_Fixture::Rows(path, "SELECT LOGIN FROM Operators"), QList<QStringList>{{"anna"}});
}

void Tst_Operators::formErrors_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<int>("error");
    using E = Operator_Form::Error;
    QTest::newRow("good") << "bruno.v"
                          << "Bruno Verdi"
                          << "admin"
                          << "12345678"
                          << "12345678" << int(E::None);
    QTest::newRow("no login") << ""
                              << "B"
                              << "admin"
                              << "12345678"
                              << "12345678" << int(E::Login_Empty);
    QTest::newRow("space") << "bruno v"
                           << "B"
                           << "admin"
                           << "12345678"
                           << "12345678" << int(E::Login_Characters);
    QTest::newRow("quote") << "b'--"
                           << "B"
                           << "admin"
                           << "12345678"
                           << "12345678" << int(E::Login_Characters);
    QTest::newRow("65 chars") << QString(65, 'a') << "B"
                              << "admin"
                              << "12345678"
                              << "12345678" << int(E::Login_Characters);
    QTest::newRow("admin") << "ADMIN"
                           << "B"
                           << "admin"
                           << "12345678"
                           << "12345678" << int(E::Login_Reserved);
    QTest::newRow("system") << "system"
                            << "B"
                            << "admin"
                            << "12345678"
                            << "12345678" << int(E::Login_Reserved);
    QTest::newRow("given to an inactive one") << "Old.One"
                                              << "B"
                                              << "admin"
                                              << "12345678"
                                              << "12345678" << int(E::Login_Taken);
    QTest::newRow("blank name") << "bruno"
                                << "  "
                                << "admin"
                                << "12345678"
                                << "12345678" << int(E::Name_Empty);
    QTest::newRow("role") << "bruno"
                          << "B"
                          << ""
                          << "12345678"
                          << "12345678" << int(E::Role);
    QTest::newRow("short") << "bruno"
                           << "B"
                           << "operator"
                           << "1234567"
                           << "1234567" << int(E::Password_Short);
    QTest::newRow("differ") << "bruno"
                            << "B"
                            << "operator"
                            << "12345678"
                            << "12345679" << int(E::Password_Mismatch);
}

void Tst_Operators::formErrors() {
    QFETCH(QString, login);
    QFETCH(QString, name);
    QFETCH(QString, role);
    QFETCH(QString, password);
    QFETCH(QString, repeated);
    QFETCH(int, error);
    Operator_Record old;
    old.login = "old.one";
    old.active = false;
    const Operator_Form f{login, name, role, true, password, repeated};
    QCOMPARE(int(f.First_Error_New({old})), error);
    // A change never looks at the login and takes an empty password as "keep it".
    Operator_Form keep = f;
    keep.password.clear();
    keep.password_repeated.clear();
    keep.login = "whatever it was";
    const bool formOk =
        error == int(Operator_Form::Error::Name_Empty) || error == int(Operator_Form::Error::Role);
    QCOMPARE(keep.First_Error_Change() != Operator_Form::Error::None, formOk);
}

// Through the supervisor, on the site's database: the record of an added and a changed operator
// has the old and new values, a lock is recorded, and no column of any record holds a password or
// a piece of a hash.
void Tst_Operators::changesAreRecordedWithoutPasswords() {
    QTemporaryDir dir;
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(path, 0, Admin_Password::Hash("Adm1n-Pw")));
    Clock::Set_Test_Time(QDateTime::fromString("2026-03-01T10:00:00", Qt::ISODate), 0.0); // stands still
    Supervisor s;
    s.Open_Site();
    QVERIFY(Sqlite_Fixture::Tables(path).contains("Operators"));

    QString error;
    const Operator_Form bad{"admin", "X", "operator", true, "secret-pass", "secret-pass"};
    QVERIFY(!s.Add_Operator(bad, "admin", &error));
    QVERIFY(error.contains("belong to the program"));
    Operator_Form form{"anna", "Anna Rossi", "operator", true, "secret-pass", "secret-pass"};
    QVERIFY2(s.Add_Operator(form, "admin", &error), qPrintable(error));
    QVERIFY(!s.Add_Operator(Operator_Form{"ANNA", "Other", "admin", true, "12345678", "12345678"}, "admin",
                            &error));

    QVector<Operator_Record> list;
    QVERIFY(s.Operators(list));
    QCOMPARE(list.size(), 1);
    QVERIFY(list[0].password_hash.isEmpty()); // a view never gets it
    QVERIFY(QDateTime::fromString(list[0].created_at, Qt::ISODate).isValid());
    QVERIFY2(
        QRegularExpression("^2026-03-01T10:00:00[+-]\\d\\d:\\d\\d$").match(list[0].created_at).hasMatch(),
        qPrintable(list[0].created_at));

    form.full_name = "Anna Bianchi";
    form.role = "admin";
    form.password = form.password_repeated = "new-secret-pass";
    QVERIFY2(s.Change_Operator(list[0].id, form, "admin", &error), qPrintable(error));
    QCOMPARE(s.Sign("anna", "new-secret-pass", true).outcome, Sign_In::Outcome::Signed);
    form.password.clear();
    form.password_repeated.clear();
    QVERIFY(s.Change_Operator(list[0].id, form, "anna", &error)); // the same again: nothing recorded

    for (int i = 0; i < 5; ++i)
        s.Sign("anna", "guess", false);
    QCOMPARE(s.Sign("anna", "new-secret-pass", false).outcome, Sign_In::Outcome::Locked);
    Clock::Advance(15 * 60);
    QCOMPARE(s.Sign("anna", "new-secret-pass", false).outcome, Sign_In::Outcome::Signed);

    const QList<QStringList> rows = Sqlite_Fixture::Rows(
        path, "SELECT WHO, ACTION, OBJECT, IFNULL(OLD_VALUE, ''), NEW_VALUE FROM Audit_Trail WHERE ACTION IN "
              "('operator added', 'operator changed', 'login locked') ORDER BY ID");
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0], (QStringList{"admin", "operator added", "anna", "",
                                   "FULL_NAME=Anna Rossi; ROLE=operator; ACTIVE=1"}));
    QCOMPARE(rows[1], (QStringList{"admin", "operator changed", "anna", "FULL_NAME=Anna Rossi; ROLE=operator",
                                   "FULL_NAME=Anna Bianchi; ROLE=admin; PASSWORD=changed"}));
    QCOMPARE(rows[2].mid(0, 3), (QStringList{"system", "login locked", "anna"}));
    QVERIFY2(rows[2][4].startsWith("locked until 2026-03-01T10:15:00"), qPrintable(rows[2][4]));

    {
        QSqlDatabase v = QSqlDatabase::addDatabase("QSQLITE", "verify");
        v.setDatabaseName(path);
        QVERIFY(v.open());
        QVERIFY(Audit_Trail::Verify(v).intact); // appended in the chain like every other row
    }
    QSqlDatabase::removeDatabase("verify");
    const QString hash = Sqlite_Fixture::Rows(path, "SELECT PASSWORD_HASH FROM Operators")[0][0];
    const QString salt = hash.section('$', 2, 2);
    for (const QStringList &row : Sqlite_Fixture::Rows(path, "SELECT * FROM Audit_Trail")) {
        const QString all = row.join('|');
        for (const QString &secret : {QString("secret-pass"), QString("new-secret-pass"), QString("guess"),
                                      salt, hash.section('$', 3, 3)})
            QVERIFY2(!all.contains(secret), qPrintable(all));
    }
}

QTEST_GUILESS_MAIN(Tst_Operators)
#include "tst_operators.moc"
