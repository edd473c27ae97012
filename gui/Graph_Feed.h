#pragma once

#include <QHash>
#include <QVector>

class QCPGraph;
class QCPGraphData;

// Hands the points of a chart window to graphs without fresh memory at each refresh: every graph
// gets a buffer of its own that it shares until the next refresh, which refills the buffer in
// place. At the widest window a graph holds about a million points, and allocating and touching
// that much anew at every sweep costs more than the drawing.
class Graph_Feed {
public:
    Graph_Feed();
    ~Graph_Feed();
    Graph_Feed(const Graph_Feed &) = delete;
    Graph_Feed &operator=(const Graph_Feed &) = delete;

    // The graph's data become (keys[i], values[i]); the keys must be sorted, as for setData.
    void Set(QCPGraph *graph, const QVector<double> &keys, const QVector<double> &values);

private:
    QHash<const QCPGraph *, QVector<QCPGraphData>> buffers;
};
