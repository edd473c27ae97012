#pragma once

#include <QVector>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// An append-only time series of (whole seconds since the epoch, value), held compactly: points
// are kept in blocks of a fixed number of points, each block a byte string of tokens (time as
// delta-of-delta, value as difference of tenths, both zigzag varints; a run token for repeated
// regular points; a raw double for a value off the tenths grid). A small index of each block's
// time span finds a window by binary search. Decoding gives back exactly what was appended.
//
// Copies share the storage until one of them appends; even then full blocks stay shared.
class Chart_Series {
public:
    static constexpr int kBlockPoints = 2048;

    void append(qint64 time, double value);
    void clear();

    int size() const { return d ? d->count : 0; }
    bool isEmpty() const { return size() == 0; }
    // Time and value of the last point appended; 0 when empty.
    qint64 lastTime() const { return d ? d->lastTime : 0; }
    double lastValue() const { return d ? d->lastValue : 0; }

    // Calls f(time, value) for every point with start <= time <= end, in stored order.
    template <typename F> void forEachIn(qint64 start, qint64 end, F &&f) const;
    // Calls f(time, value) for every point, in stored order.
    template <typename F> void forEach(F &&f) const;

    // At least the number of points with start <= time <= end (those of the blocks that reach
    // into the window), to reserve room before a window is taken.
    int pointsBound(qint64 start, qint64 end) const;
    // Appends the points of [start, end] to times and values.
    void window(qint64 start, qint64 end, QVector<double> &times, QVector<double> &values) const;
    // Every point, in order (tests, exports of the whole series).
    QVector<double> times() const;
    QVector<double> values() const;

    // Bytes held for the points (blocks and index), for the memory benchmark.
    qint64 bytesUsed() const;
    // Identity of the storage: unchanged by an append that did not have to copy.
    const void *storageId() const { return d.get(); }
    // Number of this storage, never given to another (an address may be): what a cache of the
    // series checks before it trusts its copy. 0 for an empty series.
    quint64 storageSerial() const { return d ? d->serial : 0; }
    // Times never went backwards.
    bool isOrdered() const { return !d || d->ordered; }

private:
    struct Block_Span {
        qint64 min_time;
        qint64 max_time;
    };
    struct Decoder;
    // Full blocks are immutable and shared; the whole state is shared between copies until one
    // of them appends.
    struct Data {
        std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> sealed;
        std::vector<std::uint8_t> open;
        std::vector<Block_Span> spans; // one per block, the open one last
        int count = 0;
        int openCount = 0;
        bool ordered = true; // times never went backwards
        qint64 lastTime = 0;
        double lastValue = 0;
        // Encoder state of the open block (each block starts afresh).
        qint64 prevTime = 0;
        qint64 prevDelta = 0;
        qint64 prevTenths = 0;
        int runToken = -1; // position in `open` of a token that can grow into a longer run
        quint64 serial = 0;
    };
    template <bool Check, typename F>
    static bool decodeBlock(const std::vector<std::uint8_t> &bytes, qint64 start, qint64 end, bool ordered,
                            F &f);
    const std::vector<std::uint8_t> &blockBytes(int b) const;
    int firstBlockFor(qint64 start) const;
    void seal();

    std::shared_ptr<Data> d;
};

// Decoding state of one block (each block starts afresh).
struct Chart_Series::Decoder {
    qint64 time = 0;
    qint64 delta = 0;
    qint64 tenths = 0;
    bool first = true;

    static quint64 varint(const std::uint8_t *&p) {
        quint64 v = 0;
        int shift = 0;
        for (;;) {
            const std::uint8_t b = *p++;
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
            shift += 7;
        }
    }
    static qint64 unzig(quint64 v) { return qint64(v >> 1) ^ -qint64(v & 1); }
    static double gridValue(qint64 tenths) { return double(float(tenths) / 10.0f); }
    // A point with no change of step.
    void same() { time = qint64(quint64(time) + quint64(delta)); }
    void step(qint64 dod) {
        delta = qint64(quint64(delta) + quint64(dod));
        time = qint64(quint64(time) + quint64(delta));
        // The step before a block's first point counts as none.
        if (first) {
            delta = 0;
            first = false;
        }
    }
};

// With Check false the whole block lies in the window and every point is passed on. With Check
// true only the points in [start, end]; false once an ordered series has passed the window's end.
template <bool Check, typename F>
bool Chart_Series::decodeBlock(const std::vector<std::uint8_t> &bytes, qint64 start, qint64 end, bool ordered,
                               F &f) {
    Decoder d;
    const std::uint8_t *p = bytes.data();
    const std::uint8_t *const stop = p + bytes.size();
    double value = 0;
    auto pass = [&]() -> bool {
        if (!Check) {
            f(d.time, value);
            return true;
        }
        if (d.time >= start && d.time <= end)
            f(d.time, value);
        // In an ordered series nothing after a point past the window can fall into it.
        return !(ordered && d.time > end);
    };
    while (p < stop) {
        const std::uint8_t token = *p++;
        if (token < 0x80) {
            // Only a first point at time 0 can be a short token, and its step is none anyway.
            d.same();
            d.first = false;
            d.tenths += Decoder::unzig(token);
            value = Decoder::gridValue(d.tenths);
            if (!pass())
                return false;
        } else if (token >= 0xC0) {
            for (int n = token - 0xC0 + 2; n > 0; --n) {
                d.same();
                if (!pass())
                    return false;
            }
        } else if (token == 0x80) {
            d.step(Decoder::unzig(Decoder::varint(p)));
            d.tenths = qint64(quint64(d.tenths) + quint64(Decoder::unzig(Decoder::varint(p))));
            value = Decoder::gridValue(d.tenths);
            if (!pass())
                return false;
        } else { // 0x81: raw value
            d.step(Decoder::unzig(Decoder::varint(p)));
            std::memcpy(&value, p, sizeof value);
            p += sizeof value;
            if (!pass())
                return false;
        }
    }
    return true;
}

template <typename F> void Chart_Series::forEachIn(qint64 start, qint64 end, F &&f) const {
    if (!d || start > end)
        return;
    const int blocks = int(d->spans.size());
    for (int b = d->ordered ? firstBlockFor(start) : 0; b < blocks; ++b) {
        const Block_Span &s = d->spans[size_t(b)];
        if (s.max_time < start || s.min_time > end)
            continue;
        if (s.min_time >= start && s.max_time <= end)
            decodeBlock<false>(blockBytes(b), start, end, d->ordered, f);
        else if (!decodeBlock<true>(blockBytes(b), start, end, d->ordered, f))
            return;
    }
}

template <typename F> void Chart_Series::forEach(F &&f) const {
    const int blocks = d ? int(d->spans.size()) : 0;
    for (int b = 0; b < blocks; ++b)
        decodeBlock<false>(blockBytes(b), 0, 0, false, f);
}
