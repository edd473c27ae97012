/*
 * Gives a QCustomPlot its fixed look: axes, grid, legend and a set of graphs that hold no data
 * yet. Costruisci_Grafico is meant to run once on a plot, since every call adds its graphs again,
 * and the order of the adds fixes the index of each graph. It also puts a text ticker on the right
 * axis; Imposta_Tick_Porta looks that ticker up and fills it, so it has to come later.
 */
#include "gui/Chart_Builder.h"

#include <qcustomplot.h>

namespace {

// Date axis: automatic tick step, always four sub-ticks.
class Date_Ticker : public QCPAxisTickerDateTime {
protected:
    // The argument is the tick step, ignored here; the base class would choose the count from it.
    int getSubTickCount(double) override { return 4; }
};

// A filled disc as a pre-drawn picture: drawing hundreds of tiny ellipses one by one is the
// dearest part of a replot, blitting a picture is not.
QCPScatterStyle discScatter(const QColor &colour, double size) {
    // One pixel of room on each side for the pen and the smoothed edge: size 2 gives a 4 by 4
    // picture with its centre at (2, 2).
    const int side = int(size) + 2;
    QPixmap pix(side, side);
    // A new QPixmap has undefined content, so it is cleared before painting.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1));
    p.setBrush(colour);
    p.drawEllipse(QPointF(side / 2.0, side / 2.0), size / 2.0, size / 2.0);
    p.end();
    return QCPScatterStyle(pix);
}

void styleAxis(QCPAxis *axis, const QPen &gridPen, bool arrow) {
    axis->setTickLabelFont(QFont("Sans", 6, 75));
    axis->grid()->setPen(gridPen);
    if (arrow)
        axis->setUpperEnding(QCPLineEnding(QCPLineEnding::esSpikeArrow, 8, 10));
}

QCPGraph *addGraph(QCustomPlot *plot, bool doorAxes, const QPen &pen, QCPGraph::LineStyle line,
                   QCPScatterStyle scatter = QCPScatterStyle()) {
    // Door graphs are placed by xAxis2 and yAxis2, which keeps their small values off the
    // temperature scale. Whoever moves the time window has to set the range of both x axes.
    QCPGraph *g =
        doorAxes ? plot->addGraph(plot->xAxis2, plot->yAxis2) : plot->addGraph(plot->xAxis, plot->yAxis);
    g->setPen(pen);
    g->setLineStyle(line);
    g->setScatterStyle(scatter);
    return g;
}

} // namespace

namespace Chart_Builder {

void Costruisci_Grafico(QCustomPlot *plot, Kind kind, bool forPrint) {
    if (forPrint)
        plot->setMinimumSize(700, 130);
    else
        plot->setMinimumSize(800, 130);
    plot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    plot->setAutoAddPlottableToLegend(false);

    QSharedPointer<Date_Ticker> dates(new Date_Ticker);
    dates->setDateTimeFormat("dd.MM.yy\nhh:mm");
    dates->setDateTimeSpec(Qt::LocalTime);
    plot->xAxis->setTicker(dates);

    const QColor gridColour =
        (kind == MAIN_CHART && !forPrint) ? QColor(140, 140, 140, 200) : QColor(140, 140, 140);
    const QPen gridPen(gridColour, 1, Qt::DotLine);
    styleAxis(plot->xAxis, gridPen, false);
    styleAxis(plot->yAxis, gridPen, true);
    styleAxis(plot->yAxis2, gridPen, true);

    QSharedPointer<QCPAxisTickerText> doors(new QCPAxisTickerText);
    doors->setSubTickCount(0);
    plot->yAxis2->setTicker(doors);
    plot->yAxis2->setVisible(true);
    // The door values 0, 1 and 2 fall between 3/7 and 5/7 of the height.
    plot->yAxis2->setRange(-3, 4);
    plot->xAxis2->setRangeReversed(false);

    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    plot->legend->setVisible(false);
    if (kind == SECOND_CHART) {
        // The second chart is short: a legend of one entry a line in the default font covered a
        // third of its plot. Small type, all entries on one line.
        plot->legend->setFont(QFont("Sans", 6));
        plot->legend->setIconSize(20, 8);
        plot->legend->setMargins(QMargins(4, 2, 4, 2));
        plot->legend->setWrap(0);
        // With wrapping off, filling columns first puts each new entry to the right of the last.
        plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    }

    const auto solid = QCPGraph::lsLine;
    if (kind == MAIN_CHART) {
        // Indices follow these calls: 0 and 1 the named curves, 2 the door steps, 3 to 6 plain
        // lines. An insertion shifts all later ones.
        QCPGraph *g0 = addGraph(plot, false, QPen(Qt::blue, 1), solid, discScatter(Qt::blue, 2));
        g0->setName("Temperature A");
        QCPGraph *g1 = addGraph(plot, false, QPen(QColor(198, 0, 13), 1), solid,
                                QCPScatterStyle(QCPScatterStyle::ssSquare, 2));
        g1->setName("Blood Temperature");
        // lsStepCenter changes level halfway between two points: 0 at second 100 and 1 at second
        // 160 switch at 130.
        addGraph(plot, true, QPen(QColor(0, 141, 61), 1), QCPGraph::lsStepCenter);
        addGraph(plot, false, QPen(QColor(255, 0, 0), 1), solid);
        addGraph(plot, false, QPen(QColor(203, 156, 0), 1), solid);
        addGraph(plot, false, QPen(QColor(0, 0, 213), 1, Qt::DashDotLine), solid);
        addGraph(plot, false, QPen(QColor(0, 174, 201), 1, Qt::DashDotLine), solid);
    } else {
        addGraph(plot, false, QPen(QColor(0, 74, 10), 1), solid, discScatter(QColor(0, 74, 10), 2));
        // The door has index 1 here, not 2 as in the main chart.
        addGraph(plot, true, QPen(QColor(0, 141, 61), 1), QCPGraph::lsStepCenter);
        addGraph(plot, false, QPen(QColor(255, 0, 0), 1), solid);
        addGraph(plot, false, QPen(QColor(203, 156, 0), 1), solid);
    }
}

void Imposta_Tick_Porta(QCustomPlot *plot, const Door_Ticks &ticks) {
    // With another kind of ticker on the axis the cast gives null and nothing changes. Otherwise
    // setTicks replaces the earlier ticks, so empty lists clear the axis.
    auto text = qSharedPointerDynamicCast<QCPAxisTickerText>(plot->yAxis2->ticker());
    if (!text)
        return;
    text->setTicks(ticks.values, ticks.labels);
}

} // namespace Chart_Builder
