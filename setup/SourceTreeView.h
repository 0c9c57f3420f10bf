#pragma once

class QAbstractItemModel;
class QTreeView;

// The trees that plot sources are dragged from (the device list's and the joint tree) are set up
// alike.
namespace sourcetree {

// One row selected at a time, rows dragged out and nothing dropped in, the owner's context menu,
// growing both ways; then `model` is shown, fitted and unfolded.
void setUp(QTreeView &tree, QAbstractItemModel *model);
// Every column fitted to its contents, every row unfolded.
void fitAndExpand(QTreeView &tree);

} // namespace sourcetree
