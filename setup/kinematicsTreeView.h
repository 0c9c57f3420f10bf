#pragma once

#include "setup/SelItem.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class KineTreeModel;
class QTreeView;

// The "动力学" page of the actor panel: the current actor's segments and joints, dragged onto a
// plot or plotted from the context menu.
class kinematicsTreeView : public QWidget
{
    Q_OBJECT
public:
    explicit kinematicsTreeView(QWidget *parent = nullptr);
    ~kinematicsTreeView() override;

    KineTreeModel *model() const { return m_treeModel; }
    QTreeView *treeView() const { return m_tree; }

    // The current actor, written by the actor panel.
    QString actorName;
    uint32_t suitNumber = 0;

signals:
    // A plot of the source is asked for.
    void plotRequested(const SelItem &source);

public slots:
    // The context menu: "欧拉角" wherever the user right-clicks.
    void onSkeletonJointMenu(const QPoint &pos);
    // Asks for a plot of the current row, of the view's actor; nothing without a current row.
    void onPlotEuler();

private:
    QTreeView *m_tree;
    KineTreeModel *m_treeModel;
};
