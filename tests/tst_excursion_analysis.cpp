// test-layer: core
// The excursion report's figures of one compartment: mean kinetic temperature over held samples,
// time past the limits, excursions cut by the period, gaps, completeness and a clock set back.
#include "supervision/Excursion_Analysis.h"

#include <QtTest>

#include <cmath>

namespace {
using Spans = QVector<QPair<qint64, double>>;
constexpr qint64 kStart = 1793491200; // a midnight, seconds since the epoch
constexpr qint64 kHour = 3600;

// Runs of (seconds, °C), one sample every 30 s from `from` on.
QVector<Excursion_Sample> runs(qint64 from, const QVector<QPair<qint64, double>> &spans) {
    QVector<Excursion_Sample> s;
    qint64 t = from;
    for (const auto &span : spans)
        for (qint64 end = t + span.first; t < end; t += 30)
            s.append({t, span.second});
    return s;
}

Excursion_Analysis::Input input(qint64 from, qint64 to, const QVector<Excursion_Sample> &samples,
                                double low = 2, double high = 8) {
    Excursion_Analysis::Input in;
    in.from = from;
    in.to = to;
    in.now = to + kHour;
    in.has_limits = true;
    in.low = low;
    in.high = high;
    in.samples = samples;
    return in;
}

Compartment_Figures analysed(const Excursion_Analysis::Input &in) {
    Compartment_Figures f;
    Excursion_Analysis::Analyse(in, f);
    return f;
}

QDateTime at(qint64 t) {
    return QDateTime::fromSecsSinceEpoch(t);
}
} // namespace

class TestExcursionAnalysis : public QObject {
    Q_OBJECT
private slots:
    void mkt_of_held_samples_data();
    void mkt_of_held_samples();
    void excursions_are_cut_by_the_period();
    void a_gap_is_not_time_and_ends_an_excursion();
    void a_clock_set_back_is_said_and_sorted();
    void the_alarm_log_is_matched_by_time();
    void no_limits_and_no_data();
};

void TestExcursionAnalysis::mkt_of_held_samples_data() {
    QTest::addColumn<Spans>("spans");
    QTest::addColumn<double>("mkt");
    QTest::addColumn<double>("mean");
    using S = Spans;
    QTest::newRow("constant 5") << S{{24 * kHour, 5}} << 5.000 << 5.0;
    QTest::newRow("2 and 8 equally long") << S{{kHour, 2}, {kHour, 8}} << 5.536 << 5.0;
    QTest::newRow("2 4 6 8") << S{{kHour, 2}, {kHour, 4}, {kHour, 6}, {kHour, 8}} << 5.302 << 5.0;
    QTest::newRow("24 h at 5, 1 h at 25") << S{{24 * kHour, 5}, {kHour, 25}} << 7.662 << 5.8;
    QTest::newRow("23 h at 25, 1 h at 40") << S{{23 * kHour, 25}, {kHour, 40}} << 26.372 << 25.625;
    QTest::newRow("10 min at 12, 50 min at 4") << S{{600, 12}, {3000, 4}} << 5.982 << 16.0 / 3;
    // A freezer: the sum must not underflow at -80 °C.
    QTest::newRow("freezer -80") << S{{kHour, -80}} << -80.0 << -80.0;
}

void TestExcursionAnalysis::mkt_of_held_samples() {
    QFETCH(Spans, spans);
    QFETCH(double, mkt);
    QFETCH(double, mean);
    qint64 length = 0;
    for (const auto &s : spans)
        length += s.first;
    const Compartment_Figures f = analysed(input(kStart, kStart + length, runs(kStart, spans), -100, 100));
    QVERIFY(f.has_data);
    QCOMPARE(QString::number(f.mkt, 'f', 3), QString::number(mkt, 'f', 3));
    QVERIFY2(std::abs(f.mean - mean) < 1e-9, qPrintable(QString::number(f.mean)));
    QCOMPARE(f.time_counted, length);
    QCOMPARE(f.samples, int(length / 30));
    QCOMPARE(f.expected, length / 30);
    QCOMPARE(f.completeness, 1.0);
    QVERIFY(f.gaps.isEmpty());
}

void TestExcursionAnalysis::excursions_are_cut_by_the_period() {
    // The record: 5 °C, then from 01:00 to 03:00 at 9.5 and 11, then 5 again; and later a low one
    // that is still on at the end. The period is 02:00 to 06:00.
    QVector<QPair<qint64, double>> spans{{kHour, 5}, {kHour, 9.5},     {kHour, 11}, {kHour, 5},
                                         {kHour, 5}, {kHour / 2, 1.5}, {kHour, 0.5}};
    const qint64 from = kStart + 2 * kHour, to = kStart + 6 * kHour;
    const Compartment_Figures f = analysed(input(from, to, runs(kStart, spans)));
    QCOMPARE(f.excursions.size(), 2);
    const Excursion &high = f.excursions[0];
    QVERIFY(high.high);
    QCOMPARE(high.start, from);
    QCOMPARE(high.end, kStart + 3 * kHour);
    QCOMPARE(high.duration, kHour);
    QCOMPARE(high.peak, 11.0);
    QVERIFY(high.began_before);
    QVERIFY(!high.ended_after);
    const Excursion &low = f.excursions[1];
    QVERIFY(!low.high);
    QCOMPARE(low.start, kStart + 5 * kHour);
    QCOMPARE(low.end, to);
    QCOMPARE(low.peak, 0.5);
    QVERIFY(!low.began_before);
    QVERIFY(low.ended_after);
    QCOMPARE(f.time_above, kHour);
    QCOMPARE(f.time_below, kHour);
    // Min and max are those of the samples within the period.
    QCOMPARE(f.minimum, 0.5);
    QCOMPARE(f.maximum, 11.0);
    // Exactly at a limit is inside (the alarm's comparison is strict too).
    const Compartment_Figures edge = analysed(input(kStart, kStart + kHour, runs(kStart, {{kHour, 8}})));
    QVERIFY(edge.excursions.isEmpty());
    QCOMPARE(edge.time_above, 0);
}

void TestExcursionAnalysis::a_gap_is_not_time_and_ends_an_excursion() {
    // 1 h at 10 °C, 20 minutes without a sample, 1 h at 10 °C, and the record stops 40 minutes
    // before the period ends; one lone sample 4 minutes after the period began is a short pause.
    QVector<Excursion_Sample> s = runs(kStart + 240, {{kHour - 240, 10}});
    s.prepend({kStart, 10});
    const QVector<Excursion_Sample> later = runs(kStart + kHour + 1200, {{kHour, 10}});
    s += later;
    const qint64 to = kStart + 2 * kHour + 1200 + 2400;
    const Compartment_Figures f = analysed(input(kStart, to, s));
    QCOMPARE(f.gaps.size(), 2);
    QCOMPARE(f.gaps[0].start, kStart + kHour - 30);
    QCOMPARE(f.gaps[0].end, kStart + kHour + 1200);
    QCOMPARE(f.gaps[1].start, kStart + 2 * kHour + 1200 - 30);
    QCOMPARE(f.gaps[1].end, to);
    // The sample before each gap stands for one sample step; the pause of 4 minutes is time.
    QCOMPARE(f.time_counted, 2 * kHour);
    QCOMPARE(f.time_above, 2 * kHour);
    QCOMPARE(f.excursions.size(), 2);
    QCOMPARE(f.excursions[0].duration, kHour);
    QVERIFY(!f.excursions[1].ended_after);
    QCOMPARE(f.samples, s.size());
    QCOMPARE(f.expected, (to - kStart) / 30);
    QCOMPARE(f.completeness, double(s.size()) / f.expected);

    // A period running into the future expects samples only up to now.
    Excursion_Analysis::Input open = input(kStart, kStart + 24 * kHour, runs(kStart, {{kHour, 5}}));
    open.now = kStart + kHour;
    const Compartment_Figures today = analysed(open);
    QCOMPARE(today.counted_end, kStart + kHour);
    QCOMPARE(today.completeness, 1.0);
    QVERIFY(today.gaps.isEmpty());
}

void TestExcursionAnalysis::a_clock_set_back_is_said_and_sorted() {
    // Two hours at 5 °C, then the clock goes back one hour and the record goes on at 9 °C over the
    // hour it already holds: the same hour holds both runs, none of it counted twice.
    QVector<Excursion_Sample> s = runs(kStart, {{2 * kHour, 5}});
    s += runs(kStart + kHour + 15, {{2 * kHour, 9}});
    const Compartment_Figures f = analysed(input(kStart, kStart + 3 * kHour + 15, s));
    QCOMPARE(f.set_backs.size(), 1);
    QCOMPARE(f.set_backs[0].before, kStart + 2 * kHour - 30);
    QCOMPARE(f.set_backs[0].after, kStart + kHour + 15);
    QCOMPARE(f.time_counted, 3 * kHour + 15);
    QCOMPARE(f.completeness, 1.0);
    QCOMPARE(f.samples, s.size());
    QVERIFY(f.gaps.isEmpty());
    // The overlapped hour swings between 5 and 9 every 15 s: one excursion would be many.
    QVERIFY(f.time_above > kHour);
    QVERIFY(f.time_above < 2 * kHour + 15);
}

void TestExcursionAnalysis::the_alarm_log_is_matched_by_time() {
    Excursion_Analysis::Input in =
        input(kStart, kStart + 4 * kHour, runs(kStart, {{kHour, 5}, {kHour, 12}, {kHour, 5}, {kHour, 1}}));
    Excursion_Alarm offline{"offline", at(kStart + kHour + 60), at(kStart + kHour + 600), {}, {}, {}};
    Excursion_Alarm high{"high temperature",          at(kStart + kHour + 600),
                         at(kStart + 2 * kHour + 60), at(kStart + kHour + 900),
                         QStringLiteral("mrossi"),    QStringLiteral("door left open")};
    Excursion_Alarm before{"low temperature", at(kStart - kHour), at(kStart + 600), {}, {}, {}};
    in.alarms = {offline, before, high};
    const Compartment_Figures f = analysed(in);
    QCOMPARE(f.excursions.size(), 2);
    QVERIFY(f.excursions[0].alarm_raised);
    QCOMPARE(f.excursions[0].alarm.acked_by, QStringLiteral("mrossi"));
    QCOMPARE(f.excursions[0].alarm.comment, QStringLiteral("door left open"));
    QCOMPARE(f.excursions[0].alarm.raised_at, high.raised_at);
    // The low excursion came without an alarm (the old one had cleared long before).
    QVERIFY(!f.excursions[1].alarm_raised);
}

void TestExcursionAnalysis::no_limits_and_no_data() {
    Excursion_Analysis::Input in = input(kStart, kStart + kHour, runs(kStart, {{kHour, 30}}));
    in.has_limits = false;
    const Compartment_Figures f = analysed(in);
    QVERIFY(f.excursions.isEmpty());
    QCOMPARE(f.time_above, 0);
    QCOMPARE(f.mkt, 30.0);

    const Compartment_Figures empty = analysed(input(kStart, kStart + kHour, {}));
    QVERIFY(!empty.has_data);
    QCOMPARE(empty.samples, 0);
    QCOMPARE(empty.completeness, 0.0);
    QCOMPARE(empty.gaps.size(), 1);
    QCOMPARE(empty.gaps[0].end - empty.gaps[0].start, kHour);
    QVERIFY(std::isnan(Excursion_Analysis::Mkt({})));
}

QTEST_APPLESS_MAIN(TestExcursionAnalysis)
#include "tst_excursion_analysis.moc"
