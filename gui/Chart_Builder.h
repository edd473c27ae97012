#pragma once

#include "gui/Chart_Window.h"

class QCustomPlot;

// Sets up the trend charts: the main chart (temperature A, product, door A, limits) and the second
// chart (compartment B of a COMBINED device), for the screen or for the print page.
namespace Chart_Builder {
enum Kind { MAIN_CHART, SECOND_CHART };
void Costruisci_Grafico(QCustomPlot *plot, Kind kind, bool forPrint);
// Puts the fixed door ticks on the right axis.
void Imposta_Tick_Porta(QCustomPlot *plot, const Door_Ticks &ticks);
} // namespace Chart_Builder
