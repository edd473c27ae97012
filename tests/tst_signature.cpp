// The signature dialog as a person uses it: it says what is signed, a wrong password is refused in
// place with the entry emptied, the right one shows the signer's printed name before it counts, and
// every control is reachable and named. In the three languages.
#include "base/Clock.h"
#include "gui/Dialog_Signature.h"
#include "storage/Admin_Password.h"
#include "supervision/Supervisor.h"
#include "tests/support/Sqlite_Fixture.h"
#include "tests/support/gui/Dialog_Driver.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Drives the signature dialog through real key presses and clicks on a throwaway site. openSite
// builds a database in a temporary directory, opens a Supervisor on it and adds the operator anna.
// Each test then calls Dialog_Signature::Ask inside Dialog_Driver::Run, where one lambda makes the
// call and the other works the dialog it brings up. The optional Signer that Ask hands back is the
// outcome under test. The directory and the Supervisor are shared through two members, which
// cleanup frees again.
class Tst_Signature : public QObject {
    Q_OBJECT
    QTemporaryDir *dir = nullptr;
    Supervisor *s = nullptr;

    // The directory becomes the current one before the Supervisor exists, because neither its
    // constructor nor Open_Site is given a path.
    void openSite(int language) {
        dir = new QTemporaryDir();
        QVERIFY(QDir::setCurrent(dir->path()));
        QVERIFY(Sqlite_Fixture::Create_Current_Database(dir->filePath("Database_Corvalenti_v3.sqlite"),
                                                        language, Admin_Password::Hash("Adm1n-Pw")));
        s = new Supervisor();
        s->Open_Site();
        QString error;
        // Anna gets the role "operator", not admin; the refusal in the admin-only case rests on
        // that.
        QVERIFY2(s->Add_Operator({"anna", "Anna Rossi", "operator", true, "pass-word", "pass-word"}, "admin",
                                 &error),
                 qPrintable(error));
    }

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one. The
    // Supervisor goes before the directory that holds its database, and the clock is put back so
    // that a time set by one test does not reach the next.
    void cleanup() {
        delete s;
        s = nullptr;
        delete dir;
        dir = nullptr;
        Clock::Reset();
    }
    void signsOnlyOnceTheNameWasShown_data();
    void signsOnlyOnceTheNameWasShown();
    void cancelledOrNotPermittedSignsNothing();
    void lockHoldsInTheNextRun();
};

void Tst_Signature::signsOnlyOnceTheNameWasShown_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("wrong");
    QTest::addColumn<QString>("signedBy");
    QTest::newRow("English") << 0 << "Electronic Signature"
                             << "Wrong login or password."
                             << "Signed by Anna Rossi (anna)";
    QTest::newRow("Italian") << 1 << "Firma Elettronica"
                             << "Login o password errati."
                             << "Firmato da Anna Rossi (anna)";
    QTest::newRow("German") << 2 << "Elektronische Unterschrift"
                            << "Falscher Benutzername oder falsches Passwort."
                            << "Unterschrieben von Anna Rossi (anna)";
}

void Tst_Signature::signsOnlyOnceTheNameWasShown() {
    QFETCH(int, language);
    QFETCH(QString, title);
    QFETCH(QString, wrong);
    QFETCH(QString, signedBy);
    openSite(language);
    std::optional<Signer> got;
    const auto r = Dialog_Driver::Run<Dialog_Signature>(
        [&] { got = Dialog_Signature::Ask(nullptr, *s, "Acknowledge alarm Freezer 1 01/03/2026 10:00"); },
        [&](Dialog_Signature *d) {
            QCOMPARE(d->windowTitle(), title);
            QVERIFY(d->label_Meaning->text().contains("Acknowledge alarm Freezer 1 01/03/2026 10:00"));
            QCOMPARE(d->label_Login->buddy(), d->lineEdit_Login);
            QCOMPARE(d->label_Password->buddy(), d->lineEdit_Password);
            QCOMPARE(d->lineEdit_Password->echoMode(), QLineEdit::Password);
            // The accessible name must equal the visible text, so a screen reader announces what
            // the button shows.
            for (QPushButton *b : {d->pushButton_Sign, d->pushButton_Cancel})
                QCOMPARE(b->accessibleName(), b->text());

            QTest::keyClicks(d->lineEdit_Login, "anna");
            QTest::keyClicks(d->lineEdit_Password, "not-her-pass");
            QTest::keyClick(d->lineEdit_Password, Qt::Key_Return); // Enter signs, as the button does
            QVERIFY(d->isVisible());
            QCOMPARE(d->label_Result->text(), wrong);
            QVERIFY(d->lineEdit_Password->text().isEmpty());

            // Only the password is typed again: the refusal emptied that field but must have kept
            // the login, or this second try would fail.
            QTest::keyClicks(d->lineEdit_Password, "pass-word");
            QTest::mouseClick(d->pushButton_Sign, Qt::LeftButton);
            QVERIFY(d->isVisible()); // not yet: the name is shown first
            // Only the start is compared, so the label may say more after the name.
            QVERIFY2(d->label_Result->text().startsWith(signedBy), qPrintable(d->label_Result->text()));
            QVERIFY(!d->label_Result->text().contains("pass-word"));
            // With the login field disabled, the login can't be changed between the name being
            // shown and the signature being given.
            QVERIFY(d->lineEdit_Password->text().isEmpty() && !d->lineEdit_Login->isEnabled());
            // Checked a second time because the button may carry another text in this step, and
            // the accessible name has to follow it.
            QCOMPARE(d->pushButton_Sign->accessibleName(), d->pushButton_Sign->text());
            // The first click only checked the password; this second one signs and closes the
            // dialog, hence stayed_open is false below.
            QTest::mouseClick(d->pushButton_Sign, Qt::LeftButton);
        });
    QVERIFY(r.shown);
    QVERIFY(!r.stayed_open);
    QVERIFY(got);
    QCOMPARE(got->login, QString("anna"));
    QCOMPARE(got->full_name, QString("Anna Rossi"));
}

// Cancel after the name was shown, Escape, and an operator where an admin must sign: no signer.
void Tst_Signature::cancelledOrNotPermittedSignsNothing() {
    openSite(0);
    for (int way = 0; way < 3; ++way) {
        // Starts out filled, so an empty value at the end proves that Ask returned no signer and
        // not merely that nothing was assigned.
        std::optional<Signer> got = Signer{"x", "x"};
        const auto r = Dialog_Driver::Run<Dialog_Signature>(
            [&] { got = Dialog_Signature::Ask(nullptr, *s, "Open the admin settings", way == 2); },
            [&](Dialog_Signature *d) {
                QTest::keyClicks(d->lineEdit_Login, "anna");
                QTest::keyClicks(d->lineEdit_Password, "pass-word");
                QTest::mouseClick(d->pushButton_Sign, Qt::LeftButton);
                if (way == 0)
                    QTest::mouseClick(d->pushButton_Cancel, Qt::LeftButton);
                else if (way == 1)
                    QTest::keyClick(d, Qt::Key_Escape);
                else
                    QCOMPARE(d->label_Result->text(), QString("Only an administrator may sign this."));
            });
        QVERIFY(r.shown);
        // Cancel and Escape close the dialog; the refusal in way 2 leaves it open when the steps
        // end.
        QCOMPARE(r.stayed_open, way == 2);
        QVERIFY2(!got, qPrintable(QString::number(way)));
    }
}

// Five wrong passwords in the last run of the program: in this one the dialog refuses anna's right
// password in place, says till when, and signs nothing.
void Tst_Signature::lockHoldsInTheNextRun() {
    // A fixed clock makes the message predictable: failures at 10:00 give a lock until 10:15.
    Clock::Set_Test_Time(QDateTime::fromString("2026-03-01T10:00:00", Qt::ISODate), 0.0);
    openSite(0);
    for (int i = 0; i < 5; ++i)
        s->Sign("anna", "guess-work", false);
    // The new Supervisor opens the same directory, so the count of failures has to outlive the
    // object that recorded it. It is stored in s again, which leaves it to cleanup.
    delete s;
    s = new Supervisor();
    s->Open_Site();
    std::optional<Signer> got;
    const auto r = Dialog_Driver::Run<Dialog_Signature>(
        [&] { got = Dialog_Signature::Ask(nullptr, *s, "Acknowledge alarm Freezer 1 01/03/2026 10:00"); },
        [&](Dialog_Signature *d) {
            QTest::keyClicks(d->lineEdit_Login, "anna");
            QTest::keyClicks(d->lineEdit_Password, "pass-word");
            QTest::mouseClick(d->pushButton_Sign, Qt::LeftButton);
            QVERIFY(d->isVisible());
            QCOMPARE(d->label_Result->text(),
                     QString("Too many wrong passwords: this login is locked until 10:15."));
            QVERIFY(d->lineEdit_Password->text().isEmpty());
            // The refusal keeps the dialog open, so the test has to close it itself.
            QTest::mouseClick(d->pushButton_Cancel, Qt::LeftButton);
        });
    QVERIFY(r.shown);
    QVERIFY(!got);
}

QTEST_MAIN(Tst_Signature)
#include "tst_signature.moc"
