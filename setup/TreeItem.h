#pragma once

#include <QVariant>
#include <QVector>

#include <memory>
#include <vector>

// One row of an editable tree: a value per column and the rows below it, which it owns.
class TreeItem
{
public:
    explicit TreeItem(const QVector<QVariant> &values, TreeItem *parent = nullptr);
    virtual ~TreeItem();

    TreeItem(const TreeItem &) = delete;
    TreeItem &operator=(const TreeItem &) = delete;

    TreeItem *child(int number) const;
    int childCount() const { return int(m_children.size()); }
    int columnCount() const { return m_values.size(); }
    QVariant data(int column) const;
    // False for a column outside the row.
    bool setData(int column, const QVariant &value);
    TreeItem *parent() const { return m_parentItem; }
    // This row's position among its parent's rows; 0 for the root.
    int childNumber() const;

    // New rows with `columns` empty values each; false, changing nothing, when out of range.
    bool insertChildren(int position, int count, int columns);
    bool removeChildren(int position, int count);
    // Columns are inserted into and removed from the whole subtree.
    bool insertColumns(int position, int columns);
    bool removeColumns(int position, int columns);

protected:
    // The item a new row is made of; rows of a tree are all of one kind.
    virtual std::unique_ptr<TreeItem> makeChild(int columns);

private:
    std::vector<std::unique_ptr<TreeItem>> m_children;
    QVector<QVariant> m_values;
    TreeItem *m_parentItem;
};
