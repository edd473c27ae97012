// test-layer: core
// What publishing shows on screen, mails and records in the audit trail is in the site's
// language: why publishing could not start, and the warning before the outbox bound drops anything.
#include "storage/Publishing_Settings.h"
#include "supervision/Supervisor.h"
#include "tests/support/Sqlite_Fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class Tst_Publishing_Warnings : public QObject {
    Q_OBJECT
private slots:
    void warningsInTheSiteLanguage_data();
    void warningsInTheSiteLanguage();
};

void Tst_Publishing_Warnings::warningsInTheSiteLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("notStarted");
    QTest::addColumn<QString>("nearFull");
    QTest::newRow("English")
        << 0 << "Publishing is not started: no broker is set."
        << "Publishing: 1200 messages wait for the broker since 2026-12-14 08:30; after 7 "
           "days the oldest are dropped";
    QTest::newRow("Italian") << 1 << "Pubblicazione non avviata: nessun broker impostato."
                             << QString::fromUtf8("Pubblicazione: 1200 messaggi attendono il broker dal "
                                                  "2026-12-14 08:30; dopo 7 giorni i più vecchi vengono "
                                                  "eliminati");
    QTest::newRow("German") << 2
                            << QString::fromUtf8("Veröffentlichung nicht gestartet: kein Broker eingestellt.")
                            << QString::fromUtf8("Veröffentlichung: 1200 Nachrichten warten seit 2026-12-14 "
                                                 "08:30 auf den Broker; nach 7 Tagen werden die ältesten "
                                                 "verworfen");
}

// A site whose stored settings switch publishing on without a broker warns at its start; the
// publisher's outbox warning is shown and recorded in the same words.
void Tst_Publishing_Warnings::warningsInTheSiteLanguage() {
    QFETCH(int, language);
    QFETCH(QString, notStarted);
    QFETCH(QString, nearFull);
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const QString path = dir.filePath("Database_Corvalenti_v3.sqlite");
    QVERIFY(Sqlite_Fixture::Create_Current_Database(path, language, "x"));
    QVERIFY(Sqlite_Fixture::Exec(
        path, QString(Publishing_Settings::kCreateTable) +
                  "INSERT INTO Publishing_Settings (ID, ENABLED, HOST) VALUES (1, 1, '')"));
    QStringList shown;
    {
        Supervisor sup;
        connect(&sup, &Supervisor::Warning_Without_Waiting, this,
                [&](const QString &title, const QString &text) {
                    if (title == "Corvalenti SS - Publishing")
                        shown << text;
                });
        QVERIFY(sup.Open_Site());
        const qint64 oldest = QDateTime(QDate(2026, 12, 14), QTime(8, 30)).toSecsSinceEpoch();
        emit sup.Publisher().Outbox_Near_Full("logged", 1200, oldest, 7);
    }
    QDir::setCurrent(old);
    QCOMPARE(shown, (QStringList{notStarted, nearFull}));
    QCOMPARE(Sqlite_Fixture::Rows(path, "SELECT ACTION, NEW_VALUE FROM Audit_Trail WHERE OBJECT = 'Outbox'"),
             (QList<QStringList>{{"outbox near full", nearFull}}));
}

QTEST_GUILESS_MAIN(Tst_Publishing_Warnings)
#include "tst_publishing_warnings.moc"
