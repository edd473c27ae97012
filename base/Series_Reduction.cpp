#include "base/Series_Reduction.h"

#include <algorithm>

using Column = Column_Reducer::Column;

void Series_Reduction::Rebuild(const Chart_Series &s, qint64 w, qint64 from) {
    serial = s.storageSerial();
    seenSize = s.size();
    seconds = w;
    low = from;
    cols.clear();
    foldedMax = from * w - 1;
    foldedAtMax = 0;
}

void Series_Reduction::Fold(const Chart_Series &s, qint64 from, qint64 to, qint64 skip) {
    const qint64 first = low * seconds;
    s.forEachIn(from, to, [&](qint64 t, double v) {
        if (t == from && skip > 0) {
            --skip;
            return;
        }
        if (t < first)
            return;
        cols[size_t(Column_Reducer::Column_Index(t, seconds) - low)].Add(t, v);
        if (t > foldedMax) {
            foldedMax = t;
            foldedAtMax = 1;
        } else if (t == foldedMax) {
            ++foldedAtMax;
        }
    });
}

void Series_Reduction::Window(const Chart_Series &s, qint64 start, qint64 end, int columns,
                              QVector<double> &times, QVector<double> &values) {
    if (columns <= 0 || end < start || s.pointsBound(start, end) <= 2 * columns) {
        s.window(start, end, times, values);
        return;
    }
    const qint64 w = Column_Reducer::Column_Seconds(start, end, columns);
    const qint64 firstIndex = Column_Reducer::Column_Index(start, w);
    const qint64 lastIndex = Column_Reducer::Column_Index(end, w);
    // Columns wholly inside the window are kept; a window of two columns, or a series whose times
    // went backwards, is reduced afresh.
    const qint64 a = firstIndex + 1, b = lastIndex - 1;
    if (b < a || !s.isOrdered()) {
        Column_Reducer r(start, end, columns);
        s.forEachIn(start, end, [&r](qint64 t, double v) { r.Add(t, v); });
        r.Finish(times, values);
        return;
    }

    const qint64 high = low + qint64(cols.size()) - 1;
    if (serial != s.storageSerial() || seconds != w || s.size() < seenSize || a < low || a > high)
        Rebuild(s, w, a);
    // Points appended since the last refresh that fall into kept columns.
    if (s.size() > seenSize && !cols.empty())
        Fold(s, foldedMax, Range_End(), foldedAtMax);
    seenSize = s.size();
    // Columns the window no longer holds go, those it newly holds come in.
    if (a > low) {
        cols.erase(cols.begin(), cols.begin() + std::min<qint64>(a - low, qint64(cols.size())));
        low = a;
    }
    if (b > low + qint64(cols.size()) - 1) {
        const qint64 from = Range_End() + 1;
        cols.resize(size_t(b - low + 1));
        Fold(s, from, Range_End(), 0);
    }

    // The edge columns hold only the window's part; the rest are the kept ones.
    scratch.assign(size_t(b - a + 3), Column());
    s.forEachIn(start, a * w - 1, [this](qint64 t, double v) { scratch.front().Add(t, v); });
    std::copy(cols.begin(), cols.begin() + (b - a + 1), scratch.begin() + 1);
    s.forEachIn((b + 1) * w, end, [this](qint64 t, double v) { scratch.back().Add(t, v); });
    qint64 total = 0;
    for (const Column &c : scratch)
        total += c.count;
    if (total <= 2 * qint64(columns))
        s.window(start, end, times, values);
    else
        Column_Reducer::Emit(scratch.data(), int(scratch.size()), times, values);
}
