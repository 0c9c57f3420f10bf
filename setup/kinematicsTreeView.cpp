/*
 * Wraps a tree view of an actor's segments and joints in a widget without margins. A right click
 * opens a menu, and its one action turns the current row, together with the suit number and actor
 * name stored in the widget, into a plot request signal.
 */
#include "setup/kinematicsTreeView.h"

#include "setup/KineTreeModel.h"
#include "setup/SourceTreeView.h"

#include <QCursor>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

kinematicsTreeView::kinematicsTreeView(QWidget *parent)
    : QWidget(parent), m_tree(new QTreeView(this)), m_treeModel(new KineTreeModel)
{
    setObjectName(QStringLiteral("kinematicsTreeView"));
    setWindowTitle(QStringLiteral("kinematicsTreeView"));
    resize(400, 300);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QVBoxLayout;
    inner->setObjectName(QStringLiteral("verticalLayout"));
    inner->setSpacing(0);
    outer->addLayout(inner);
    inner->addWidget(m_tree);

    // The model was created without a parent; from here on this widget destroys it.
    m_treeModel->setParent(this);
    sourcetree::setUp(*m_tree, m_treeModel);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &kinematicsTreeView::onSkeletonJointMenu);
}

kinematicsTreeView::~kinematicsTreeView() = default;

void kinematicsTreeView::onSkeletonJointMenu(const QPoint &)
{
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("欧拉角")), &QAction::triggered, this, &kinematicsTreeView::onPlotEuler);
    // exec() blocks until the menu closes, so the menu can live on the stack. It opens at the
    // cursor, and the position argument is not needed.
    menu.exec(QCursor::pos());
}

void kinematicsTreeView::onPlotEuler()
{
    const QModelIndex current = m_tree->currentIndex();
    if (current.isValid())
        emit plotRequested(m_treeModel->sourceOf(current, suitNumber, actorName));
}
