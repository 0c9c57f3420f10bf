#include "setup/kinematicsTreeView.h"

#include "setup/KineTreeModel.h"

#include <QCursor>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

kinematicsTreeView::kinematicsTreeView(QWidget *parent)
    : QWidget(parent), tree(new QTreeView(this)), treeModel(new KineTreeModel)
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
    inner->addWidget(tree);

    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tree->setModel(treeModel);
    treeModel->setParent(this);
    for (int column = 0; column < treeModel->columnCount(); ++column)
        tree->resizeColumnToContents(column);
    tree->expandAll();
    connect(tree, &QWidget::customContextMenuRequested, this, &kinematicsTreeView::onSkeletonJointMenu);
}

kinematicsTreeView::~kinematicsTreeView() = default;

void kinematicsTreeView::onSkeletonJointMenu(const QPoint &)
{
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("欧拉角")), &QAction::triggered, this, &kinematicsTreeView::onPlotEuler);
    menu.exec(QCursor::pos());
}

void kinematicsTreeView::onPlotEuler()
{
    const QModelIndex current = tree->currentIndex();
    if (current.isValid())
        emit plotRequested(treeModel->sourceOf(current, suitNumber, actorName));
}
