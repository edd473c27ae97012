/*
 * Computes one compartment's report figures from its stored samples: counted time, mean, mean
 * kinetic temperature, extremes, excursions, gaps and chart points. Analyse puts the samples in
 * time order if the clock was set back within the period, then walks them once, giving each a
 * half-open interval [a, b) that feeds the sums, the open excursion and the chart columns alike.
 * Alarms are matched to the excursions last, when their start and end are final. Times are whole
 * seconds.
 */
#include "supervision/Excursion_Analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kKelvin = 273.15;

// Sums Σ w·exp(-ΔH/(R·T)) without underflow: every term is taken relative to the first one.
class Mkt_Sum {
public:
    void Add(double seconds, double celsius) {
        if (seconds <= 0)
            return;
        const double x =
            -(Excursion_Analysis::kActivationEnergy / Excursion_Analysis::kGasConstant) / (celsius + kKelvin);
        // The total is 0 only until the first accepted term, which becomes the reference and so
        // adds exp(0) = 1 per second.
        if (total == 0)
            reference = x;
        sum += seconds * std::exp(x - reference);
        total += seconds;
    }
    double Value() const {
        if (total <= 0)
            return std::numeric_limits<double>::quiet_NaN();
        // Undoes the shift by the reference. With a steady 5 °C, sum / total is 1, its logarithm
        // 0, and the reference -10000 / 278.15, so the result is 5 again.
        const double lnMean = std::log(sum / total) + reference;
        return (Excursion_Analysis::kActivationEnergy / Excursion_Analysis::kGasConstant) / -lnMean - kKelvin;
    }

private:
    double sum = 0, total = 0, reference = 0;
};

bool alarmCounts(const Excursion_Alarm &a) {
    // Offline and door alarms say nothing about the temperature.
    const QString kind = a.kind.toLower();
    // An alarm without a valid raising time cannot be placed against an excursion, so it is left
    // out as well.
    return a.raised_at.isValid() && !kind.contains(QLatin1String("offline")) &&
           !kind.contains(QLatin1String("door"));
}
} // namespace

double Excursion_Analysis::Mkt(const QVector<QPair<double, double>> &weighted) {
    Mkt_Sum s;
    for (const auto &p : weighted)
        s.Add(p.first, p.second);
    return s.Value();
}

void Excursion_Analysis::Analyse(const Input &in, Compartment_Figures &out) {
    out.period_start = in.from;
    out.period_end = in.to;
    // Counting stops at now for a period still running. For a period wholly in the future it stops
    // at its start, so no time is counted and nothing is expected.
    const qint64 end = std::max(in.from, std::min(in.to, in.now));
    out.counted_end = end;
    out.has_limits = in.has_limits;
    out.low_limit = in.low;
    out.high_limit = in.high;
    out.excursions.clear();
    out.gaps.clear();
    out.set_backs.clear();
    out.chart.clear();

    // A clock set back leaves rows older than the ones before them: said, then put in time order.
    for (int i = 1; i < in.samples.size(); ++i) {
        const Excursion_Sample &a = in.samples[i - 1], &b = in.samples[i];
        if (b.t < a.t && ((a.t >= in.from && a.t < in.to) || (b.t >= in.from && b.t < in.to)))
            out.set_backs.append({a.t, b.t});
    }
    // The input stays untouched. The stable sort keeps samples of equal time in their stored
    // order, which decides below which of them holds the value.
    QVector<Excursion_Sample> s = in.samples;
    if (!out.set_backs.isEmpty())
        std::stable_sort(s.begin(), s.end(),
                         [](const Excursion_Sample &a, const Excursion_Sample &b) { return a.t < b.t; });

    // The first sample that counts: the last one shortly before the period, else the first in it.
    int first = 0;
    while (first < s.size() && s[first].t < in.from - kMaxStep)
        ++first;
    // Moves on to the last sample before the period; the older ones have no time inside it.
    while (first + 1 < s.size() && s[first + 1].t < in.from)
        ++first;
    // Whether the record was already past a limit when the period began.
    int sideBefore = 0;
    // 1 is above the high limit, -1 below the low one, 0 within them or unknown. A value equal to
    // a limit is within it.
    if (first < s.size() && s[first].t < in.from && in.has_limits)
        sideBefore = s[first].value > in.high ? 1 : s[first].value < in.low ? -1 : 0;

    Mkt_Sum mkt;
    double weightedSum = 0;
    out.samples = 0;
    out.time_counted = out.time_above = out.time_below = 0;
    out.has_data = false;
    bool anyInPeriod = false;
    const int columns = std::max(1, in.chart_columns);
    const double columnWidth = end > in.from ? double(end - in.from) / columns : 1;
    QVector<Chart_Column> chart(columns);
    QVector<bool> used(columns, false);

    Excursion open;
    bool isOpen = false;
    // Files the open excursion, if there is one; atEnd marks one that still stood when the counted
    // time ran out.
    auto close = [&](bool atEnd) {
        if (!isOpen)
            return;
        open.ended_after = atEnd;
        out.excursions.append(open);
        isOpen = false;
    };

    qint64 previous = in.from; // the period's start counts as a sample for the gaps
    for (int k = first; k < s.size() && s[k].t < end; ++k) {
        const Excursion_Sample &x = s[k];
        // A sample carried in from before the period adds to the time and the means below, but not
        // to the sample count, the extremes or the gaps.
        if (x.t >= in.from) {
            ++out.samples;
            if (!anyInPeriod || x.value < out.minimum)
                out.minimum = x.value;
            if (!anyInPeriod || x.value > out.maximum)
                out.maximum = x.value;
            anyInPeriod = true;
            if (x.t - previous > kMaxStep)
                out.gaps.append({previous, x.t});
            previous = x.t;
        }
        const bool hasNext = k + 1 < s.size();
        const qint64 next = hasNext ? s[k + 1].t : std::numeric_limits<qint64>::max();
        // Samples at 1000 and 1300 are joined and the first counts 300 s. With the second at 1301
        // the first counts only 30 s, up to 1030.
        const bool joined = hasNext && next - x.t <= kMaxStep;
        const qint64 a = std::max(x.t, in.from);
        const qint64 b = std::min(joined ? next : x.t + kSampleStep, end);
        // Nothing remains for a carried sample whose time ends before the period, or for the
        // earlier of two samples with the same time.
        if (b <= a)
            continue;
        const qint64 w = b - a;
        out.time_counted += w;
        weightedSum += w * x.value;
        mkt.Add(double(w), x.value);
        const bool above = in.has_limits && x.value > in.high;
        const bool below = in.has_limits && x.value < in.low;
        if (above)
            out.time_above += w;
        if (below)
            out.time_below += w;
        // An excursion ends when the value is back within the limits, when it crosses to the other
        // side, or when this interval does not follow directly on the last one. A gap therefore
        // splits one long excursion in two.
        if (isOpen && (!(above || below) || open.high != above || open.end != a))
            close(false);
        if (above || below) {
            if (!isOpen) {
                open = Excursion();
                open.high = above;
                open.start = a;
                open.peak = x.value;
                // Only an excursion that starts exactly at the period's start, with the earlier
                // sample past the same limit, is known to have begun before it.
                open.began_before = a == in.from && sideBefore == (above ? 1 : -1);
                isOpen = true;
            }
            open.end = b;
            open.duration += w;
            open.peak = above ? std::max(open.peak, x.value) : std::min(open.peak, x.value);
        }
        // The chart: the value held over [a, b) in every column it touches.
        const int c0 = std::min(columns - 1, int((a - in.from) / columnWidth));
        // The end is exclusive, hence b - 1: with columns 30 s wide, [30, 60) touches column 1
        // only, where b itself would give column 2.
        const int c1 = std::min(columns - 1, int((b - 1 - in.from) / columnWidth));
        for (int c = c0; c <= c1; ++c) {
            if (!used[c]) {
                // The point's time is the middle of its column: column 1 of 30 s lies at 45 s
                // after the start.
                chart[c] = {in.from + qint64((c + 0.5) * columnWidth), x.value, x.value};
                used[c] = true;
            } else {
                chart[c].low = std::min(chart[c].low, x.value);
                chart[c].high = std::max(chart[c].high, x.value);
            }
        }
    }
    close(isOpen && open.end >= end);
    // The counted end closes the last gap. A period without samples gives one gap over its whole
    // length, if that is longer than kMaxStep.
    if (end - previous > kMaxStep)
        out.gaps.append({previous, end});
    for (int c = 0; c < columns; ++c)
        if (used[c])
            out.chart.append(chart[c]);

    // Without counted time the means are set to 0, so has_data is what tells them from a real 0
    // °C.
    out.has_data = out.time_counted > 0;
    out.mean = out.has_data ? weightedSum / out.time_counted : 0;
    out.mkt = out.has_data ? mkt.Value() : 0;
    if (!anyInPeriod)
        out.minimum = out.maximum = 0;
    // A day of 86400 s expects 2880 samples; 2736 stored ones give 0.95. More samples than
    // expected still give 1.
    out.expected = (end - in.from) / kSampleStep;
    out.completeness = out.expected > 0 ? std::min(1.0, double(out.samples) / out.expected) : 0;

    // From the alarm log: the first alarm that was active at some time of the excursion.
    for (Excursion &e : out.excursions) {
        for (const Excursion_Alarm &a : in.alarms) {
            if (!alarmCounts(a))
                continue;
            const qint64 raised = a.raised_at.toSecsSinceEpoch();
            const qint64 cleared =
                a.cleared_at.isValid() ? a.cleared_at.toSecsSinceEpoch() : std::numeric_limits<qint64>::max();
            // Touching the excursion at either end is enough, and an alarm not yet cleared reaches
            // without limit. The earliest raised one wins whatever the order of the list.
            if (raised <= e.end && cleared >= e.start &&
                (!e.alarm_raised || raised < e.alarm.raised_at.toSecsSinceEpoch())) {
                e.alarm_raised = true;
                e.alarm = a;
            }
        }
    }
}
