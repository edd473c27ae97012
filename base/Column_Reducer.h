#pragma once

#include <QVector>
#include <QtGlobal>

#include <vector>

// Reduces the points of a time window to what a chart of `columns` pixel columns can show: the
// lowest and the highest point of each column (in their order in time), and the window's first
// and last points, so that no spike and neither end of the line is lost. A window with no more
// than two points per column keeps every point. Columns are laid out from the epoch on, each
// Column_Seconds() long, so a window that slides with the clock keeps its columns. Points come
// in one at a time, so a window of a million points is never held whole.
class Column_Reducer {
public:
    struct Point {
        qint64 time;
        double value;
    };
    // The points of one column seen so far.
    struct Column {
        Point first{0, 0}, last{0, 0}, low{0, 0}, high{0, 0};
        qint64 count = 0;
        void Add(qint64 time, double value);
    };

    // Length of a column for the window [start, end] over `columns` columns (at least 1 s).
    static qint64 Column_Seconds(qint64 start, qint64 end, int columns);
    // The column holding `time`, counted from the epoch.
    static qint64 Column_Index(qint64 time, qint64 seconds);
    // Appends the reduced points of consecutive columns (empty ones are skipped): the first
    // column's first point, each column's low and high, the last column's last point.
    static void Emit(const Column *columns, int n, QVector<double> &times, QVector<double> &values);

    // Points outside [start, end] are ignored; columns <= 0 keeps every point.
    Column_Reducer(qint64 start, qint64 end, int columns);

    void Add(qint64 time, double value);
    // Appends the result to times and values and is then empty again.
    void Finish(QVector<double> &times, QVector<double> &values);

    // The same over whole vectors.
    static void Reduce(const QVector<double> &times, const QVector<double> &values, qint64 start, qint64 end,
                       int columns, QVector<double> &outTimes, QVector<double> &outValues);

private:
    const qint64 start;
    const qint64 end;
    const int columns;
    qint64 seconds = 1;
    qint64 firstIndex = 0;
    std::vector<Column> grid;
    std::vector<Point> kept; // every point while there are no more than two per column
    qint64 count = 0;
};
