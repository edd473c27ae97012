#include "gui/Tree_Column_Fit.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidget>
#include <numeric>

QVector<int> Fit_Column_Widths(const QVector<int> &wanted, int available, const QVector<int> &giveWay,
                               int floor) {
    QVector<int> widths = wanted;
    int excess = std::accumulate(wanted.begin(), wanted.end(), 0) - qMax(0, available);
    // First down to the floor, in the order given; then, if still too wide, below it.
    for (int limit : {floor, 0}) {
        for (int c : giveWay) {
            if (excess <= 0)
                return widths;
            const int cut = qMin(excess, qMax(0, widths[c] - limit));
            widths[c] -= cut;
            excess -= cut;
        }
    }
    return widths;
}

namespace {
// A column that gives way keeps room for a letter or two and the "…".
const int FLOOR = 40;
} // namespace

Tree_Column_Fit::Tree_Column_Fit(QTreeWidget *tree, const QVector<int> &giveWay)
    : QObject(tree), tree(tree), give_way(giveWay) {
    // Every width is set here: a stretched last section does not give way below its old width.
    tree->header()->setStretchLastSection(false);
    tree->header()->setMinimumSectionSize(1);
    tree->header()->setTextElideMode(Qt::ElideRight); // a header, too, is shortened, never cut
    tree->viewport()->installEventFilter(this);
    QAbstractItemModel *model = tree->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &Tree_Column_Fit::fitLater);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &Tree_Column_Fit::fitLater);
    connect(model, &QAbstractItemModel::dataChanged, this, &Tree_Column_Fit::fitLater);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &Tree_Column_Fit::fitLater);
    connect(model, &QAbstractItemModel::modelReset, this, &Tree_Column_Fit::fitLater);
    connect(model, &QAbstractItemModel::layoutChanged, this, &Tree_Column_Fit::fitLater);
    connect(tree, &QTreeWidget::itemExpanded, this, &Tree_Column_Fit::fitLater);
    connect(tree, &QTreeWidget::itemCollapsed, this, &Tree_Column_Fit::fitLater);
}

// Many changes come together (a sweep recolours every row): they are fitted once, afterwards.
void Tree_Column_Fit::fitLater() {
    if (pending)
        return;
    pending = true;
    QMetaObject::invokeMethod(this, &Tree_Column_Fit::fit, Qt::QueuedConnection);
}

void Tree_Column_Fit::fit() {
    pending = false;
    const int n = tree->columnCount();
    if (n == 0)
        return;
    // QTreeView hides its column hint; through the base class it is the tree's own, indentation
    // and icons included.
    const QAbstractItemView *view = tree;
    QVector<int> wanted(n);
    for (int c = 0; c < n; ++c)
        wanted[c] = qMax(view->sizeHintForColumn(c), tree->header()->sectionSizeHint(c));
    const int room = tree->viewport()->width();
    QVector<int> widths = Fit_Column_Widths(wanted, room, give_way, FLOOR);
    // The last column takes what is left over, so the rows are coloured across the tree.
    int used = 0;
    for (int c = 0; c + 1 < n; ++c)
        used += widths[c];
    widths[n - 1] = qMax(widths[n - 1], room - used);
    for (int c = 0; c < n; ++c)
        if (tree->columnWidth(c) != widths[c])
            tree->setColumnWidth(c, widths[c]);
}

bool Tree_Column_Fit::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize)
        fitLater();
    if (event->type() == QEvent::ToolTip) {
        // A shortened text shows whole as the tooltip.
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = tree->indexAt(help->pos());
        const QAbstractItemView *view = tree;
        if (index.isValid() && tree->visualRect(index).width() < view->sizeHintForIndex(index).width())
            QToolTip::showText(help->globalPos(), index.data().toString(), tree->viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
