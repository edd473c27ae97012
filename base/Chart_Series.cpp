#include "base/Chart_Series.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
using Bytes = std::vector<std::uint8_t>;

std::atomic<quint64> storageSerials{0};

quint64 zig(qint64 v) {
    return (quint64(v) << 1) ^ quint64(v >> 63);
}

void putVarint(Bytes &out, quint64 v) {
    while (v >= 0x80) {
        out.push_back(std::uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(std::uint8_t(v));
}

// Tokens of a block.
constexpr std::uint8_t kGeneral = 0x80; // zigzag varint delta-of-delta, zigzag varint tenths difference
constexpr std::uint8_t kRaw = 0x81;     // zigzag varint delta-of-delta, the value's 8 bytes
constexpr std::uint8_t kRun = 0xC0;     // 0xC0 + k: k + 2 points with no change of step or value
// Below 0x80: one point with no change of step, the byte is the zigzag tenths difference.

// The value as whole tenths when it reads back bit for bit as the single-precision tenth it is
// (temperatures pass through single precision; door states are 0, 1, 2).
bool onGrid(double v, qint64 &tenths) {
    if (!std::isfinite(v) || std::fabs(v) > 1e12)
        return false;
    // Rounded by hand: this runs for every reading, and the check below catches any miss.
    const double scaled = v * 10.0;
    tenths = qint64(scaled + (scaled < 0 ? -0.5 : 0.5));
    const double back = double(float(tenths) / 10.0f);
    return std::memcmp(&back, &v, sizeof v) == 0;
}
} // namespace

void Chart_Series::append(qint64 time, double value) {
    if (!d) {
        d = std::make_shared<Data>();
        d->serial = ++storageSerials;
    } else if (d.use_count() > 1) {
        d = std::make_shared<Data>(*d);
        d->serial = ++storageSerials;
    }
    Data &s = *d;
    if (s.openCount == kBlockPoints)
        seal();
    if (s.openCount == 0)
        s.spans.push_back({time, time});

    const qint64 delta = qint64(quint64(time) - quint64(s.prevTime));
    const qint64 dod = qint64(quint64(delta) - quint64(s.prevDelta));
    qint64 tenths = 0;
    const bool grid = onGrid(value, tenths);
    const qint64 change = grid ? tenths - s.prevTenths : 0;
    Bytes &out = s.open;
    if (grid && dod == 0 && change == 0 && s.runToken >= 0 && out[size_t(s.runToken)] != 0xFF) {
        std::uint8_t &t = out[size_t(s.runToken)];
        t = t == 0 ? kRun : std::uint8_t(t + 1);
    } else if (grid && dod == 0 && change >= -64 && change <= 63) {
        // A run repeats the point before it, so only a point equal to the one before (not merely
        // to the last one on the grid, with an off-grid value between) may grow into one.
        const bool repeat =
            change == 0 && s.openCount > 0 && std::memcmp(&s.lastValue, &value, sizeof value) == 0;
        s.runToken = repeat ? int(out.size()) : -1;
        out.push_back(std::uint8_t(zig(change)));
    } else {
        s.runToken = -1;
        out.push_back(grid ? kGeneral : kRaw);
        putVarint(out, zig(dod));
        if (grid) {
            putVarint(out, zig(change));
        } else {
            const auto *p = reinterpret_cast<const std::uint8_t *>(&value);
            out.insert(out.end(), p, p + sizeof value);
        }
    }
    // The step before a block's first point counts as none.
    s.prevDelta = s.openCount == 0 ? 0 : delta;
    s.prevTime = time;
    if (grid)
        s.prevTenths = tenths;
    Block_Span &span = s.spans.back();
    span.min_time = std::min(span.min_time, time);
    span.max_time = std::max(span.max_time, time);
    if (s.count > 0 && time < s.lastTime)
        s.ordered = false;
    s.lastTime = time;
    s.lastValue = value;
    ++s.openCount;
    ++s.count;
}

void Chart_Series::seal() {
    Data &s = *d;
    s.open.shrink_to_fit();
    s.sealed.push_back(std::make_shared<const Bytes>(std::move(s.open)));
    s.open = Bytes();
    s.open.reserve(1024);
    s.openCount = 0;
    s.prevTime = s.prevDelta = s.prevTenths = 0;
    s.runToken = -1;
}

void Chart_Series::clear() {
    d.reset();
}

const std::vector<std::uint8_t> &Chart_Series::blockBytes(int b) const {
    return size_t(b) < d->sealed.size() ? *d->sealed[size_t(b)] : d->open;
}

int Chart_Series::firstBlockFor(qint64 start) const {
    // In an ordered series the blocks' last times rise: the first block that reaches start.
    const auto it = std::lower_bound(d->spans.begin(), d->spans.end(), start,
                                     [](const Block_Span &s, qint64 t) { return s.max_time < t; });
    return int(it - d->spans.begin());
}

int Chart_Series::pointsBound(qint64 start, qint64 end) const {
    if (!d || start > end)
        return 0;
    const int blocks = int(d->spans.size());
    int n = 0;
    for (int b = d->ordered ? firstBlockFor(start) : 0; b < blocks; ++b) {
        const Block_Span &s = d->spans[size_t(b)];
        if (d->ordered && s.min_time > end)
            break;
        if (s.max_time >= start && s.min_time <= end)
            n += b == blocks - 1 ? d->openCount : kBlockPoints;
    }
    return n;
}

void Chart_Series::window(qint64 start, qint64 end, QVector<double> &times, QVector<double> &values) const {
    // Written through plain pointers into room made beforehand: a window can hold a million points.
    const int hadTimes = times.size(), hadValues = values.size();
    const int bound = pointsBound(start, end);
    times.resize(hadTimes + bound);
    values.resize(hadValues + bound);
    double *const t0 = times.data() + hadTimes;
    double *t = t0;
    double *v = values.data() + hadValues;
    forEachIn(start, end, [&](qint64 time, double value) {
        *t++ = double(time);
        *v++ = value;
    });
    const int n = int(t - t0);
    times.resize(hadTimes + n);
    values.resize(hadValues + n);
}

QVector<double> Chart_Series::times() const {
    QVector<double> out;
    out.reserve(size());
    forEach([&](qint64 t, double) { out.append(double(t)); });
    return out;
}

QVector<double> Chart_Series::values() const {
    QVector<double> out;
    out.reserve(size());
    forEach([&](qint64, double v) { out.append(v); });
    return out;
}

qint64 Chart_Series::bytesUsed() const {
    if (!d)
        return 0;
    qint64 n = qint64(sizeof(Data)) + qint64(d->spans.capacity() * sizeof(Block_Span)) +
               qint64(d->open.capacity()) + qint64(d->sealed.capacity() * sizeof(d->sealed[0]));
    for (const auto &b : d->sealed)
        n += qint64(b->capacity()) + 32; // the block and its shared control block
    return n;
}
