// test-layer: core
// The mail workers against a real SMTP server on 127.0.0.1: connection types, AUTH mechanisms,
// the recipient loop, queued jobs and every failure the test dialog can show.
// ctest-timeout: 180
#include "base/Clock.h"
#include "notify/Mail_Content.h"
#include "notify/Mail_Job.h"
#include "notify/Worker_EMAIL.h"
#include "notify/Worker_REPORT.h"
#include "tests/support/Smtp_Test_Peer.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <QtTest>

using namespace TestSupport;

namespace {
const QString USER = QStringLiteral("alarm@site.test");
// passwordNeverLogged searches the log for this password and for the wrong one, so both must be
// words that no ordinary log line contains.
const QString PASSWORD = QStringLiteral("Kx7-pass!word");
const QString WRONG = QStringLiteral("not-the-Kx7");
const QString SITE = QStringLiteral("Cold Room North");

// One answer to the test dialog, as Inviata_Mail_Test reported it. The code is 0 for a delivered
// mail and 1 for a failure; the error is empty on success.
struct Result {
    int code;
    QString recipient;
    QString error;
};

// One delivery as Delivery_Ended reported it.
struct Outcome {
    // 0 for a test mail, otherwise the place of the address in the job, 1 to 3.
    int index;
    QString recipient;
    int code;
    QString reason;
};

// A mail worker running on its own thread, as the main window runs it.
template <typename W> class Running_Worker {
public:
    explicit Running_Worker(QObject *) {
        // The worker gets no parent, because QObject::moveToThread refuses an object that has one.
        // The destructor deletes it instead.
        worker = new W();
        worker->moveToThread(&thread);
        // The started signal runs do_work in the new thread. This and the two connections below
        // are made before the thread starts, so no early report is lost.
        QObject::connect(&thread, &QThread::started, worker, &W::do_work);
        // The collector dies with this object, so a signal still queued at the end reaches nothing.
        QObject::connect(worker, &W::Inviata_Mail_Test, &collector,
                         [this](int code, QString rcpt, QString error) {
                             results.append({code, rcpt, error});
                         });
        QObject::connect(worker, &W::Delivery_Ended, &collector,
                         [this](int index, QString rcpt, int code, QString reason) {
                             outcomes.append({index, rcpt, code, reason});
                         });
        thread.start();
    }
    ~Running_Worker() {
        // Closed the way the main window closes it: command 1, the worker ends its thread.
        QObject::connect(worker, &W::finished, &thread, &QThread::quit, Qt::DirectConnection);
        worker->job_command = 1;
        thread.wait(10000);
        delete worker;
    }
    // A worker can have taken a job from the queue and still be busy with it, so an empty queue
    // alone is not enough; the command must be back at 0 as well.
    bool Idle() { return worker->job_command == 0 && worker->Queued_Jobs() == 0; }
    QObject collector;
    W *worker;
    QThread thread;
    QVector<Result> results;
    QVector<Outcome> outcomes;
};

// The part that all jobs share: site, server and login. No recipient is switched on and no body is
// set; each caller adds what its case needs. The connection type is 0 for plain, 1 for TLS from
// the start and 2 for STARTTLS, as the rows of testMail pair them with the server modes.
Mail_Job baseJob(quint16 port, int type, const QString &password = PASSWORD) {
    Mail_Job job;
    job.site_name = SITE;
    job.smtp_server = QStringLiteral("127.0.0.1");
    job.smtp_port = port;
    job.connection_type = type;
    job.smtp_user = USER;
    job.smtp_password = password;
    return job;
}

// A job of kind Test goes to test_address instead of the three addresses of the list, and it is
// the kind that also answers through Inviata_Mail_Test.
Mail_Job testJob(quint16 port, int type, const QString &password = PASSWORD) {
    Mail_Job job = baseJob(port, type, password);
    job.kind = Mail_Job::Test;
    job.test_address = QStringLiteral("tester@site.test");
    return job;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const QByteArray &field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The colon is part of the match, so a field whose name merely begins the same way is not
        // taken. From "VmRSS:    5120 kB" the text after the colon is trimmed to "5120 kB" and its
        // first word gives 5120.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
// Starts a new peak of the resident size (VmHWM) from the current one.
bool resetPeakResident() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 to clear_refs sets the peak resident size back to the current one.
    // Without it VmHWM would still show the highest value of the earlier tests.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Put between the angle brackets of a RCPT command, this text closes the first address itself,
// ends the line and begins a second RCPT, whose closing bracket is the one meant for the first.
const QString INJECTED = QStringLiteral("victim@example.org>\r\nRCPT TO:<other@example.net");

// Checks both directions: a line feed needs a carriage return before it, and a carriage return
// needs a line feed after it. "a\r\n" passes, "a\n" fails at the line feed, and "a\r" fails
// because the data ends there. Empty data passes.
bool noBareLineEnds(const QByteArray &data) {
    for (int i = 0; i < data.size(); ++i) {
        if (data.at(i) == '\n' && (i == 0 || data.at(i - 1) != '\r'))
            return false;
        if (data.at(i) == '\r' && (i + 1 == data.size() || data.at(i + 1) != '\n'))
            return false;
    }
    return true;
}
} // namespace

// Most cases have one shape: start a server, start a worker on its own thread, hand over a job,
// wait for the report, then compare the report with what the server recorded. Certificates, the
// captured log and the test clock are set up once and shared by all cases.
class TestMailDelivery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void testMail_data();
    void testMail();
    void emptyTestAddressIsRefused();
    void hostNotFound();
    void nonAsciiAddress_data();
    void nonAsciiAddress();
    void bodyEncoding_data();
    void bodyEncoding();
    void everyDeliveryReportsItsOutcome();
    void untrustedCertificateIsRefused();
    void startTlsMissing();
    void unreachableServer();
    void silentServer();
    void hangUpShowsTheSocketError();
    void recipientLoop_data();
    void recipientLoop();
    void jobsBackToBackBothArrive();
    void reportJobsKeepTheirOwnAttachment();
    void hostileServer_data();
    void hostileServer();
    void floodedReplyFailsWithoutGrowing_data();
    void floodedReplyFailsWithoutGrowing();
    void unsafeAddressesAreRefused_data();
    void unsafeAddressesAreRefused();
    // Must stay the last slot. Qt Test runs the slots in the order of their declaration, and this
    // one examines the log that the others have filled.
    void passwordNeverLogged();

private:
    // Holds the generated certificates and is removed with the test object, so the files are there
    // for every case.
    QTemporaryDir dir;
    Test_Certificates certs;
};

void TestMailDelivery::initTestCase() {
    // The capture starts before any mail is sent, so that the password check at the end sees each
    // conversation.
    Log_Capture::Install();
    QString error;
    QVERIFY2(certs.Make(dir.path(), &error), qPrintable(error));
    // The TLS rows that expect a delivery depend on this: the server's certificate is accepted
    // only because its issuer is trusted here.
    QVERIFY(certs.Trust_Ca());
    // Shortens the waits that go through Clock::Period to a fifth: the watchdog of 9 s becomes 1.8
    // s.
    Clock::Set_Period_Scale(0.2);
    // The test body is dated: 08:07 on 5 March 2025.
    Clock::Set_Test_Time(QDateTime(QDate(2025, 3, 5), QTime(8, 7, 10)));
}

void TestMailDelivery::cleanup() {
    // Handles the events still pending, so that leftovers of one case do not run inside the next.
    QTest::qWait(0);
}

void TestMailDelivery::testMail_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("mechs");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("error"); // empty: delivered
    // The program's own advice comes first, then the server's reply in brackets, code included, so
    // the rows with a wrong password also check that the reply is passed on whole.
    const QString refused = QStringLiteral("Login refused - check the user name and the password (535 5.7.8 "
                                           "Authentication credentials invalid)");
    // The server offers LOGIN and PLAIN here, yet type 0 must not log in; testMail expects an
    // empty auth for this row.
    QTest::newRow("plain, no auth") << "plain"
                                    << "LOGIN,PLAIN" << 0 << PASSWORD << QString();
    QTest::newRow("tls login") << "ssl"
                               << "LOGIN,PLAIN" << 1 << PASSWORD << QString();
    QTest::newRow("tls login wrong") << "ssl"
                                     << "LOGIN,PLAIN" << 1 << WRONG << refused;
    QTest::newRow("starttls plain") << "starttls"
                                    << "PLAIN" << 2 << PASSWORD << QString();
    QTest::newRow("starttls plain wrong") << "starttls"
                                          << "PLAIN" << 2 << WRONG << refused;
    QTest::newRow("starttls cram") << "starttls"
                                   << "CRAM-MD5" << 2 << PASSWORD << QString();
    QTest::newRow("tls cram wrong") << "ssl"
                                    << "CRAM-MD5" << 1 << WRONG << refused;
}

void TestMailDelivery::testMail() {
    QFETCH(QString, mode);
    QFETCH(QString, mechs);
    QFETCH(int, type);
    QFETCH(QString, password);
    QFETCH(QString, error);

    Smtp_Test_Peer server;
    QVERIFY(server.Start({mode, mechs, USER, PASSWORD, certs.cert, certs.key}));
    // Declared after the server and so destroyed before it: the worker has ended its thread while
    // the server object still exists. The other cases keep the same order.
    Running_Worker<Worker_EMAIL> w(this);
    w.worker->Hand_Over(testJob(server.Port(), type, password));
    QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
    const Result r = w.results.first();
    QCOMPARE(r.recipient, QStringLiteral("tester@site.test"));
    QCOMPARE(r.error, error);
    QCOMPARE(r.code, error.isEmpty() ? 0 : 1);
    // The answer to the dialog and the delivery outcome are two separate signals, so seeing the
    // first does not mean the second has arrived.
    QVERIFY(Wait_For([&] { return w.Idle(); }, 5000));
    // The test mail's outcome is also reported as a delivery, with the same words.
    QCOMPARE(w.outcomes.size(), 1);
    QCOMPARE(w.outcomes.first().index, 0);
    QCOMPARE(w.outcomes.first().code, r.code);
    QCOMPARE(w.outcomes.first().reason, r.error);
    // A refused login has to end the job: beyond the error, no message may have reached the
    // server.
    if (!error.isEmpty()) {
        QCOMPARE(server.Deliveries().size(), 0);
        return;
    }
    QVERIFY(server.Wait_Deliveries(1, 5000));
    const Smtp_Delivery d = server.Deliveries().first();
    QCOMPARE(d.helo, QStringLiteral(SUPERVISOR_EHLO_NAME));
    QCOMPARE(d.from, USER);
    QCOMPARE(d.to, QStringList{"tester@site.test"});
    QCOMPARE(d.auth, type == 0 ? QString() : USER);
    QVERIFY(noBareLineEnds(d.data));
    const QStringList headers = d.Headers();
    // The order of these three headers is part of the check, and so is the missing blank after
    // each colon.
    QCOMPARE(headers.mid(0, 3),
             (QStringList{"From:<" + USER + ">", "To:<tester@site.test>", "Subject:ALARM"}));
    for (const char *h :
         {"MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit"})
        QVERIFY2(headers.contains(QLatin1String(h)), h);
    // The clock was set to 08:07:10, so the pattern accepts the seconds 10 to 19 and leaves room
    // for the time the run takes. The offset is left open because it depends on the time zone of
    // the machine.
    QVERIFY(headers.filter(QRegularExpression("^Date: Wed, 5 Mar 2025 08:07:1\\d [+-]\\d{4}$")).size() == 1);
    QVERIFY(headers.filter(QRegularExpression("^Message-ID: <.+@.+>$")).size() == 1);
    // The date carries no leading zeros but the hour does, 5.3.2025 and 08:07, and the three
    // blanks after the time belong to the expected line.
    QCOMPARE(d.Body(), (QStringList{"5.3.2025 - 08:07   ", "Test Message - " + SITE, "", ""}));
}

// An empty address (blanks only, too) is nobody's: refused before anything is sent, whatever a
// server would make of "RCPT TO:<>".
void TestMailDelivery::emptyTestAddressIsRefused() {
    Smtp_Test_Peer server;
    QVERIFY(server.Start({"plain", "", USER, PASSWORD, {}, {}}));
    Running_Worker<Worker_EMAIL> w(this);
    for (const QString &address : {QString(), QStringLiteral("  ")}) {
        Mail_Job job = testJob(server.Port(), 0);
        job.test_address = address;
        // Language 2 is German, so the case also shows that the refusal is worded in the job's
        // language.
        job.language_index = 2;
        // Without this the second round would find the answer of the first and check nothing new.
        w.results.clear();
        w.worker->Hand_Over(job);
        QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
        QCOMPARE(w.results.first().code, 1);
        QCOMPARE(w.results.first().error, QStringLiteral("Keine E-Mail-Adresse angegeben"));
        QVERIFY(Wait_For([&] { return w.Idle(); }, 5000));
    }
    // The refusal has to come before the address is named to the server, not from the server's
    // reply.
    QCOMPARE(server.Event_Texts("rcpt"), QStringList());
    QCOMPARE(server.Deliveries().size(), 0);
}

void TestMailDelivery::hostNotFound() {
    Running_Worker<Worker_EMAIL> w(this);
    // Port 25 is not reached, since the name fails to resolve first; it only appears in the
    // expected text.
    Mail_Job job = testJob(25, 0);
    job.smtp_server = QStringLiteral("no-such-host.invalid"); // a name that never resolves
    w.worker->Hand_Over(job);
    QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
    QCOMPARE(w.results.first().code, 1);
    QCOMPARE(w.results.first().error,
             QStringLiteral("Server not found: no-such-host.invalid:25 - check the server name"));
}

void TestMailDelivery::nonAsciiAddress_data() {
    QTest::addColumn<bool>("smtputf8");
    QTest::newRow("server offers SMTPUTF8") << true;
    QTest::newRow("server without SMTPUTF8") << false;
}

// A recipient with non-ASCII letters goes to a server that offers SMTPUTF8 with the SMTPUTF8
// parameter; to one that does not it is refused before it is named, in words that say why.
void TestMailDelivery::nonAsciiAddress() {
    QFETCH(bool, smtputf8);
    const QString recipient = QString::fromUtf8("técnico.müller@site.test");
    Smtp_Test_Peer server;
    // The seventh value switches the SMTPUTF8 offer of the server. The cases that leave it out
    // rely on the peer's default.
    QVERIFY(server.Start({"plain", "", USER, PASSWORD, {}, {}, smtputf8}));
    Running_Worker<Worker_EMAIL> w(this);
    Mail_Job job = testJob(server.Port(), 0);
    job.test_address = recipient;
    w.worker->Hand_Over(job);
    QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
    QVERIFY(Wait_For([&] { return w.Idle(); }, 5000));
    if (!smtputf8) {
        QCOMPARE(w.results.first().code, 1);
        QCOMPARE(w.results.first().error,
                 QStringLiteral("127.0.0.1:%1 does not accept addresses with non-ASCII characters (no "
                                "SMTPUTF8): ")
                         .arg(server.Port()) +
                     recipient);
        // No RCPT was seen, so the address was refused on what the server had announced and not
        // after a failed attempt.
        QCOMPARE(server.Event_Texts("rcpt"), QStringList());
        QCOMPARE(server.Deliveries().size(), 0);
        return;
    }
    QCOMPARE(w.results.first().error, QString());
    QCOMPARE(w.results.first().code, 0);
    QVERIFY(server.Wait_Deliveries(1, 5000));
    QCOMPARE(server.Deliveries().first().to, QStringList{recipient});
    // The header holds the address as plain UTF-8 text, not as an encoded word.
    QVERIFY(server.Deliveries().first().Headers().contains("To:<" + recipient + ">"));
    QStringList options;
    // Events without mail_options give an empty array and add nothing. This server took a single
    // mail, so the options found belong to it.
    for (const QJsonObject &o : server.Events()) {
        for (const QJsonValue &v : o.value("mail_options").toArray())
            options << v.toString();
    }
    QVERIFY2(options.contains("SMTPUTF8"), qPrintable(options.join(' ')));
}

void TestMailDelivery::bodyEncoding_data() {
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("eightBitMime");
    QTest::newRow("alarm, 8BITMIME") << false << true;
    QTest::newRow("alarm, no 8BITMIME") << false << false;
    QTest::newRow("report, no 8BITMIME") << true << false;
}

// Non-ASCII text goes as 8-bit, announced with BODY=8BITMIME, where the server offers 8BITMIME;
// elsewhere quoted-printable. Python's e-mail module reads the same text back either way.
void TestMailDelivery::bodyEncoding() {
    QFETCH(bool, report);
    QFETCH(bool, eightBitMime);
    const QString site = QString::fromUtf8("Kühlhaus Süd");
    // Longer than the 76 characters that quoted-printable allows on a line, so the encoder must
    // also break the line, and the reader below must join it again.
    const QString event = QString::fromUtf8("21.12.2026 - 12:00 - Raum: Lager - Gerät: Gefrierschrank 2 - "
                                            "HOHE TEMPERATUR -17.5 °C, weit über dem Grenzwert von -18.0 °C");
    Smtp_Test_Peer server;
    // The last two values are the SMTPUTF8 offer, off in all rows, and the 8BITMIME offer that the
    // row chooses.
    QVERIFY(server.Start({"plain", "", USER, PASSWORD, {}, {}, false, eightBitMime}));
    Mail_Job job = baseJob(server.Port(), 0);
    job.email_active_1 = 1;
    job.email_address_1 = "a@x.test";
    // Reports and alarms go through different workers, so both are covered. Each worker lives
    // inside its branch and has ended before the delivery is examined.
    if (report) {
        job.body_lines = QStringList{site, QString::fromUtf8("Täglicher Temperaturbericht")};
        job.attachment_lines = Mail_Content::Attachment_Lines("Room;Device\n");
        Running_Worker<Worker_REPORT> w(this);
        w.worker->Hand_Over(job);
        QVERIFY(Wait_For([&] { return !w.outcomes.isEmpty(); }, 20000));
        QCOMPARE(w.outcomes.first().reason, QString());
    } else {
        job.body_lines = QStringList{site, event + "\n"};
        Running_Worker<Worker_EMAIL> w(this);
        w.worker->Hand_Over(job);
        QVERIFY(Wait_For([&] { return !w.outcomes.isEmpty(); }, 20000));
        QCOMPARE(w.outcomes.first().reason, QString());
    }
    QVERIFY(server.Wait_Deliveries(1, 5000));
    const Smtp_Delivery d = server.Deliveries().first();
    QStringList options;
    for (const QJsonObject &o : server.Events()) {
        for (const QJsonValue &v : o.value("mail_options").toArray())
            options << v.toString();
    }
    QCOMPARE(options.contains("BODY=8BITMIME"), eightBitMime);
    bool sevenBit = true;
    // The cast matters: where char is signed, a byte such as 0xC3 is negative and would count as
    // below 0x80.
    for (char c : d.data)
        sevenBit = sevenBit && uchar(c) < 0x80;
    // The two go together: raw 8-bit bytes where the server offers 8BITMIME, and not one of them
    // where it does not, even though the text has umlauts.
    QCOMPARE(sevenBit, !eightBitMime);
    // SMTP allows 998 bytes on a line without its line end. The size is taken in UTF-8, because a
    // letter like ü counts as two bytes.
    for (const QString &line : d.Lines())
        QVERIFY2(line.toUtf8().size() <= 998, qPrintable(line));
    QVERIFY(d.Lines().contains(eightBitMime ? QStringLiteral("Content-Transfer-Encoding: 8bit")
                                            : QStringLiteral("Content-Transfer-Encoding: quoted-printable")));
    // Read back by an e-mail reader we did not write.
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(d.data);
    // The reader opens the file by its name in another process, so the data must have left this
    // process's buffer first.
    file.flush();
    QProcess reader;
    reader.start("/usr/bin/python3", {Source_Dir() + "/tests/peers/report_mail.py", file.fileName()});
    QVERIFY(reader.waitForFinished(20000));
    const QJsonObject parsed = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    // The text is expected as the first part, also in a report, where the attachment comes after
    // it.
    const QJsonObject text = parsed.value("parts").toArray().first().toObject();
    QCOMPARE(text.value("type").toString(), QStringLiteral("text/plain"));
    // The script hands the content over in base64, so two steps undo it: base64 to bytes, then
    // UTF-8 to text.
    const QString decoded =
        QString::fromUtf8(QByteArray::fromBase64(text.value("data").toString().toLatin1()));
    QVERIFY2(decoded.contains(site), qPrintable(decoded));
    QVERIFY2(decoded.contains(report ? QString::fromUtf8("Täglicher Temperaturbericht") : event),
             qPrintable(decoded));
}

// Every delivery of the address list reports its own outcome: a refused recipient names the
// reason, the others go on as usual.
void TestMailDelivery::everyDeliveryReportsItsOutcome() {
    Smtp_Test_Peer server;
    QVERIFY(server.Start({"plain", "", USER, PASSWORD, {}, {}}));
    Running_Worker<Worker_EMAIL> w(this);
    Mail_Job job = baseJob(server.Port(), 0);
    job.language_index = 1;
    // One address for each ending: the first is accepted, the second is turned down by the server,
    // the third is switched on but empty and is refused by the worker.
    job.email_active_1 = job.email_active_2 = job.email_active_3 = 1;
    job.email_address_1 = "a@x.test";
    job.email_address_2 = "refused@x.test";
    job.email_address_3 = "";
    job.body_lines = QStringList{SITE, "alarm\n"};
    w.worker->Hand_Over(job);
    // An address that fails still counts, so three outcomes are awaited although only one mail
    // arrives.
    QVERIFY(Wait_For([&] { return w.outcomes.size() == 3; }, 20000));
    QVERIFY(Wait_For([&] { return w.Idle(); }, 5000));
    QCOMPARE(w.outcomes[0].index, 1);
    QCOMPARE(w.outcomes[0].code, 0);
    QCOMPARE(w.outcomes[1].index, 2);
    QCOMPARE(w.outcomes[1].recipient, QStringLiteral("refused@x.test"));
    QCOMPARE(w.outcomes[1].code, 1);
    // The text is Italian because the job's language is 1, while the server's reply in brackets
    // stays as it was sent.
    QCOMPARE(w.outcomes[1].reason,
             QStringLiteral("Destinatario refused@x.test rifiutato dal server (550 5.1.1 No such user)"));
    QCOMPARE(w.outcomes[2].index, 3);
    QCOMPARE(w.outcomes[2].reason, QStringLiteral("Nessun indirizzo e-mail indicato"));
    QCOMPARE(server.Deliveries().size(), 1);
    QVERIFY(w.results.isEmpty()); // only test mails answer the test dialog
}

void TestMailDelivery::untrustedCertificateIsRefused() {
    Smtp_Test_Peer server;
    // A real TLS server with a certificate of the pair that Trust_Ca does not cover, so that the
    // handshake and not the login is what fails.
    QVERIFY(server.Start({"ssl", "LOGIN", USER, PASSWORD, certs.untrusted_cert, certs.untrusted_key}));
    Running_Worker<Worker_EMAIL> w(this);
    w.worker->Hand_Over(testJob(server.Port(), 1));
    QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
    QCOMPARE(w.results.first().code, 1);
    // Only the beginning and one word are compared, since the rest of the text comes from the TLS
    // library and can differ between its versions.
    QVERIFY2(w.results.first().error.startsWith(QLatin1String("TLS refused: ")) &&
                 w.results.first().error.contains(QLatin1String("certificate"), Qt::CaseInsensitive),
             qPrintable(w.results.first().error));
    QCOMPARE(server.Deliveries().size(), 0);
}

void TestMailDelivery::startTlsMissing() {
    Smtp_Test_Peer server; // a plain server does not offer STARTTLS
    QVERIFY(server.Start({"plain", "LOGIN", USER, PASSWORD, {}, {}}));
    Running_Worker<Worker_EMAIL> w(this);
    // Type 2 asks for STARTTLS. The job must fail when it is not offered and must not go on
    // unencrypted.
    w.worker->Hand_Over(testJob(server.Port(), 2));
    QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
    QCOMPARE(w.results.first().code, 1);
    QCOMPARE(w.results.first().error,
             QStringLiteral("STARTTLS not Supported by 127.0.0.1:%1 - choose another connection type")
                 .arg(server.Port()));
}

void TestMailDelivery::unreachableServer() {
    Running_Worker<Worker_EMAIL> w(this);
    // Nothing listens on this port, so the connection is refused at once and no timeout is
    // involved.
    const quint16 port = Free_Port();
    w.worker->Hand_Over(testJob(port, 0));
    QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
    QCOMPARE(w.results.first().code, 1);
    QCOMPARE(
        w.results.first().error,
        QStringLiteral("Connection refused by 127.0.0.1:%1 - check the server name and the port").arg(port));
    QVERIFY(Wait_For([&] { return w.Idle(); }, 5000));
    // Checked after the worker has become idle, so a second report for the same job would have
    // been noticed.
    QCOMPARE(w.results.size(), 1);
}

void TestMailDelivery::silentServer() {
    // Accepts the connection and never says a word.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QList<QTcpSocket *> held;
    // The sockets are taken and kept so that the connection stays open; closing them would test a
    // lost connection instead of a silent one.
    connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
    Running_Worker<Worker_EMAIL> w(this);
    QElapsedTimer t;
    // Started before the job is handed over, so the measured time covers the whole wait.
    t.start();
    w.worker->Hand_Over(testJob(silent.serverPort(), 0));
    QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
    QCOMPARE(w.results.first().code, 1);
    QCOMPARE(w.results.first().error,
             QStringLiteral("Timed out: 127.0.0.1:%1 stopped answering").arg(silent.serverPort()));
    // One connection in all: the worker did not try again after the timeout.
    QCOMPARE(held.size(), 1);
    // The watchdog (9 s, scaled) judged it, not the connection wait.
    QVERIFY(t.elapsed() >= Clock::Period(9000) * 0.9);
}

void TestMailDelivery::hangUpShowsTheSocketError() {
    // Accepts and hangs up at once. The socket's own text reaches the dialog whole, even when
    // the password is one of its words (masking it would give the password away).
    QTcpServer rude;
    QVERIFY(rude.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    connect(&rude, &QTcpServer::newConnection, this, [&] {
        QTcpSocket *s = rude.nextPendingConnection();
        s->disconnectFromHost();
        // The socket is deleted later because its own signals may still be under way at this
        // point.
        s->deleteLater();
    });
    Running_Worker<Worker_EMAIL> w(this);
    // The password "remote" is a word of the expected error text, and that word must come through
    // unmasked.
    w.worker->Hand_Over(testJob(rude.serverPort(), 0, QStringLiteral("remote")));
    QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
    QCOMPARE(w.results.first().code, 1);
    QCOMPARE(w.results.first().error,
             QStringLiteral("Connection to 127.0.0.1:%1 lost: The remote host closed "
                            "the connection")
                 .arg(rude.serverPort()));
}

void TestMailDelivery::recipientLoop_data() {
    QTest::addColumn<QVector<int>>("active");
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all three") << QVector<int>{1, 1, 1} << 0
                               << QStringList{"a@x.test", "b@x.test", "c@x.test"};
    // Any value other than 0 switches an address on: with 1, 0 and 5 the first and the third
    // receive the mail.
    QTest::newRow("first and third, italian")
        << QVector<int>{1, 0, 5} << 1 << QStringList{"a@x.test", "c@x.test"};
    // With no address switched on, the worker must still finish the job and become idle.
    QTest::newRow("none") << QVector<int>{0, 0, 0} << 2 << QStringList();
}

void TestMailDelivery::recipientLoop() {
    QFETCH(QVector<int>, active);
    QFETCH(int, language);
    QFETCH(QStringList, expected);
    Smtp_Test_Peer server;
    QVERIFY(server.Start({"plain", "", USER, PASSWORD, {}, {}}));
    Running_Worker<Worker_EMAIL> w(this);
    Mail_Job job = baseJob(server.Port(), 0);
    job.language_index = language;
    job.email_active_1 = active[0];
    job.email_active_2 = active[1];
    job.email_active_3 = active[2];
    job.email_address_1 = "a@x.test";
    job.email_address_2 = "b@x.test";
    job.email_address_3 = "c@x.test";
    // The line that begins with a dot is there for SMTP's dot rule: the sender doubles a leading
    // dot and the server removes one. Without the doubling it would arrive as "5 dot first".
    job.body_lines =
        QStringList{SITE, "20/12/2026 10:00  Freezer 2: High temperature alarm\n", ".5 dot first\n"};
    w.worker->Hand_Over(job);
    // Waits for the idle state and not for a result, because a job for the list does not answer
    // the dialog and the last row sends no mail at all.
    QVERIFY(Wait_For([&] { return w.Idle(); }, 20000));
    const QList<Smtp_Delivery> got = server.Deliveries();
    QStringList to;
    for (const Smtp_Delivery &d : got) {
        to << d.to;
        QCOMPARE(d.Headers().at(1), "To:<" + d.to.value(0) + ">");
        QCOMPARE(d.Headers().at(2),
                 language == 1 ? QStringLiteral("Subject:ALLARME") : QStringLiteral("Subject:ALARM"));
        // Each entry takes a line of its own, and the line feed at the end of an entry leaves an
        // empty line after it.
        QCOMPARE(d.Body(), (QStringList{SITE, "20/12/2026 10:00  Freezer 2: High temperature alarm", "",
                                        ".5 dot first", "", ""}));
    }
    // Compares the number, the order and the recipients at once. Each address gets a mail of its
    // own, so nobody sees the other recipients.
    QCOMPARE(to, expected);
    QVERIFY(w.results.isEmpty()); // only test mails report
}

void TestMailDelivery::jobsBackToBackBothArrive() {
    Smtp_Test_Peer server;
    QVERIFY(server.Start({"plain", "", USER, PASSWORD, {}, {}}));
    Running_Worker<Worker_EMAIL> w(this);
    Mail_Job first = baseJob(server.Port(), 0);
    first.email_active_1 = first.email_active_2 = 1;
    first.email_address_1 = "a@x.test";
    first.email_address_2 = "b@x.test";
    first.body_lines = QStringList{SITE, "first batch\n"};
    Mail_Job second = first;
    second.body_lines = QStringList{SITE, "second batch\n"};
    w.worker->Hand_Over(first);
    // The second arrives while the first is being delivered.
    QVERIFY(server.Wait_Deliveries(1, 20000));
    w.worker->Hand_Over(second);
    // Two jobs with two recipients each make four deliveries.
    QVERIFY(server.Wait_Deliveries(4, 20000));
    QVERIFY(Wait_For([&] { return w.Idle(); }, 5000));
    const QList<Smtp_Delivery> got = server.Deliveries();
    QCOMPARE(got.size(), 4);
    // The first job must be finished for both of its recipients before the second begins; mixed or
    // overwritten jobs would show up as a different order or a repeated text.
    const QStringList order{"a@x.test first batch", "b@x.test first batch", "a@x.test second batch",
                            "b@x.test second batch"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(got[i].to.value(0) + " " + got[i].Body().value(1), order[i]);
}

void TestMailDelivery::reportJobsKeepTheirOwnAttachment() {
    Smtp_Test_Peer server;
    QVERIFY(server.Start({"plain", "", USER, PASSWORD, {}, {}}));
    Running_Worker<Worker_REPORT> w(this);
    auto reportJob = [&](const QByteArray &file, bool pdf) {
        Mail_Job job = baseJob(server.Port(), 0);
        job.email_active_1 = 1;
        job.email_address_1 = "a@x.test";
        job.report_is_pdf = pdf;
        job.body_lines = QStringList{SITE, QString::fromUtf8("Täglicher Temperaturbericht")};
        job.attachment_lines = Mail_Content::Attachment_Lines(file);
        job.report_time = QDateTime(QDate(2026, 12, 21), QTime(8, 0));
        return job;
    };
    // 240 bytes here and 126 in the other file, which become 320 and 168 base64 characters. Both
    // are longer than one encoded line, so joining the lines is part of the test.
    const QByteArray csv = QByteArray("Room,Device\n").repeated(20);
    const QByteArray pdf = QByteArray("%PDF-1.4 fake\n").repeated(9);
    w.worker->Hand_Over(reportJob(csv, false));
    // Handed over without waiting for the first, so an attachment kept outside the job would be
    // overwritten before it was sent.
    w.worker->Hand_Over(reportJob(pdf, true));
    QVERIFY(server.Wait_Deliveries(2, 20000));
    const QList<Smtp_Delivery> got = server.Deliveries();
    QCOMPARE(got.size(), 2);
    const QByteArray files[2] = {csv, pdf};
    for (int i = 0; i < 2; ++i) {
        QVERIFY(noBareLineEnds(got[i].data));
        const QStringList lines = got[i].Lines();
        // The date comes from the job's report_time, 21 December 2026, and not from the test
        // clock, which stands in March 2025.
        QCOMPARE(lines.value(2), "Subject:REPORT - " + SITE + " - 2026-12-21");
        QVERIFY(lines.contains(QString::fromUtf8("Täglicher Temperaturbericht")));
        // The leading blank marks a continued header line, and the comparison is exact, including
        // the blank after the equals sign.
        QVERIFY(lines.contains(i == 0 ? QStringLiteral(" filename= \"report.csv\"")
                                      : QStringLiteral(" filename= \"report.pdf\"")));
        // The attachment part: after its empty line up to the closing delimiter.
        const int start = lines.indexOf(QStringLiteral("Content-Transfer-Encoding: base64"));
        const int open = lines.indexOf(QString(), start);
        const int close = lines.indexOf(QStringLiteral("--____boundary--"));
        // indexOf gives -1 for a missing line, so the order is checked before the positions are
        // used to cut out the attachment.
        QVERIFY(start > 0 && open > start && close > open);
        // Takes the lines strictly between the two marks. With open at 20 and close at 27 these
        // are 27 - 20 - 1 = 6 lines, 21 to 26.
        QCOMPARE(QByteArray::fromBase64(lines.mid(open + 1, close - open - 1).join(QString()).toLatin1()),
                 files[i]);
    }
}

void TestMailDelivery::hostileServer_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("received"); // what the server was sent
    const QString ehlo = QStringLiteral("EHLO " SUPERVISOR_EHLO_NAME);
    // A server ready for the message answers DATA with 354. A 250 at this point looks like success
    // but comes before any text was sent, so it must count as a failure.
    QTest::newRow("250 to DATA: no message went out, so none was delivered")
        << "data250"
        << "Unexpected reply from the server: 250 OK"
        << QStringList{ehlo, "MAIL FROM:<" + USER + "> BODY=8BITMIME", "RCPT TO:<tester@site.test>", "DATA"};
    QTest::newRow("never-ending multi-line reply: the watchdog bounds the whole reply")
        << "trickle"
        << "Timed out: 127.0.0.1:%1 stopped answering" << QStringList{ehlo};
}

void TestMailDelivery::hostileServer() {
    QFETCH(QString, mode);
    QFETCH(QString, error);
    QFETCH(QStringList, received);
    Smtp_Test_Peer server;
    // 1800 ms / 20 is 90 ms, handed over as 0.09 s. Each line comes well within the watchdog
    // period, so a watchdog restarted by every line would never end the wait.
    QVERIFY(server.Start_Hostile(mode, Clock::Period(9000) / 20 / 1000.0)); // 20 lines per watchdog period
    Running_Worker<Worker_EMAIL> w(this);
    w.worker->Hand_Over(testJob(server.Port(), 0));
    QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
    QCOMPARE(w.results.first().code, 1);
    // replace leaves a text without %1 as it is, whereas arg would print a warning for the row
    // that has no port in its error.
    QCOMPARE(w.results.first().error, QString(error).replace("%1", QString::number(server.Port())));
    QVERIFY(Wait_For([&] { return w.Idle(); }, 5000));
    // Shows where the worker stopped: nothing follows DATA in one row, and nothing follows EHLO in
    // the other.
    QCOMPARE(server.Event_Texts("line"), received);
    if (mode == "trickle") {
        // The server saw the connection end while it was still trickling.
        QVERIFY(Wait_For(
            [&] {
                // Events() is not empty here, because the EHLO line was already compared above, so
                // last() has an element to return.
                return !server.Event_Texts("trickled").isEmpty() ||
                       server.Events().last().contains("trickled");
            },
            5000));
    }
}

void TestMailDelivery::floodedReplyFailsWithoutGrowing_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("100 MB of 1000-character lines") << "flood_lines";
    QTest::newRow("100 MB in one line") << "flood_bytes";
}

void TestMailDelivery::floodedReplyFailsWithoutGrowing() {
    QFETCH(QString, mode);
    Smtp_Test_Peer server;
    QVERIFY(server.Start_Hostile(mode));
    Running_Worker<Worker_EMAIL> w(this);
    QTest::qWait(200); // the worker thread's start-up is not part of the measure
    // Comes after the start-up wait and before the job, so the peak read later belongs to the
    // flood alone.
    QVERIFY(resetPeakResident());
    const qint64 before = statusKb("VmRSS");
    w.worker->Hand_Over(testJob(server.Port(), 0));
    QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 30000));
    const qint64 peak = statusKb("VmHWM");
    qInfo("resident %lld kB before, peak %lld kB during the flood", before, peak);
    // The limit is 8192 kB, or 8 MB, against a flood of 100 MB. Asking for a value above 0 rejects
    // the -1 of a field that could not be read.
    QVERIFY2(before > 0 && peak - before < 8 * 1024, qPrintable(QString::number(peak - before)));
    QCOMPARE(w.results.first().code, 1);
    QCOMPARE(w.results.first().error, QStringLiteral("Server reply too long"));
    // The server was cut off long before its 100 MB were out; nothing of it went to the log whole.
    QVERIFY(Wait_For([&] { return server.Has_Event("flooded"); }, 10000));
    // The server counts what it has sent, part of which may sit in socket buffers, so this limit
    // is far wider than the one on memory.
    QVERIFY(server.Events().last().value("flooded").toDouble() < 50.0 * 1024 * 1024);
    // Goes through the lines captured since the start of the run, not only those of this case.
    for (const QString &line : Log_Capture::Lines())
        QVERIFY(line.size() < 1000);
}

void TestMailDelivery::unsafeAddressesAreRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("error");
    QTest::newRow("recipient with CR LF") << "recipient" << INJECTED << "Invalid e-mail address";
    QTest::newRow("test address with CR LF") << "test" << INJECTED << "Invalid e-mail address";
    // No line break here: the bracket alone would end the address early, so it must be refused
    // too.
    QTest::newRow("test address with '>'") << "test"
                                           << "tester@site.test>"
                                           << "Invalid e-mail address";
    QTest::newRow("sender with CR LF") << "sender"
                                       << "alarm@site.test>\r\nRCPT TO:<other@example.net"
                                       << "Invalid sender address";
    // A control character that ends no line; it is refused as well, so the check is not limited to
    // CR and LF.
    QTest::newRow("sender with a TAB") << "sender"
                                       << "alarm@site.test\t"
                                       << "Invalid sender address";
}

// An address that could end its command line early is refused before anything is sent: the job
// fails with a clear error, the server sees no RCPT for it and the log shows none of its text.
void TestMailDelivery::unsafeAddressesAreRefused() {
    QFETCH(QString, field);
    QFETCH(QString, address);
    QFETCH(QString, error);
    Smtp_Test_Peer server;
    QVERIFY(server.Start({"plain", "", USER, PASSWORD, {}, {}}));
    Running_Worker<Worker_EMAIL> w(this);
    // The log is shared by all cases, so only the lines added from here on are examined.
    const int logBefore = Log_Capture::Lines().size();
    if (field == "recipient") {
        // The other address of the job is served as usual.
        Mail_Job job = baseJob(server.Port(), 0);
        job.email_active_1 = job.email_active_2 = 1;
        job.email_address_1 = address;
        job.email_address_2 = QStringLiteral("ops@x.test");
        job.body_lines = QStringList{SITE, "alarm\n"};
        w.worker->Hand_Over(job);
        QVERIFY(server.Wait_Deliveries(1, 20000));
        QVERIFY(Wait_For([&] { return w.Idle(); }, 5000));
        QCOMPARE(server.Deliveries().first().to, QStringList{"ops@x.test"});
        QCOMPARE(server.Event_Texts("rcpt"), QStringList{"ops@x.test"});
        // The log names the refused address by its place in the job, 1, so that its text stays
        // out.
        QVERIFY(Log_Capture::Lines().mid(logBefore).contains("--- mail to address 1 refused: " + error));
    } else {
        Mail_Job job = testJob(server.Port(), 0);
        if (field == "sender")
            job.smtp_user = address;
        else
            job.test_address = address;
        w.worker->Hand_Over(job);
        QVERIFY(Wait_For([&] { return !w.results.isEmpty(); }, 20000));
        QCOMPARE(w.results.first().code, 1);
        QCOMPARE(w.results.first().error, error);
        QVERIFY(Wait_For([&] { return w.Idle(); }, 5000));
        QCOMPARE(server.Event_Texts("rcpt"), QStringList());
        QCOMPARE(server.Deliveries().size(), 0);
    }
    for (const QString &line : Log_Capture::Lines().mid(logBefore)) {
        // The host name catches a part of the text that was logged after being split at the line
        // break; the second test catches the whole address.
        QVERIFY2(!line.contains(QLatin1String("example.net")) && !line.contains(address), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), qPrintable(line));
    }
}

void TestMailDelivery::passwordNeverLogged() {
    const QStringList log = Log_Capture::Lines();
    // Without this guard an empty log would pass the search below. It also means that the case
    // fails when it is run alone, since no conversation has been logged then.
    QVERIFY(log.filter(QStringLiteral("SMTP >>")).size() > 20); // the conversations were logged
    for (const QString &secret : {PASSWORD, WRONG}) {
        // AUTH LOGIN sends the password as base64, which anybody can turn back, so that form must
        // stay out of the log as well.
        const QString b64 = QString::fromLatin1(secret.toUtf8().toBase64());
        for (const QString &line : log) {
            QVERIFY2(!line.contains(secret), qPrintable(line));
            QVERIFY2(!line.contains(b64), qPrintable(line));
        }
    }
}

// No window is used, but the queued signals and the sockets need an event loop, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestMailDelivery)
#include "tst_mail_delivery.moc"
