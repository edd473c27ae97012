// Device screen refresh over a long series: the refresh (one pass over the series, panel, event
// list, replot) against a bare linear pass over the same series plus one replot of the visible
// points. Goal: the refresh takes at most three times the bare work.
#include "Clock.h"
#include "MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <qcustomplot.h>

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
    w.Ora_Attuale = now;
    w.Room_List.append(Room_Entry{1, "Bench", 3});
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
    QVector<double> plainTimes, plainValues;
    plainTimes.reserve(kPoints);
    plainValues.reserve(kPoints);
    const qint64 last = now.toSecsSinceEpoch();
    for (int i = 0; i < kPoints; ++i) {
        const qint64 t = last - qint64(kPoints - 1 - i) * kStep;
        const double v = double(float(40 + (i % 97) / 5) / 10.0f);
        d.chart_temp_a.append(t, v);
        d.chart_door_a.append(t, i % 40 == 0 ? 1 : 0);
        plainTimes.append(double(t));
        plainValues.append(v);
    }
    for (int i = 0; i < 200; ++i)
        d.event_log << QString("event %1").arg(i);
    w.device_registry.append(d, 0);
    w.device_registry[0] = d;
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
    const int visible = w.Plot_Time_Temp_A.size();

    // The bare work: one pass collecting the visible points, then one replot of them.
    QCustomPlot bare;
    bare.resize(w.Grafico_1->size());
    bare.addGraph();
    bare.show();
    app.processEvents();
    const double start = w.Inizio_Grafico.toSecsSinceEpoch(), end = w.Fine_Grafico.toSecsSinceEpoch();
    QVector<double> base;
    for (int r = 0; r < kRuns; ++r) {
        t.start();
        QVector<double> keys, values;
        // The window's points of sorted plain vectors: found by binary search, then one pass.
        for (int i = int(std::lower_bound(plainTimes.begin(), plainTimes.end(), start) - plainTimes.begin());
             i < plainTimes.size() && plainTimes[i] <= end; ++i) {
            keys.append(plainTimes[i]);
            values.append(plainValues[i]);
        }
        bare.graph(0)->setData(keys, values, true);
        bare.xAxis->setRange(start, end);
        bare.yAxis->setRange(0, 10);
        bare.replot();
        base.append(t.nsecsElapsed() / 1e6);
    }

    // Where the time goes: the screen chart's replot alone against the bare chart's.
    QVector<double> screenReplot, bareReplot;
    for (int r = 0; r < kRuns; ++r) {
        t.start();
        w.Grafico_1->replot();
        screenReplot.append(t.nsecsElapsed() / 1e6);
        t.start();
        bare.replot();
        bareReplot.append(t.nsecsElapsed() / 1e6);
    }
    const double mr = median(refresh), mb = median(base);
    std::printf("series %d points, window %d visible points, %d runs (median)\n", kPoints, visible, kRuns);
    std::printf("device screen refresh: %8.2f ms\n", mr);
    std::printf("bare pass + replot:    %8.2f ms\n", mb);
    std::printf("  of which replot: screen chart %.2f ms, bare chart %.2f ms\n", median(screenReplot),
                median(bareReplot));
    std::printf("ratio: %.2f (goal: at most 3.00) %s\n", mr / mb, mr <= 3 * mb ? "met" : "NOT MET");

    // The widest window the zoom allows (about a year): the refresh against handing the same
    // points to the chart as ready plain vectors and replotting.
    w.Inizio_Grafico = now.addSecs(-31999999 + 1800);
    w.Fine_Grafico = now.addSecs(1800);
    QVector<double> wide;
    for (int r = 0; r < 5; ++r) {
        w.Bool_Refresh_Ciclo = false;
        t.start();
        w.Aggiorna_dati_Schermata_Frigo_Attuale();
        wide.append(t.nsecsElapsed() / 1e6);
    }
    const QVector<double> wideKeys = w.Plot_Time_Temp_A, wideValues = w.Plot_Temp_A;
    QVector<double> wideBare;
    for (int r = 0; r < 5; ++r) {
        t.start();
        bare.graph(0)->setData(wideKeys, wideValues, true);
        bare.xAxis->setRange(w.Inizio_Grafico.toSecsSinceEpoch(), w.Fine_Grafico.toSecsSinceEpoch());
        bare.replot();
        wideBare.append(t.nsecsElapsed() / 1e6);
    }
    QVector<double> wideWindow;
    for (int r = 0; r < 5; ++r) {
        t.start();
        const Window_Points p = Points_In_Window(
            w.device_registry[0], {w.Inizio_Grafico.toSecsSinceEpoch(), w.Fine_Grafico.toSecsSinceEpoch()});
        wideWindow.append(t.nsecsElapsed() / 1e6);
    }
    std::printf("  of which taking the window's points from the series: %.2f ms\n", median(wideWindow));
    const double mw = median(wide), mwb = median(wideBare);
    std::printf(
        "widest window, %d visible points: refresh %.2f ms, plain vectors to the chart + replot %.2f ms, "
        "ratio %.2f (goal: at most 1.50) %s\n",
        wideKeys.size(), mw, mwb, mw / mwb, mw <= 1.5 * mwb ? "met" : "NOT MET");

    // Appending one reading to the long series against appending to a plain vector with room.
    const int kAppends = 1000000;
    Chart_Series &series = w.device_registry[0].chart_temp_a;
    QVector<double> plain;
    plain.reserve(kAppends);
    qint64 at = now.toSecsSinceEpoch();
    t.start();
    for (int i = 0; i < kAppends; ++i)
        series.append(at += 30, double(float(40 + (i % 7)) / 10.0f));
    const double seriesNs = t.nsecsElapsed() / double(kAppends);
    t.start();
    for (int i = 0; i < kAppends; ++i)
        plain.append(double(float(40 + (i % 7)) / 10.0f));
    const double plainNs = t.nsecsElapsed() / double(kAppends);
    std::printf("append to a %d-point series: %.1f ns, to a QVector<double> with room: %.1f ns, ratio %.2f "
                "(goal: at most 5)\n",
                kPoints, seriesNs, plainNs, seriesNs / plainNs);
    return mr <= 3 * mb ? 0 : 1;
}
