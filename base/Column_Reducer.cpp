/*
 * Thins a series of points for a chart while they arrive. Add feeds two stores: a raw list while
 * the count is small, and a grid of per-column summaries. Finish writes out one of them, chosen by
 * the final count, and empties both for the next run. Reduce drives the same path for whole
 * vectors.
 */
#include "base/Column_Reducer.h"

#include <algorithm>

void Column_Reducer::Column::Add(qint64 time, double value) {
    const Point p{time, value};
    if (count++ == 0) {
        first = last = low = high = p;
        return;
    }
    // Points may come in any order. Among equal times, the strict test here keeps the one added
    // first, and >= below takes the one added last.
    if (time < first.time)
        first = p;
    if (time >= last.time)
        last = p;
    // The first of equal extremes is kept: a flat stretch shows where it began.
    if (value < low.value || (value == low.value && time < low.time))
        low = p;
    if (value > high.value || (value == high.value && time < high.time))
        high = p;
}

qint64 Column_Reducer::Column_Seconds(qint64 start, qint64 end, int columns) {
    if (columns <= 0 || end < start)
        return 1;
    const qint64 span = end - start + 1;
    // Rounds up so the columns cover the span: 100 s over 30 columns gives 129 / 30 = 4 s, where 3
    // s would cover just 90.
    return std::max<qint64>(1, (span + columns - 1) / columns);
}

qint64 Column_Reducer::Column_Index(qint64 time, qint64 seconds) {
    const qint64 q = time / seconds;
    // Division truncates towards zero, so times before the epoch step down one: -1 with 60 s
    // columns gives column -1, not 0.
    return time % seconds < 0 ? q - 1 : q;
}

void Column_Reducer::Emit(const Column *c, int n, QVector<double> &times, QVector<double> &values) {
    int from = 0, to = n - 1;
    while (from < n && c[from].count == 0)
        ++from;
    while (to >= from && c[to].count == 0)
        --to;
    for (int i = from; i <= to; ++i) {
        if (c[i].count == 0)
            continue;
        Point own[4];
        int k = 0;
        if (i == from)
            own[k++] = c[i].first;
        own[k++] = c[i].low;
        own[k++] = c[i].high;
        if (i == to)
            own[k++] = c[i].last;
        // Stable, so at equal times the window's first point stays in front and its last point
        // behind.
        std::stable_sort(own, own + k, [](const Point &a, const Point &b) { return a.time < b.time; });
        for (int j = 0; j < k; ++j) {
            // The same point may be the column's low, its high and the window's end at once.
            if (j > 0 && own[j].time == own[j - 1].time && own[j].value == own[j - 1].value)
                continue;
            times.append(double(own[j].time));
            values.append(own[j].value);
        }
    }
}

Column_Reducer::Column_Reducer(qint64 from, qint64 to, int n)
    : start(from), end(to), columns(std::max(n, 0)) {
    if (columns <= 0 || end < start)
        return;
    seconds = Column_Seconds(start, end, columns);
    firstIndex = Column_Index(start, seconds);
    // A start inside a column can need one extra: 55 to 154 in 10 s columns spans indices 5 to 15,
    // so 11.
    grid.resize(size_t(Column_Index(end, seconds) - firstIndex + 1));
}

void Column_Reducer::Add(qint64 time, double value) {
    if (time < start || time > end)
        return;
    ++count;
    // Past this limit the raw list is incomplete, but the grid has taken in the accepted points
    // from the first on, so Finish can switch to it.
    if (columns <= 0 || count <= 2 * qint64(columns))
        kept.push_back({time, value});
    if (columns > 0)
        grid[size_t(Column_Index(time, seconds) - firstIndex)].Add(time, value);
}

void Column_Reducer::Finish(QVector<double> &times, QVector<double> &values) {
    if (columns <= 0 || count <= 2 * qint64(columns)) {
        // Every point stays, in time order.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Point &a, const Point &b) { return a.time < b.time; });
        times.reserve(times.size() + int(kept.size()));
        values.reserve(values.size() + int(kept.size()));
        for (const Point &p : kept) {
            times.append(double(p.time));
            values.append(p.value);
        }
    } else {
        Emit(grid.data(), int(grid.size()), times, values);
    }
    kept.clear();
    std::fill(grid.begin(), grid.end(), Column());
    count = 0;
}

void Column_Reducer::Reduce(const QVector<double> &times, const QVector<double> &values, qint64 start,
                            qint64 end, int columns, QVector<double> &outTimes, QVector<double> &outValues) {
    Column_Reducer r(start, end, columns);
    const int n = std::min(times.size(), values.size());
    for (int i = 0; i < n; ++i)
        r.Add(qint64(times[i]), values[i]);
    r.Finish(outTimes, outValues);
}
