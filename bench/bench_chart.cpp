// Device screen refresh over nine years of chart series, against handing the same points to the
// same chart as ready plain vectors and replotting: with the default 6-hour window and with the
// widest window the zoom allows; the cost of appending one reading to a long series; and a
// COMBINED device's 24 months shown whole, sweep after sweep, with the resident memory it costs.
#include "acquisition/Worker_RTU.h"
#include "base/Clock.h"
#include "bench/Resident_Memory.h"
#include "gui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QThread>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <qcustomplot.h>
#include <unistd.h>

namespace {
// Nine years of one sample every 30 s (POINTS overrides).
const int kPoints = qEnvironmentVariableIntValue("POINTS") > 0 ? qEnvironmentVariableIntValue("POINTS")
                                                               : 9467280;
constexpr int kStep = 30; // one sample per sweep
const int kRuns = qEnvironmentVariableIntValue("RUNS") > 0 ? qEnvironmentVariableIntValue("RUNS") : 21;

double median(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QDateTime now = QDateTime::currentDateTime();
    Clock::Set_Test_Time(now, 0.0);

    MainWindow w;
    w.Costruisci_Interfaccia();
    w.Supervision().Data().cycle_time = now;
    w.Supervision().Data().rooms.append(Room_Entry{1, "Bench", 3});
    w.TREE->addTopLevelItem(new QTreeWidgetItem(QStringList{"Bench"}));

    Refrigerator_Record d;
    d.name = "Bench fridge";
    d.ip_address = "127.0.0.1";
    d.room_id = 1;
    d.model = MODEL_STANDARD;
    d.status = d.status_a = STATE_NORMAL;
    d.alarm_high_a = 8;
    d.alarm_low_a = 2;
    // The same points also as plain vectors, for the bare work.
    QVector<double> plainTimes, plainValues, plainDoor;
    plainTimes.reserve(kPoints);
    plainValues.reserve(kPoints);
    plainDoor.reserve(kPoints);
    const qint64 last = now.toSecsSinceEpoch();
    for (int i = 0; i < kPoints; ++i) {
        const qint64 t = last - qint64(kPoints - 1 - i) * kStep;
        const double v = double(float(40 + (i % 97) / 5) / 10.0f);
        d.chart_temp_a.append(t, v);
        d.chart_door_a.append(t, i % 40 == 0 ? 1 : 0);
        plainTimes.append(double(t));
        plainValues.append(v);
        plainDoor.append(i % 40 == 0 ? 1 : 0);
    }
    for (int i = 0; i < 200; ++i)
        d.event_log << QString("event %1").arg(i);
    w.Supervision().Data().registry.append(d, 0);
    w.Supervision().Data().registry[0] = d;
    w.Indice_Frigo_Selezionato = 0;
    w.resize(1300, 680);
    w.show();
    w.Mostra_Schermata_Frigo();
    app.processEvents();

    // The refresh as the cycle runs it.
    QVector<double> refresh;
    QElapsedTimer t;
    for (int r = 0; r < kRuns; ++r) {
        w.Bool_Refresh_Ciclo = true;
        t.start();
        w.Aggiorna_dati_Schermata_Frigo_Attuale();
        refresh.append(t.nsecsElapsed() / 1e6);
    }
    const int visible = w.Plot_Points.time_temp_a.size();

    // The bare work: the window's temperature and door points taken from sorted plain vectors
    // (binary search, then one pass), handed to the same chart's graphs, one replot.
    const double start = w.Inizio_Grafico.toSecsSinceEpoch(), end = w.Fine_Grafico.toSecsSinceEpoch();
    QVector<double> base;
    for (int r = 0; r < kRuns; ++r) {
        t.start();
        QVector<double> keys, values, door;
        for (int i = int(std::lower_bound(plainTimes.begin(), plainTimes.end(), start) - plainTimes.begin());
             i < plainTimes.size() && plainTimes[i] <= end; ++i) {
            keys.append(plainTimes[i]);
            values.append(plainValues[i]);
            door.append(plainDoor[i]);
        }
        w.Grafico_1->graph(0)->setData(keys, values, true);
        w.Grafico_1->graph(2)->setData(keys, door, true);
        w.Grafico_1->replot();
        base.append(t.nsecsElapsed() / 1e6);
    }

    // The bare work as the figure before this change was taken: the temperature points only, on a
    // chart of one graph.
    QCustomPlot bare;
    bare.resize(w.Grafico_1->size());
    bare.addGraph();
    bare.show();
    app.processEvents();
    QVector<double> oneGraph;
    for (int r = 0; r < kRuns; ++r) {
        t.start();
        QVector<double> keys, values;
        for (int i = int(std::lower_bound(plainTimes.begin(), plainTimes.end(), start) - plainTimes.begin());
             i < plainTimes.size() && plainTimes[i] <= end; ++i) {
            keys.append(plainTimes[i]);
            values.append(plainValues[i]);
        }
        bare.graph(0)->setData(keys, values, true);
        bare.xAxis->setRange(start, end);
        bare.yAxis->setRange(0, 10);
        bare.replot();
        oneGraph.append(t.nsecsElapsed() / 1e6);
    }
    const double mr = median(refresh), mb = median(base), mo = median(oneGraph);
    std::printf("series %d points, 6-hour window %d points, %d runs (medians)\n", kPoints, visible, kRuns);
    std::printf(
        "  refresh %.2f ms; bare pass + the same chart's replot %.2f ms: ratio %.2f (goal: at most 3) "
        "%s\n",
        mr, mb, mr / mb, mr <= 3 * mb ? "met" : "NOT MET");
    std::printf("  bare pass + replot of a one-graph chart %.2f ms: ratio %.2f\n", mo, mr / mo);

    // The widest window the zoom allows (about a year): the refresh against handing the same
    // points to the same chart as ready plain vectors (temperature and door, the graphs the
    // refresh fills) and replotting.
    w.Inizio_Grafico = now.addSecs(-31999999 + 1800);
    w.Fine_Grafico = now.addSecs(1800);
    const int kWideRuns = 7;
    QVector<double> wide; // the first is the refresh right after the zoom, the others as each sweep

    for (int r = 0; r < kWideRuns; ++r) {
        w.Bool_Refresh_Ciclo = false;
        t.start();
        w.Aggiorna_dati_Schermata_Frigo_Attuale();
        wide.append(t.nsecsElapsed() / 1e6);
    }
    const QVector<double> wideKeys = w.Plot_Points.time_temp_a, wideValues = w.Plot_Points.temp_a;
    const QVector<double> wideDoorKeys = w.Plot_Points.time_door_a, wideDoor = w.Plot_Points.door_a;
    QVector<double> wideBare, wideSet, wideReplot;
    for (int r = 0; r < kWideRuns; ++r) {
        t.start();
        w.Grafico_1->graph(0)->setData(wideKeys, wideValues, true);
        w.Grafico_1->graph(2)->setData(wideDoorKeys, wideDoor, true);
        const double set = t.nsecsElapsed() / 1e6;
        w.Grafico_1->replot();
        wideBare.append(t.nsecsElapsed() / 1e6);
        wideSet.append(set);
        wideReplot.append(wideBare.last() - set);
    }
    QVector<double> wideWindow;
    for (int r = 0; r < kWideRuns; ++r) {
        t.start();
        const Window_Points p =
            Points_In_Window(w.Supervision().Data().registry[0],
                             {w.Inizio_Grafico.toSecsSinceEpoch(), w.Fine_Grafico.toSecsSinceEpoch()});
        wideWindow.append(t.nsecsElapsed() / 1e6);
    }
    const double mw = median(wide), mwb = median(wideBare);
    std::printf("widest window, %d temperature and %d door points:\n", wideKeys.size(), wideDoorKeys.size());
    std::printf("  refresh %.2f ms; the same points as plain vectors to the same chart + replot %.2f ms "
                "(setData %.2f ms, replot %.2f ms)\n",
                mw, mwb, median(wideSet), median(wideReplot));
    std::printf("  the first refresh after the zoom %.2f ms; taking the window's points into fresh vectors "
                "alone %.2f ms\n",
                wide.first(), median(wideWindow));
    std::printf("  ratio %.2f (goal: at most 1.50) %s\n", mw / mwb, mw <= 1.5 * mwb ? "met" : "NOT MET");

    // Appending one reading to the long series against appending to a plain vector with room:
    // rounds of a million appends each, alternating, medians of seven.
    const int kAppends = 1000000;
    Chart_Series &series = w.Supervision().Data().registry[0].chart_temp_a;
    QVector<double> seriesNs, plainNs;
    qint64 at = now.toSecsSinceEpoch();
    for (int round = 0; round < 7; ++round) {
        QVector<double> plain;
        plain.reserve(kAppends);
        t.start();
        for (int i = 0; i < kAppends; ++i)
            plain.append(double(float(40 + (i % 7)) / 10.0f));
        plainNs.append(t.nsecsElapsed() / double(kAppends));
        t.start();
        for (int i = 0; i < kAppends; ++i)
            series.append(at += 30, double(float(40 + (i % 7)) / 10.0f));
        seriesNs.append(t.nsecsElapsed() / double(kAppends));
    }
    const double sNs = median(seriesNs), pNs = median(plainNs);
    std::printf("append to a series of %d to %d points: %.1f ns, to a QVector<double> with room: %.1f ns, "
                "ratio %.2f (goal: at most 5)\n",
                kPoints, series.size(), sNs, pNs, sNs / pNs);

    // A whole accepted reading as the gateway handler applies it: evaluation, record stored back,
    // the sample appended to the nine-year series.
    const int kReadings =
        qEnvironmentVariableIntValue("READINGS") > 0 ? qEnvironmentVariableIntValue("READINGS") : 1000;
    // A worker that is never started, in the pool as the cycle would hold it.
    auto *gateway = new Worker_RTU(0, "127.0.0.1", 0, 1);
    gateway->setpoint = 4;
    gateway->temperature = 4.5f;
    w.Supervision().Pool().rtu.workers.append(gateway);
    w.Supervision().Pool().rtu.threads.append(new QThread());
    ++w.Supervision().Pool().rtu.worker_count;
    QElapsedTimer reading;
    reading.start();
    for (int i = 0; i < kReadings; ++i)
        w.Ricezione_Dati_Thread_RTU(gateway);
    std::printf("an accepted reading through the gateway handler (series of %d points): %.1f us\n",
                w.Supervision().Data().registry[0].chart_temp_a.size(),
                reading.nsecsElapsed() / 1e3 / kReadings);

    // A COMBINED device with 24 months of a sample every 30 s in each of its four series, the
    // window set to all of them. Each sweep appends a reading to every series, moves the clock on
    // and refreshes (the window holds the present, so it follows). Beside it: the same plotted
    // points handed as ready vectors to the same charts and replotted (the floor), and the
    // refresh as it was without the reduction (every point of the window to the charts).
    const int kLongPoints = qEnvironmentVariableIntValue("LONG_POINTS") > 0
                                ? qEnvironmentVariableIntValue("LONG_POINTS")
                                : 730 * 2880;
    Refrigerator_Record c = d;
    c.name = "Bench combined";
    c.model = MODEL_COMBINED;
    c.status_b = STATE_NORMAL;
    c.alarm_high_b = -15;
    c.alarm_low_b = -25;
    c.chart_temp_a.clear();
    c.chart_door_a.clear();
    c.chart_temp_b.clear();
    c.chart_door_b.clear();
    qint64 longNow = now.toSecsSinceEpoch();
    for (int i = 0; i < kLongPoints; ++i) {
        const qint64 at = longNow - qint64(kLongPoints - 1 - i) * kStep;
        c.chart_temp_a.append(at, double(float(40 + (i % 97) / 5) / 10.0f));
        c.chart_door_a.append(at, i % 40 == 0 ? 1 : 0);
        c.chart_temp_b.append(at, double(float(-180 + (i % 89) / 5) / 10.0f));
        c.chart_door_b.append(at, i % 55 == 0 ? 1 : 0);
    }
    w.Supervision().Data().registry.append(c, 0);
    w.Supervision().Data().registry[1] = c;
    c = Refrigerator_Record(); // the registry holds the only copy, as in the program
    w.Plot_Points = Window_Points();
    w.Indice_Frigo_Selezionato = 1;
    w.Mostra_Schermata_Frigo();
    app.processEvents();
    const long rssBefore = Resident_Bytes();
    w.Inizio_Grafico = now.addSecs(-qint64(kLongPoints) * kStep);
    w.Fine_Grafico = now.addSecs(1800);
    w.Bool_Refresh_Ciclo = false;
    t.start();
    w.Aggiorna_dati_Schermata_Frigo_Attuale();
    const double longFirst = t.nsecsElapsed() / 1e6;
    QVector<double> longSweep;
    for (int r = 0; r < kRuns; ++r) {
        longNow += kStep;
        w.Supervision().Data().cycle_time = QDateTime::fromSecsSinceEpoch(longNow);
        Refrigerator_Record &e = w.Supervision().Data().registry[1];
        e.chart_temp_a.append(longNow, 4.5);
        e.chart_door_a.append(longNow, 0);
        e.chart_temp_b.append(longNow, -18.5);
        e.chart_door_b.append(longNow, 0);
        w.Bool_Refresh_Ciclo = true;
        t.start();
        w.Aggiorna_dati_Schermata_Frigo_Attuale();
        longSweep.append(t.nsecsElapsed() / 1e6);
    }
    const long rssAfter = Resident_Bytes();
    const Window_Points shown = w.Plot_Points;
    const int plotted = shown.temp_a.size() + shown.door_a.size() + shown.temp_b.size() + shown.door_b.size();
    QCPGraph *const targets[] = {w.Grafico_1->graph(0), w.Grafico_1->graph(2), w.Grafico_2->graph(0),
                                 w.Grafico_2->graph(1)};
    const QVector<double> *const keysOf[] = {&shown.time_temp_a, &shown.time_door_a, &shown.time_temp_b,
                                             &shown.time_door_b};
    const QVector<double> *const valuesOf[] = {&shown.temp_a, &shown.door_a, &shown.temp_b, &shown.door_b};
    QVector<double> longFloor, longUnreduced;
    for (int r = 0; r < kRuns; ++r) {
        t.start();
        for (int g = 0; g < 4; ++g)
            targets[g]->setData(*keysOf[g], *valuesOf[g], true);
        w.Grafico_1->replot();
        w.Grafico_2->replot();
        longFloor.append(t.nsecsElapsed() / 1e6);
    }
    const int kUnreducedRuns = 3;
    for (int r = 0; r < kUnreducedRuns; ++r) {
        t.start();
        const Window_Points all =
            Points_In_Window(w.Supervision().Data().registry[1],
                             {w.Inizio_Grafico.toSecsSinceEpoch(), w.Fine_Grafico.toSecsSinceEpoch()});
        const QVector<double> *const allKeys[] = {&all.time_temp_a, &all.time_door_a, &all.time_temp_b,
                                                  &all.time_door_b};
        const QVector<double> *const allValues[] = {&all.temp_a, &all.door_a, &all.temp_b, &all.door_b};
        for (int g = 0; g < 4; ++g)
            targets[g]->setData(*allKeys[g], *allValues[g], true);
        w.Grafico_1->replot();
        w.Grafico_2->replot();
        longUnreduced.append(t.nsecsElapsed() / 1e6);
    }
    const long rssUnreduced = Resident_Bytes();
    const double ml = median(longSweep), mf = median(longFloor);
    std::printf("COMBINED device, four series of %d points, the window all of them (%d px wide charts):\n",
                kLongPoints, w.Grafico_1->width());
    std::printf("  points plotted %d (%.2f per pixel column and series)\n", plotted,
                plotted / 4.0 / w.Grafico_1->width());
    std::printf("  refresh as each sweep %.2f ms (max %.2f) (goal: under 20 ms) %s; the first refresh of the "
                "window %.2f ms\n",
                ml, *std::max_element(longSweep.begin(), longSweep.end()), ml < 20 ? "met" : "NOT MET",
                longFirst);
    std::printf(
        "  the same plotted points as plain vectors to the same charts + replot %.2f ms: ratio %.2f\n", mf,
        ml / mf);
    std::printf("  every point of the window to the charts + replot, as before the reduction: %.2f ms\n",
                median(longUnreduced));
    std::printf(
        "  resident memory of the screen showing the window: %+.1f MB; with every point in the charts "
        "%+.1f MB\n",
        (rssAfter - rssBefore) / 1e6, (rssUnreduced - rssBefore) / 1e6);
    return mr <= 3 * mb && mw <= 1.5 * mwb && sNs <= 5 * pNs && ml < 20 ? 0 : 1;
}
