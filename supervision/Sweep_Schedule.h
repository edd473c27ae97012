#pragma once

#include "supervision/Worker_Pool.h"

#include <QString>
#include <QVector>

// One worker of a parallel sweep. Workers with the same `lane` (the units behind one gateway)
// run strictly one after another; an empty lane is a lane of its own.
struct Sweep_Item {
    Worker_Kind kind = Worker_Kind::Direct;
    int index = 0; // kind index
    QString lane;

    bool operator==(const Sweep_Item &o) const { return kind == o.kind && index == o.index; }
};

// The order of a parallel sweep: at most `limit` workers out at once, one per lane. The longest
// lanes (the gateways with most units) are served first, since their units cannot overlap; the
// rest follow in the order given. Plain bookkeeping: the cycle says what has reported.
class Sweep_Schedule {
public:
    void Begin(const QVector<Sweep_Item> &items, int limit);
    void Clear();
    bool Active() const { return active; }

    // The items that may start now (at `nowMs`), marked as started.
    QVector<Sweep_Item> Take_Startable(qint64 nowMs);
    // Started and not reported yet.
    QVector<Sweep_Item> Running() const;
    // Started before `nowMs - maxMs` and not reported.
    QVector<Sweep_Item> Overdue(qint64 nowMs, qint64 maxMs) const;
    void Mark_Reported(const Sweep_Item &item);
    int Open() const { return open; }
    // Every item started and reported.
    bool Finished() const;

private:
    struct Lane {
        QVector<Sweep_Item> items;
        int next = 0;      // the first not started
        bool busy = false; // items[next - 1] is out
        qint64 started_at = 0;
    };
    QVector<Lane> lanes;
    int limit = 1;
    int open = 0;
    bool active = false;
};
