// Reduction of a chart window's points to its pixel columns: spikes and both ends kept, small
// windows untouched, and the chart series of a device reduced on their way to the screen.
#include "base/Column_Reducer.h"
#include "base/Refrigerator_Record.h"
#include "base/Series_Reduction.h"
#include "gui/Chart_Window.h"

#include <QtTest>

namespace {
using Points = QVector<QPair<double, double>>;

Points zipped(const QVector<double> &t, const QVector<double> &v) {
    Points p;
    for (int i = 0; i < t.size(); ++i)
        p.append({t[i], v[i]});
    return p;
}

Points reduced(const Points &in, qint64 start, qint64 end, int columns) {
    QVector<double> t, v, outT, outV;
    for (const auto &p : in) {
        t.append(p.first);
        v.append(p.second);
    }
    Column_Reducer::Reduce(t, v, start, end, columns, outT, outV);
    return zipped(outT, outV);
}

// A point every second from `from` to `to` with value `value`.
Points flat(qint64 from, qint64 to, double value) {
    Points p;
    for (qint64 t = from; t <= to; ++t)
        p.append({double(t), value});
    return p;
}
} // namespace

Q_DECLARE_METATYPE(Points)

class TestColumnReducer : public QObject {
    Q_OBJECT
private slots:
    void reduces_data();
    void reduces();
    void everyColumnKeepsItsExtremes();
    void slidingWindowMatchesAFreshReduction();
    void replacedSeriesIsNotTakenForTheKeptOne();
    void deviceSeriesReducedForTheScreen();
};

void TestColumnReducer::reduces_data() {
    QTest::addColumn<Points>("in");
    QTest::addColumn<int>("columns");
    QTest::addColumn<Points>("out");
    // Windows of 0..99 s over 10 columns of 10 s each.
    Points spike = flat(0, 99, 4.0);
    spike[55].second = 12.5; // one reading of a warm spike in column 5
    spike[73].second = -3.0; // one low reading in column 7
    const Points spikeOut{{0, 4},  {10, 4}, {20, 4},  {30, 4}, {40, 4}, {50, 4}, {55, 12.5},
                          {60, 4}, {70, 4}, {73, -3}, {80, 4}, {90, 4}, {99, 4}};
    QTest::newRow("spikes kept, flat columns one point each, both ends") << spike << 10 << spikeOut;

    QTest::newRow("empty") << Points() << 10 << Points();
    QTest::newRow("one point") << Points{{42, 7.5}} << 10 << Points{{42, 7.5}};
    QTest::newRow("few points stay as they are")
        << Points{{1, 1}, {2, 2}, {3, 3}, {50, 4}} << 2 << Points{{1, 1}, {2, 2}, {3, 3}, {50, 4}};
    QTest::newRow("no columns: every point") << flat(0, 30, 1.0) << 0 << flat(0, 30, 1.0);

    // Thirty points in the first of two columns: first, lowest, highest, last in their order in time.
    Points one{{0, 5}, {1, 6}, {2, 9}, {3, 1}};
    for (int t = 4; t < 29; ++t)
        one.append({double(t), 5});
    one.append({29, 4});
    QTest::newRow("all in one column") << one << 2 << Points{{0, 5}, {2, 9}, {3, 1}, {29, 4}};

    // A door opened for two seconds in column 3, and open from 80 s to the end.
    Points door = flat(0, 99, 0);
    door[31].second = door[32].second = 1;
    for (int t = 80; t < 100; ++t)
        door[t].second = 1;
    Points doorOut;
    for (int c = 0; c < 10; ++c)
        doorOut.append({c * 10.0, c >= 8 ? 1.0 : 0.0});
    doorOut.insert(4, {31, 1});
    doorOut.append({99, 1});
    QTest::newRow("door steps") << door << 10 << doorOut;

    // Outside the window nothing counts, not even for the ends.
    Points wider = flat(-50, 149, 2.0);
    wider[10].second = 99; // at -40 s
    QTest::newRow("points outside the window ignored")
        << wider << 5 << Points{{0, 2}, {20, 2}, {40, 2}, {60, 2}, {80, 2}, {99, 2}};
}

void TestColumnReducer::reduces() {
    QFETCH(Points, in);
    QFETCH(int, columns);
    QFETCH(Points, out);
    const Points got = reduced(in, 0, 99, columns);
    QStringList text;
    for (const auto &p : got)
        text << QString("%1:%2").arg(p.first).arg(p.second);
    QVERIFY2(got == out, qPrintable(text.join(' ')));
}

// A noisy series: each column's lowest and highest value survive, at most two points per column
// plus the ends, and the times stay in order.
void TestColumnReducer::everyColumnKeepsItsExtremes() {
    Points in;
    quint32 seed = 12345;
    for (int t = 0; t < 100000; ++t) {
        seed = seed * 1664525u + 1013904223u;
        in.append({double(t), double(int(seed >> 20) % 400) / 10.0});
    }
    const int columns = 700;
    const Points out = reduced(in, 0, 99999, columns);
    QVERIFY(out.size() <= 2 * (columns + 1) + 2); // the columns need not start with the window
    QCOMPARE(out.first(), in.first());
    QCOMPARE(out.last(), in.last());
    for (int i = 1; i < out.size(); ++i)
        QVERIFY(out[i].first > out[i - 1].first);
    QHash<int, QPair<double, double>> want, got;
    auto widen = [](QHash<int, QPair<double, double>> &h, int c, double v) {
        auto it = h.find(c);
        if (it == h.end())
            h.insert(c, {v, v});
        else
            *it = {qMin(it->first, v), qMax(it->second, v)};
    };
    const qint64 seconds = Column_Reducer::Column_Seconds(0, 99999, columns);
    for (const auto &p : in)
        widen(want, int(Column_Reducer::Column_Index(qint64(p.first), seconds)), p.second);
    for (const auto &p : out)
        widen(got, int(Column_Reducer::Column_Index(qint64(p.first), seconds)), p.second);
    QCOMPARE(got, want);
}

// A series growing sweep by sweep (now and then two samples in the same second), the window
// following the clock and sometimes moved or zoomed: each refresh through the kept reduction is
// exactly the reduction of the whole window.
void TestColumnReducer::slidingWindowMatchesAFreshReduction() {
    Chart_Series s;
    QVector<double> allT, allV;
    quint32 seed = 777;
    auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(n));
    };
    qint64 t = 1700000000;
    auto add = [&] {
        t += next(10) == 0 ? 0 : (next(50) == 0 ? 3000 : 30); // duplicates and gaps
        const double v = next(200) == 0 ? 30.0 : 4.0 + next(9) / 10.0;
        s.append(t, v);
        allT.append(double(t));
        allV.append(v);
    };
    for (int i = 0; i < 20000; ++i)
        add();
    Series_Reduction kept;
    qint64 length = 200000, offset = 100;
    const int columns = 300;
    for (int round = 0; round < 400; ++round) {
        for (int k = next(4); k > 0; --k)
            add();
        if (round % 37 == 36)
            offset -= length / 4; // moved left
        if (round % 53 == 52)
            length = length * 3 / 2; // zoomed out
        if (round % 91 == 90)
            offset = 100; // back to the present
        const qint64 end = t + offset, start = end - length;
        QVector<double> gotT, gotV, wantT, wantV;
        kept.Window(s, start, end, columns, gotT, gotV);
        Column_Reducer::Reduce(allT, allV, start, end, columns, wantT, wantV);
        QVERIFY2(
            gotT == wantT && gotV == wantV,
            qPrintable(
                QString("round %1: %2 points, %3 expected").arg(round).arg(gotT.size()).arg(wantT.size())));
        QVERIFY(wantT.size() < 2 * (columns + 1) + 3);
    }
}

// A device's series reloaded from the database: same times, other values, maybe even the same
// address in memory. The kept columns of the old one must not be shown.
void TestColumnReducer::replacedSeriesIsNotTakenForTheKeptOne() {
    Series_Reduction kept;
    QVector<double> times, values;
    for (double value : {4.0, -18.0}) {
        Chart_Series s;
        for (int i = 0; i < 10000; ++i)
            s.append(1700000000 + 30 * i, i == 5000 ? value + 10 : value);
        times.clear();
        values.clear();
        kept.Window(s, 1700000000, 1700000000 + 30 * 10000, 100, times, values);
        QVERIFY(!values.isEmpty());
        QCOMPARE(*std::min_element(values.begin(), values.end()), value);
        QCOMPARE(*std::max_element(values.begin(), values.end()), value + 10);
    }
}

// A year of 30 s samples: the screen's points are a few per column and hold the spike, the
// export's are all of them, and a zoomed-in window is plotted at full resolution.
void TestColumnReducer::deviceSeriesReducedForTheScreen() {
    const qint64 t0 = 1700000000;
    Refrigerator_Record d;
    d.model = MODEL_COMBINED;
    const int n = 365 * 2880;
    for (int i = 0; i < n; ++i) {
        const qint64 t = t0 + qint64(i) * 30;
        d.chart_temp_a.append(t, i == 400000 ? 15.5 : 4.0 + (i % 7) / 10.0);
        d.chart_door_a.append(t, i % 5000 == 17 ? 1 : 0);
        d.chart_temp_b.append(t, -18.0);
        d.chart_door_b.append(t, 0);
    }
    const Chart_Window year{t0, t0 + qint64(n) * 30};
    const int columns = 1000;
    const Window_Points screen = Points_In_Window(d, year, columns);
    for (const QVector<double> *v : {&screen.temp_a, &screen.door_a, &screen.temp_b, &screen.door_b})
        QVERIFY2(v->size() <= 2 * (columns + 1) + 2, qPrintable(QString::number(v->size())));
    QVERIFY(screen.temp_a.contains(15.5));
    QCOMPARE(screen.door_a.count(1.0), n / 5000 + 1); // every opening, each a column of its own
    QCOMPARE(screen.time_temp_a.first(), double(t0));
    QCOMPARE(screen.time_temp_a.last(), double(t0 + qint64(n - 1) * 30));
    QVERIFY(screen.any);

    const Window_Points all = Points_In_Window(d, year);
    QCOMPARE(all.temp_a.size(), n);

    const Chart_Window hour{t0 + 400000 * 30 - 1800, t0 + 400000 * 30 + 1800};
    const Window_Points zoomed = Points_In_Window(d, hour, columns);
    QCOMPARE(zoomed.time_temp_a, Points_In_Window(d, hour).time_temp_a);
    QCOMPARE(zoomed.temp_a.size(), 121);
}

QTEST_APPLESS_MAIN(TestColumnReducer)
#include "tst_column_reducer.moc"
