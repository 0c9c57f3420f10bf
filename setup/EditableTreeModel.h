#pragma once

#include <QAbstractItemModel>

#include <memory>

class TreeItem;

// The item model of a tree of TreeItems, with the editable-tree operations. An index's internal
// pointer is its item; an invalid index stands for the invisible root, whose values are the
// column headers and whose column count is the model's. What the rows show, which of them can be
// edited and dragged, and what a drag carries belong to each tree.
class EditableTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    ~EditableTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    bool insertColumns(int position, int columns, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex &parent = QModelIndex()) override;
    // Removing the last column removes every row too.
    bool removeColumns(int position, int columns, const QModelIndex &parent = QModelIndex()) override;

protected:
    explicit EditableTreeModel(std::unique_ptr<TreeItem> root);

    // The item of `index`; the root for an invalid one.
    TreeItem *itemOf(const QModelIndex &index) const;
    TreeItem &rootItem() const { return *m_root; }
    // Stores the value of `index` in `role` when that is the tree's editing role and the column
    // is the row's, and says so.
    bool storeValue(const QModelIndex &index, const QVariant &value, int role, int editingRole);

private:
    std::unique_ptr<TreeItem> m_root;
};
