// The alarm rules of a whole site per sweep: 200 devices (every model, both compartments where
// the model has two) with every rule set, each sweep through the rules and the book of open
// alarms as the reading handler takes them. Prints the median and the worst sweep.
#include "supervision/Alarm_Book.h"
#include "supervision/Alarm_Evaluation.h"
#include "supervision/Alarm_Rules_Gate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int devices = argc > 1 ? atoi(argv[1]) : 200;
    const int sweeps = argc > 2 ? atoi(argv[2]) : 2000;
    const QDateTime start(QDate(2026, 12, 21), QTime(8, 0, 0));

    QVector<Refrigerator_Record> records;
    QVector<Alarm_Rule> rules;
    for (int i = 0; i < devices; ++i) {
        Refrigerator_Record r;
        r.id = i + 1;
        r.model = i % 5;
        r.high_limit = 8;
        r.low_limit = 2;
        records.append(r);
        for (int c = 1; c <= 2; ++c) {
            Alarm_Rule rule;
            rule.device_id = r.id;
            rule.compartment = c;
            rule.on_delay_s = 120;
            rule.cumulative_s = 600;
            rule.cumulative_window_s = 3600;
            rule.deadband = 1;
            rule.door_grace_s = 90;
            rule.startup_grace_s = 60;
            rule.repeat_min = 15;
            rule.escalate_min = 60;
            rule.own_limits = true;
            rules.append(rule);
        }
    }
    Alarm_Rules_Gate gate;
    gate.Set_Rules(rules);
    gate.Start(start.toSecsSinceEpoch());
    Alarm_Book book;

    QVector<double> ms;
    Register_Set choice = Register_Set::A_Block;
    qint64 next_id = 1;
    int open_peak = 0;
    for (int s = 0; s < sweeps; ++s) {
        const qint64 now = start.toSecsSinceEpoch() + qint64(s) * 30;
        const QDateTime when = start.addSecs(qint64(s) * 30);
        // Temperatures that cross the limits now and then, doors that open.
        const float t = 5.0f + 6.0f * float((s / 7) % 3 - 1);
        Direct_Words w;
        w.set(1078, 1);
        w.set(2078, 1);
        w.set(999, quint16(qint16(t * 10)));
        w.set(1999, quint16(qint16(t * 10)));
        w.set(1007, 80);
        w.set(1008, 20);
        w.set(2007, 80);
        w.set(2008, 20);
        w.set(1023, t > 8 ? 1 : 0);
        w.set(1075, (s % 40) == 0 ? 1 : 0);
        Gateway_Values g;
        g.temperature = t;
        g.word_11 = t > 8 ? quint16(0x8005) : 0;
        Measurement_Record sample;
        sample.valid_a = sample.valid_b = true;
        sample.temp_a = sample.temp_b = t;

        QElapsedTimer timer;
        timer.start();
        for (Refrigerator_Record &r : records) {
            const Refrigerator_Record before = r;
            switch (r.model) {
            case MODEL_RTU:
                gate.Gateway(r, g, now);
                break;
            case MODEL_PROBE: {
                const auto d = gate.Probe(r, t * 10, now);
                r.high_latched = d.high;
                r.low_latched = d.low;
                break;
            }
            default: {
                const Direct_Words out = gate.Direct(r, w, choice, now);
                r.alarm_latch_1 = out.word(1023) == 1 ? 0x0008 : 0;
                break;
            }
            }
            book.Reading(before, r, sample, when);
        }
        book.Due(when, [&](qint32 id, int c) { return gate.Rule(id, c); });
        book.Take_Notices();
        book.Take_Stored();
        ms.append(timer.nsecsElapsed() / 1e6);
        // Outside the measure: the rows get their ids as the writer gives them, and the staff
        // acknowledge what has cleared, so the open alarms stay what a site really holds.
        QVector<qint64> cleared;
        for (Alarm_Book::Open_Alarm &a : book.Alarms()) {
            if (a.entry.id == 0)
                a.entry.id = next_id++;
            if (!a.entry.Active())
                cleared.append(a.entry.id);
        }
        for (qint64 id : cleared) {
            Alarm_Log_Entry acked;
            if (book.Acknowledged_Copy(id, "bench", "seen", when, &acked))
                book.Apply_Acknowledged(acked);
        }
        book.Take_Notices();
        open_peak = qMax(open_peak, book.Alarms().size());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("alarm rules, %d devices, %d sweeps: median %.3f ms, 99th %.3f ms, worst %.3f ms per sweep "
                "(target under 1 ms); at most %d open alarms\n",
                devices, sweeps, ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.last(), open_peak);
    return ms[ms.size() / 2] < 1.0 ? 0 : 1;
}
