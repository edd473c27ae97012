#include "gui/Graph_Feed.h"

#include <algorithm>
#include <qcustomplot.h>

Graph_Feed::Graph_Feed() = default;
Graph_Feed::~Graph_Feed() = default;

void Graph_Feed::Set(QCPGraph *graph, const QVector<double> &keys, const QVector<double> &values) {
    QVector<QCPGraphData> &buffer = buffers[graph];
    // The graph lets go of the buffer first, so that refilling it neither copies nor allocates.
    graph->data()->set(QVector<QCPGraphData>(), true);
    const int n = std::min(keys.size(), values.size());
    if (buffer.capacity() > 4 * n + 4096)
        buffer = QVector<QCPGraphData>(); // room left from a far wider window is given back
    buffer.resize(n);
    QCPGraphData *p = buffer.data();
    for (int i = 0; i < n; ++i) {
        p[i].key = keys[i];
        p[i].value = values[i];
    }
    graph->data()->set(buffer, true);
}
