/*
 * Serves a tree of linked items to Qt's views and carries out edits on it. An index is turned into
 * its item in one place, itemOf, with the root as the fallback, so top-level rows and headers need
 * no storage of their own. Edits of rows and columns check their range, announce it to the views,
 * change the items and then close the announcement; a request out of range announces nothing.
 */
#include "setup/EditableTreeModel.h"

#include "setup/TreeItem.h"

// The root must not be null: the column count is read straight from it.
EditableTreeModel::EditableTreeModel(std::unique_ptr<TreeItem> root) : m_root(std::move(root)) {}

// Defaulted here, where TreeItem is a complete type, because the unique_ptr has to delete the
// root.
EditableTreeModel::~EditableTreeModel() = default;

TreeItem *EditableTreeModel::itemOf(const QModelIndex &index) const
{
    if (index.isValid()) {
        if (auto *item = static_cast<TreeItem *>(index.internalPointer()))
            return item;
    }
    return m_root.get();
}

QModelIndex EditableTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return QModelIndex();
    if (column < 0 || column >= columnCount())
        return QModelIndex();
    TreeItem *child = itemOf(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex EditableTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    TreeItem *parentItem = itemOf(index)->parent();
    // The root is never given out as an index: its children report an invalid parent, which itemOf
    // turns back into the root.
    if (!parentItem || parentItem == m_root.get())
        return QModelIndex();
    return createIndex(parentItem->childNumber(), 0, parentItem);
}

int EditableTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only the first column has rows below it, as views and proxies expect.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return itemOf(parent)->childCount();
}

int EditableTreeModel::columnCount(const QModelIndex &) const
{
    return m_root->columnCount();
}

QVariant EditableTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_root->data(section);
    return QVariant();
}

bool EditableTreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole || !m_root->setData(section, value))
        return false;
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool EditableTreeModel::insertRows(int position, int rows, const QModelIndex &parent)
{
    TreeItem *parentItem = itemOf(parent);
    // A position equal to the child count appends. The check comes before beginInsertRows, which
    // takes an inclusive last row: 3 rows at position 2 are announced as 2 to 4.
    if (rows <= 0 || position < 0 || position > parentItem->childCount())
        return false;
    beginInsertRows(parent, position, position + rows - 1);
    const bool done = parentItem->insertChildren(position, rows, m_root->columnCount());
    endInsertRows();
    return done;
}

bool EditableTreeModel::insertColumns(int position, int columns, const QModelIndex &parent)
{
    // Columns belong to the whole tree, so the limit is the root's count whatever the parent.
    if (columns <= 0 || position < 0 || position > m_root->columnCount())
        return false;
    beginInsertColumns(parent, position, position + columns - 1);
    const bool done = m_root->insertColumns(position, columns);
    endInsertColumns();
    return done;
}

bool EditableTreeModel::removeRows(int position, int rows, const QModelIndex &parent)
{
    TreeItem *parentItem = itemOf(parent);
    if (rows <= 0 || position < 0 || position + rows > parentItem->childCount())
        return false;
    beginRemoveRows(parent, position, position + rows - 1);
    const bool done = parentItem->removeChildren(position, rows);
    endRemoveRows();
    return done;
}

bool EditableTreeModel::removeColumns(int position, int columns, const QModelIndex &parent)
{
    if (columns <= 0 || position < 0 || position + columns > m_root->columnCount())
        return false;
    beginRemoveColumns(parent, position, position + columns - 1);
    const bool done = m_root->removeColumns(position, columns);
    endRemoveColumns();
    // Runs after endRemoveColumns because removeRows sends its own begin and end pair, which must
    // not nest in this one.
    if (m_root->columnCount() == 0 && m_root->childCount() > 0)
        removeRows(0, m_root->childCount());
    return done;
}

bool EditableTreeModel::storeValue(const QModelIndex &index, const QVariant &value, int role, int editingRole)
{
    // The index is checked before the item is touched: an invalid one would resolve to the root
    // and overwrite a header.
    if (role != editingRole || !index.isValid() || !itemOf(index)->setData(index.column(), value))
        return false;
    emit dataChanged(index, index, {role});
    return true;
}
