// test-layer: core
// The compact chart series against plain vectors: whatever goes in comes back bit for bit, whole
// and through windows, also after a window query and across block boundaries.
#include "base/Chart_Series.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

namespace {
// The reference the series is held against: two parallel vectors in the order of appending, where
// values[i] belongs to times[i].
struct Plain {
    QVector<qint64> times;
    QVector<double> values;
    void append(qint64 t, double v) {
        times.append(t);
        values.append(v);
    }
};

// Comparing with == would let -0.0 pass for 0.0 and would reject a NaN that came back unchanged;
// comparing the bytes does neither.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Compares the series' points of [start, end] with the plain points selected the same way.
QString mismatch(const Chart_Series &s, const Plain &p, qint64 start, qint64 end) {
    // Works in two steps: window() is checked against what forEachIn gave, then that against the
    // plain points. The result is empty when all agree, otherwise it describes the first
    // difference, so callers test isEmpty().
    QVector<qint64> times;
    QVector<double> values;
    s.forEachIn(start, end, [&](qint64 t, double v) {
        times.append(t);
        values.append(v);
    });
    // The screen's way: window() writes into room made beforehand, after what the vectors hold.
    QVector<double> windowTimes{-1}, windowValues{-1};
    // Each vector already holds a -1, and window() must append after it; that is why its point i
    // is found at i + 1.
    s.window(start, end, windowTimes, windowValues);
    // The sizes are settled first, so the indexing in the loop below stays in range.
    if (windowTimes.size() != times.size() + 1 || windowValues.size() != times.size() + 1)
        return QString("window() gave %1 points instead of %2").arg(windowTimes.size() - 1).arg(times.size());
    for (int i = 0; i < times.size(); ++i) {
        // window() gives times as doubles, so the exact time is converted the same way before
        // comparing.
        if (windowTimes[i + 1] != double(times[i]) || !sameBits(windowValues[i + 1], values[i]))
            return QString("window() point %1 differs").arg(i);
    }
    // i runs over all plain points and k over those the series gave. The scan cannot stop at the
    // first time past the end, because times may step back into the window later.
    int k = 0;
    for (int i = 0; i < p.times.size(); ++i) {
        if (p.times[i] < start || p.times[i] > end)
            continue;
        // Keeps times[k] in range when the series gave too few points.
        if (k >= times.size())
            return QString("point %1 missing").arg(i);
        if (times[k] != p.times[i] || !sameBits(values[k], p.values[i]))
            return QString("point %1: %2 %3 instead of %4 %5")
                .arg(i)
                .arg(times[k])
                .arg(values[k], 0, 'g', 17)
                .arg(p.times[i])
                .arg(p.values[i], 0, 'g', 17);
        ++k;
    }
    if (k != times.size())
        return QString("%1 points too many").arg(times.size() - k);
    return {};
}

enum Shape { Regular, Jittered, Gaps, Backwards, Wild, Doors, Mixed };

// Everything random comes from rng, so the same seed, shape and count give the same points. Adding
// or reordering a draw changes all the data after it.
Plain generate(Shape shape, int n, QRandomGenerator &rng) {
    Plain p;
    qint64 t = 1514764800 + rng.bounded(1000);
    // The walking value counted in tenths: 40 stands for 4.0.
    int tenths = 40;
    for (int i = 0; i < n; ++i) {
        switch (shape) {
        case Regular:
            t += 30;
            break;
        case Jittered:
            // Steps of 28 to 32 seconds, as bounded(5) gives 0 to 4.
            t += 28 + rng.bounded(5);
            break;
        case Gaps:
            // About one step in 500 is a gap of 1 to 90 whole days.
            t += rng.bounded(500) == 0 ? 86400 * (1 + rng.bounded(90)) : 30;
            break;
        case Backwards:
            // About one step in 200 goes back by up to 7199 seconds; a draw of 0 repeats the
            // previous time.
            t += rng.bounded(200) == 0 ? -qint64(rng.bounded(7200)) : 30;
            break;
        case Wild:
            // Steps from -1000000 to 999999, so the times are in no order at all.
            t += qint64(rng.bounded(2000000)) - 1000000;
            break;
        case Doors:
        case Mixed:
            t += 30;
            break;
        }
        double v;
        if (shape == Mixed) {
            // Values on the tenths grid and beside it (4.1 as a double is not a single-precision
            // tenth), often repeated: a repeat after an off-grid value repeats that value.
            const double choice[] = {double(float(45) / 10.0f), 4.1, double(float(41) / 10.0f), 4.3};
            // The emptiness test comes first because the first point has no predecessor to repeat.
            v = !p.values.isEmpty() && rng.bounded(2) == 0 ? p.values.last() : choice[rng.bounded(4)];
        } else if (shape == Doors) {
            // Mostly repeats the last state, giving long runs; about one point in 50 draws 0, 1 or
            // 2 anew, which may be the same state again.
            v = rng.bounded(50) == 0 ? rng.bounded(3) : (p.values.isEmpty() ? 0 : p.values.last());
        } else if (shape == Wild) {
            switch (rng.bounded(5)) {
            case 0:
                // Dividing in single precision and then widening is what puts a value on the
                // tenths grid; the range here is -100000.0 to 100000.0.
                v = double(float(qint64(rng.bounded(2000001)) - 1000000) / 10.0f); // large tenths
                break;
            case 1:
                v = rng.generateDouble() * 1e6 - 5e5; // off the grid
                break;
            case 2:
                v = double(float(-rng.bounded(400)) / 10.0f);
                break;
            default:
                // Moves the walk by -1, 0 or 1 tenth and uses the new value at once.
                v = double(float(tenths += rng.bounded(3) - 1) / 10.0f);
            }
        } else {
            // The two one-in-twenty draws are independent. Usually neither hits and the step is -2
            // to 2 tenths; the first alone allows up to +198, the second alone gives -100 to -96,
            // and both together -100 to 100.
            tenths += rng.bounded(rng.bounded(20) == 0 ? 201 : 5) - (rng.bounded(20) == 0 ? 100 : 2);
            v = double(float(tenths) / 10.0f);
        }
        p.append(t, v);
    }
    return p;
}
} // namespace

class Tst_Chart_Series : public QObject {
    Q_OBJECT
private slots:
    void givesBackWhatWentIn_data();
    void givesBackWhatWentIn();
    void valuesOffTheGridAndExtremes();
    void emptyAndOnePoint();
    void appendAfterWindowQuery();
    void copiesShareUntilAppend();
    void regularSeriesIsSmall();
};

void Tst_Chart_Series::givesBackWhatWentIn_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("points");
    // Two sizes follow kBlockPoints so that they keep their meaning if it changes: one ends 17
    // points into a fourth block, the other exactly at a block's end.
    const struct {
        const char *name;
        Shape shape;
        int points;
    } rows[] = {
        {"regular, several blocks", Regular, 3 * Chart_Series::kBlockPoints + 17},
        {"regular, exactly one block", Regular, Chart_Series::kBlockPoints},
        {"jittered", Jittered, 5000},
        {"gaps of months", Gaps, 7000},
        {"clock set back", Backwards, 9000},
        {"wild times and values", Wild, 5000},
        {"door states", Doors, 6000},
        {"repeats on and off the grid", Mixed, 6000},
        {"a few points", Jittered, 3},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << int(r.shape) << r.points;
}

void Tst_Chart_Series::givesBackWhatWentIn() {
    QFETCH(int, shape);
    QFETCH(int, points);
    // A fixed seed for each data row, so a failure can be repeated: Jittered (1) with 5000 points
    // gives 7919 + 5000 = 12919.
    QRandomGenerator rng(quint32(shape * 7919 + points));
    const Plain p = generate(Shape(shape), points, rng);
    Chart_Series s;
    for (int i = 0; i < p.times.size(); ++i)
        s.append(p.times[i], p.values[i]);

    QCOMPARE(s.size(), p.times.size());
    // The time appended last, not the greatest one; the two can differ where the clock steps back.
    QCOMPARE(s.lastTime(), p.times.last());
    QVERIFY(sameBits(s.lastValue(), p.values.last()));
    const QString whole =
        mismatch(s, p, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    QVERIFY2(whole.isEmpty(), qPrintable(whole));
    QVector<double> times;
    for (qint64 t : p.times)
        times.append(double(t));
    QCOMPARE(s.times(), times);
    // Only the count is compared here, as mismatch has already compared the values bit by bit.
    QCOMPARE(s.values().size(), p.values.size());

    // Searched for, because the first and last points need not be the earliest and latest.
    const qint64 lo = *std::min_element(p.times.begin(), p.times.end());
    const qint64 hi = *std::max_element(p.times.begin(), p.times.end());
    for (int k = 0; k < 60; ++k) {
        // Starts between 100 before the earliest time and 99 after the latest. The cap of
        // 4000000000 keeps the span within quint32 when the times lie far apart.
        qint64 a = lo - 100 + qint64(rng.bounded(quint32(qMin<qint64>(hi - lo + 200, 4000000000LL))));
        // Every third window is shorter than 600 seconds, about 20 points at 30-second steps; the
        // others may span many more.
        qint64 b = a + qint64(rng.bounded(k % 3 == 0 ? 600u : 500000u));
        // The stored time may lie before a, which makes an inverted window; both sides must then
        // find nothing.
        if (k % 10 == 0) // a window ending at a stored time, one starting at one
            b = p.times[rng.bounded(p.times.size())];
        if (k % 10 == 1)
            a = p.times[rng.bounded(p.times.size())];
        const QString w = mismatch(s, p, a, b);
        QVERIFY2(w.isEmpty(), qPrintable(QString("window %1..%2: %3").arg(a).arg(b).arg(w)));
    }
    QVERIFY(mismatch(s, p, hi + 1, hi + 1000).isEmpty());
    QVERIFY(mismatch(s, p, 10, 5).isEmpty()); // an inverted window holds nothing
}

void Tst_Chart_Series::valuesOffTheGridAndExtremes() {
    Plain p;
    // Values that are easily confused or lost: 0.1 and double(0.1f) differ in their bits, -0.0
    // differs from 0.0 only in its sign, and 5e-324 is the smallest positive double.
    const double values[] = {4.05,       -0.0,   0.1,         double(0.1f),
                             1e300,      -1e300, 123456789.1, -2.5,
                             1.0 / 3,    2.0,    5e-324,      double(float(-1000000) / 10.0f),
                             4 + 6 * 0.1};
    qint64 t = -5;
    // t grows before it is stored, so the times run 32, 69, 106 and so on up to 476.
    for (double v : values)
        p.append(t += 37, v);
    // The step from the greatest to the smallest qint64 does not fit into a qint64, yet both times
    // must come back exactly.
    p.append(std::numeric_limits<qint64>::max(), 1);
    p.append(std::numeric_limits<qint64>::min(), 2);
    p.append(0, qQNaN());
    Chart_Series s;
    for (int i = 0; i < p.times.size(); ++i)
        s.append(p.times[i], p.values[i]);
    const QString whole =
        mismatch(s, p, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    QVERIFY2(whole.isEmpty(), qPrintable(whole));
    // Holds the points at 32, 69, 106, 143 and 180, and the NaN at time 0 that was appended last.
    QVERIFY(mismatch(s, p, 0, 200).isEmpty());
}

void Tst_Chart_Series::emptyAndOnePoint() {
    Chart_Series s;
    QVERIFY(s.isEmpty());
    QCOMPARE(s.size(), 0);
    QVERIFY(s.times().isEmpty());
    int calls = 0;
    s.forEachIn(0, std::numeric_limits<qint64>::max(), [&](qint64, double) { ++calls; });
    QCOMPARE(calls, 0);

    s.append(1700000000, double(-18.5f));
    QCOMPARE(s.size(), 1);
    QCOMPARE(s.times(), QVector<double>{1700000000.0});
    QCOMPARE(s.values(), QVector<double>{double(-18.5f)});
    QVector<double> t, v;
    // Start and end are the same second, so the point is found only if both ends are included.
    s.window(1700000000, 1700000000, t, v);
    QCOMPARE(t.size(), 1);
    // The size stays 1: the window finds nothing, and the point already in the vectors is kept.
    s.window(1700000001, 1800000000, t, v);
    QCOMPARE(t.size(), 1);

    s.clear();
    QVERIFY(s.isEmpty());
    QVERIFY(s.values().isEmpty());
}

void Tst_Chart_Series::appendAfterWindowQuery() {
    QRandomGenerator rng(42);
    // Three points short of a full block, so the repeated points appended below cross the
    // boundary.
    Plain p = generate(Jittered, Chart_Series::kBlockPoints - 3, rng);
    Chart_Series s;
    for (int i = 0; i < p.times.size(); ++i)
        s.append(p.times[i], p.values[i]);
    const qint64 from = p.times[100];
    // Queried before the further appends, so anything the query leaves behind in the series would
    // show in the later comparisons.
    QVERIFY(mismatch(s, p, from, p.times.last()).isEmpty());
    // Go on across the block boundary, with a run of repeated points and a step back.
    qint64 t = p.times.last();
    for (int i = 0; i < 10; ++i) {
        p.append(t += 30, p.values.last());
        s.append(t, p.values.last());
    }
    // Goes back 100 seconds, into the run of 30-second steps just appended.
    p.append(t -= 100, 7.5);
    s.append(t, 7.5);
    for (int i = 0; i < 3000; ++i) {
        p.append(t += 30, double(float(i % 11) / 10.0f));
        s.append(t, double(float(i % 11) / 10.0f));
        // Queries come between the appends, at i = 0, 500 and so on to 2500, each time up to the
        // newest point.
        if (i % 500 == 0) {
            const QString w = mismatch(s, p, from, t);
            QVERIFY2(w.isEmpty(), qPrintable(w));
        }
    }
    const QString whole =
        mismatch(s, p, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    QVERIFY2(whole.isEmpty(), qPrintable(whole));
    QVERIFY(mismatch(s, p, t - 5000, t - 1000).isEmpty());
}

void Tst_Chart_Series::copiesShareUntilAppend() {
    Chart_Series s;
    for (int i = 0; i < 5000; ++i)
        s.append(1000 + 30 * i, i % 3);
    Chart_Series copy = s;
    QCOMPARE(copy.storageId(), s.storageId());
    const void *before = s.storageId();
    s.append(1000 + 30 * 5000, 1);
    // The comparison of addresses is sound because copy still holds the old storage, so that
    // address cannot have been given out again.
    QVERIFY(s.storageId() != before); // the copy keeps its own view
    QCOMPARE(copy.size(), 5000);
    QCOMPARE(s.size(), 5001);
    const void *own = s.storageId();
    s.append(1000 + 30 * 5001, 1);
    QCOMPARE(s.storageId(), own); // no copy while it is the only holder
}

void Tst_Chart_Series::regularSeriesIsSmall() {
    // A year of 30 s samples slowly varying by tenths, and the doors of that year.
    Chart_Series temps, doors;
    QRandomGenerator rng(7);
    int tenths = 40;
    // 2880 samples of 30 seconds make a day, so the year has 1051200 points.
    for (int i = 0; i < 365 * 2880; ++i) {
        // One sample in four draws a step of -1, 0 or 1, so the value changes at about one sample
        // in six.
        if (rng.bounded(4) == 0)
            tenths += rng.bounded(3) - 1;
        temps.append(1514764800 + 30LL * i, double(float(tenths) / 10.0f));
        // A single 1 in every 600 samples, that is once in five hours, and zeros between.
        doors.append(1514764800 + 30LL * i, i % 600 == 0 ? 1 : 0);
    }
    // Under 1.1 bytes a point, where a plain time and value take 16.
    QVERIFY2(temps.bytesUsed() < qint64(temps.size()) * 11 / 10,
             qPrintable(QString::number(temps.bytesUsed())));
    // Under a tenth of a byte a point, 105120 bytes for the year, which only works if runs of
    // equal points cost next to nothing.
    QVERIFY2(doors.bytesUsed() < qint64(doors.size()) / 10, qPrintable(QString::number(doors.bytesUsed())));
}

// Runs without an application object, as nothing here needs an event loop or a screen.
QTEST_APPLESS_MAIN(Tst_Chart_Series)
#include "tst_chart_series.moc"
