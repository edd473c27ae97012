/*
 * Decides which sweep items may run now: items with the same lane name run one after another,
 * different lanes side by side up to a limit. Begin builds the lanes, Take_Startable hands out at
 * most one item of each free lane, and Mark_Reported frees the lane for its next one until
 * Finished. The running item of a busy lane is the one at next - 1.
 */
#include "supervision/Sweep_Schedule.h"

#include <QHash>
#include <algorithm>

void Sweep_Schedule::Begin(const QVector<Sweep_Item> &items, int maxOpen) {
    lanes.clear();
    QHash<QString, int> byName;
    for (const Sweep_Item &item : items) {
        if (item.lane.isEmpty()) {
            // An item without a lane name gets a lane of its own and waits for no other item.
            lanes.append(Lane{{item}});
            continue;
        }
        auto found = byName.constFind(item.lane);
        if (found == byName.constEnd()) {
            byName.insert(item.lane, lanes.size());
            lanes.append(Lane{{item}});
        } else {
            lanes[*found].items.append(item);
        }
    }
    // Longest lanes first, as their items cannot overlap; equal ones keep their order. Lanes of 1,
    // 3 and 1 items with a limit of 2 start the lane of 3 and the first single. The positions in
    // byName no longer hold after this.
    std::stable_sort(lanes.begin(), lanes.end(),
                     [](const Lane &a, const Lane &b) { return a.items.size() > b.items.size(); });
    // At least one, so that a limit of zero cannot stall the sweep.
    limit = std::max(1, maxOpen);
    open = 0;
    active = true;
}

void Sweep_Schedule::Clear() {
    lanes.clear();
    open = 0;
    active = false;
}

QVector<Sweep_Item> Sweep_Schedule::Take_Startable(qint64 nowMs) {
    QVector<Sweep_Item> start;
    for (Lane &lane : lanes) {
        if (open >= limit)
            break;
        if (lane.busy || lane.next >= lane.items.size())
            continue;
        start.append(lane.items[lane.next]);
        ++lane.next;
        lane.busy = true;
        lane.started_at = nowMs;
        ++open;
    }
    return start;
}

QVector<Sweep_Item> Sweep_Schedule::Running() const {
    QVector<Sweep_Item> out;
    for (const Lane &lane : lanes) {
        if (lane.busy)
            out.append(lane.items[lane.next - 1]);
    }
    return out;
}

QVector<Sweep_Item> Sweep_Schedule::Overdue(qint64 nowMs, qint64 maxMs) const {
    QVector<Sweep_Item> out;
    for (const Lane &lane : lanes) {
        // An overdue item keeps its lane and its place under the limit until Mark_Reported is
        // called for it.
        if (lane.busy && nowMs - lane.started_at > maxMs)
            out.append(lane.items[lane.next - 1]);
    }
    return out;
}

void Sweep_Schedule::Mark_Reported(const Sweep_Item &item) {
    for (Lane &lane : lanes) {
        if (lane.busy && lane.items[lane.next - 1] == item) {
            lane.busy = false;
            --open;
            return;
        }
    }
}

bool Sweep_Schedule::Finished() const {
    for (const Lane &lane : lanes) {
        if (lane.busy || lane.next < lane.items.size())
            return false;
    }
    return true;
}
