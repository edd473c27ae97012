// The alarm tone worker: its command word, first tick and poll period, observed through the
// playing flag and its log lines. Runs without audio output as well.
#include "base/Clock.h"
#include "gui/Worker_SOUND.h"
#include "tests/support/Smtp_Test_Peer.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

using namespace TestSupport;

namespace {
int countSince(int mark, const QString &text) {
    return Log_Capture::Lines().mid(mark).filter(text).size();
}
} // namespace

class TestSound : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstTickThenPlayAndStop();
    void laterWriteWinsWithinOnePeriod();
    void nothingAfterFinish();
    void toneThatCannotPlayIsSignalledOnce();

private:
    Worker_SOUND *worker = nullptr;
    QThread *thread = nullptr;
    bool finished = false;
    QElapsedTimer started;
    int poll = 0;
};

void TestSound::initTestCase() {
    Log_Capture::Install();
    Clock::Set_Period_Scale(0.1);
    poll = Clock::Period(200);
}

void TestSound::init() {
    finished = false;
    thread = new QThread();
    worker = new Worker_SOUND();
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &Worker_SOUND::do_work);
    connect(worker, &Worker_SOUND::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(worker, &Worker_SOUND::finished, this, [this] { finished = true; });
    started.start();
    thread->start();
}

void TestSound::cleanup() {
    if (thread->isRunning()) {
        worker->sound_command = 3;
        QVERIFY(thread->wait(5000));
    }
    delete worker;
    delete thread;
}

// Without audio output the tone cannot be played: the window is told once, however often the
// alarm starts the tone again.
void TestSound::toneThatCannotPlayIsSignalledOnce() {
    int signalled = 0;
    connect(worker, &Worker_SOUND::Audio_Failure, this, [&] { ++signalled; });
    for (int round = 0; round < 3; ++round) {
        worker->sound_command = 1;
        QVERIFY(Wait_For([&] { return worker->sound_playing.load(); }, 5000));
        worker->sound_command = 2;
        QVERIFY(Wait_For([&] { return !worker->sound_playing && worker->sound_command == 0; }, 50 * poll));
    }
    if (!Wait_For([&] { return signalled > 0; }, 3000))
        QSKIP("this machine plays the tone: nothing to signal");
    QTest::qWait(10 * poll);
    QCOMPARE(signalled, 1);
}

void TestSound::firstTickThenPlayAndStop() {
    const int mark = Log_Capture::Lines().size();
    worker->sound_command = 1; // written at once: carried out only at the first tick
    QVERIFY(Wait_For([&] { return worker->sound_playing.load(); }, 5000));
    QVERIFY2(started.elapsed() >= Clock::Period(2500) * 0.9, qPrintable(QString::number(started.elapsed())));
    QCOMPARE(worker->sound_command.load(), 0);
    QCOMPARE(countSince(mark, "Worker_SOUND: tone started"), 1);
    // It keeps playing until told otherwise.
    QTest::qWait(5 * poll);
    QVERIFY(worker->sound_playing);
    QCOMPARE(countSince(mark, "Worker_SOUND: tone started"), 1);

    worker->sound_command = 2;
    QVERIFY(Wait_For([&] { return !worker->sound_playing && worker->sound_command == 0; }, 50 * poll));
    QCOMPARE(countSince(mark, "Worker_SOUND: tone stopped"), 1);
}

void TestSound::laterWriteWinsWithinOnePeriod() {
    // A stop while silent leaves it silent and clears the command.
    worker->sound_command = 2;
    QVERIFY(Wait_For([&] { return worker->sound_command == 0; }, 5000));
    QVERIFY(!worker->sound_playing);

    int mark = Log_Capture::Lines().size();
    worker->sound_command = 1;
    worker->sound_command = 2; // within the same period: only the stop is carried out
    QVERIFY(Wait_For([&] { return worker->sound_command == 0; }, 50 * poll));
    QTest::qWait(3 * poll);
    QVERIFY(!worker->sound_playing);
    QCOMPARE(countSince(mark, "Worker_SOUND: tone started"), 0);

    worker->sound_command = 1;
    QVERIFY(Wait_For([&] { return worker->sound_playing.load(); }, 50 * poll));
    mark = Log_Capture::Lines().size();
    worker->sound_command = 2;
    worker->sound_command = 1; // the play wins: the tone is never interrupted
    QVERIFY(Wait_For([&] { return worker->sound_command == 0; }, 50 * poll));
    QTest::qWait(3 * poll);
    QVERIFY(worker->sound_playing);
    QCOMPARE(countSince(mark, "Worker_SOUND: tone stopped"), 0);
}

void TestSound::nothingAfterFinish() {
    worker->sound_command = 1;
    QVERIFY(Wait_For([&] { return worker->sound_playing.load(); }, 5000));
    const int mark = Log_Capture::Lines().size();
    worker->sound_command = 3;
    QVERIFY(Wait_For([&] { return finished; }, 50 * poll));
    QVERIFY(thread->wait(5000));
    QVERIFY(!worker->sound_playing);
    QCOMPARE(countSince(mark, "-----------------------   Eseguo Chiusura   Worker_SOUND"), 1);

    worker->sound_command = 1;
    QTest::qWait(10 * poll);
    QVERIFY(!worker->sound_playing);
    QCOMPARE(worker->sound_command.load(), 1); // nobody took it
    QCOMPARE(countSince(mark, "Worker_SOUND: tone started"), 0);
}

QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
