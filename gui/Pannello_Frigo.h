#pragma once

#include "gui/Eliding_Label.h"
#include "gui/Panel_View.h"

#include <QWidget>
#include <array>

// The grid of the device information panel; shows a Panel_View. The device screen has one, the
// print page another.
class Pannello_Frigo : public QWidget {
    Q_OBJECT
public:
    explicit Pannello_Frigo(QWidget *parent = nullptr);
    void Mostra(const Panel_View &view);
    QLabel *label(Panel_View::Cell c) const { return labels[c]; }

private:
    std::array<Eliding_Label *, Panel_View::CELL_COUNT> labels{};
};
