#pragma once

#include <QObject>
#include <QVector>

class QTreeWidget;

// Keeps the columns of a tree as wide as their texts and headers, within the tree's width: when
// they cannot all fit, the columns give way in the order given and their texts end in "…".
// Follows the tree's items, headers, expanded rooms and size; owned by the tree.
class Tree_Column_Fit : public QObject {
    Q_OBJECT
public:
    Tree_Column_Fit(QTreeWidget *tree, const QVector<int> &giveWay);
    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitLater();
    QTreeWidget *tree;
    QVector<int> give_way;
    bool pending = false;
};

// The widths of columns that want `wanted` pixels in `available` pixels: what they want when it
// all fits; otherwise the columns of `giveWay`, in that order, are narrowed down to `floor` until
// the widths fit, and only then below it.
QVector<int> Fit_Column_Widths(const QVector<int> &wanted, int available, const QVector<int> &giveWay,
                               int floor);
