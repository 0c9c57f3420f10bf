/*
 * Gives a tree view its selection, drag and menu behaviour, then shows a model in it.
 */
#include "setup/SourceTreeView.h"

#include <QTreeView>

namespace sourcetree {

void setUp(QTreeView &tree, QAbstractItemModel *model)
{
    tree.setSelectionMode(QAbstractItemView::SingleSelection);
    tree.setDragEnabled(true);
    tree.setDragDropMode(QAbstractItemView::DragOnly);
    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    tree.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tree.setModel(model);
    fitAndExpand(tree);
}

// The tree must already have a model, because the columns are counted from it; setUp therefore
// calls this last.
void fitAndExpand(QTreeView &tree)
{
    for (int column = 0; column < tree.model()->columnCount(); ++column)
        tree.resizeColumnToContents(column);
    tree.expandAll();
}

} // namespace sourcetree
