#pragma once

#include "base/Chart_Series.h"
#include "base/Column_Reducer.h"

#include <QVector>

#include <vector>

// The reduced points of one chart series, kept between refreshes: the columns that lie wholly
// inside the window are remembered, so a window that slides with the clock decodes only its two
// edge columns and the points appended since, not its million points again. The result is
// exactly Column_Reducer's for the same window (every point when the window holds no more than
// two per column).
class Series_Reduction {
public:
    // Appends the reduced points of [start, end] over `columns` columns to times and values.
    void Window(const Chart_Series &s, qint64 start, qint64 end, int columns, QVector<double> &times,
                QVector<double> &values);

private:
    void Rebuild(const Chart_Series &s, qint64 seconds, qint64 from);
    // Folds the points of [from, to] that lie in the kept columns; the first `skip` of them at
    // time `from` are already in.
    void Fold(const Chart_Series &s, qint64 from, qint64 to, qint64 skip);
    qint64 Range_End() const { return (low + qint64(cols.size())) * seconds - 1; }

    quint64 serial = 0;
    int seenSize = 0;
    qint64 seconds = 0;
    qint64 low = 0; // column index of cols[0]
    std::vector<Column_Reducer::Column> cols;
    // Every point of the kept columns' time range is in, up to the latest time folded.
    qint64 foldedMax = 0;
    qint64 foldedAtMax = 0; // points at that time folded in
    std::vector<Column_Reducer::Column> scratch;
};
