#pragma once

#include "base/Clock.h"
#include "gui/Dialog_1_Partenza.h"
#include "gui/MainWindow.h"

#include <QtTest>

// Runs the program's start-up steps in order on a window, driven here rather than by the start-up
// dialog's timer: that timer's first step looks for other running copies of the program.
inline void Run_Start_Up(MainWindow &w) {
    w.dialog_1_Partenza->show();
    QObject::disconnect(&w.dialog_1_Partenza->Timer_Start_Up, nullptr, w.dialog_1_Partenza, nullptr);
    w.Ciclo_Partenza(0);
    for (int guard = 0; guard < 100 && !w.isVisible(); ++guard) {
        QTest::qWait(Clock::Period(400));
        w.Ciclo_Partenza(w.dialog_1_Partenza->Step_Start_Up);
    }
}
