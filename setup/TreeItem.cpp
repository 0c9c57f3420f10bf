/*
 * Implements the row of an editable tree, in which every item owns the rows below it and keeps a
 * plain pointer to its parent. Structural edits check their range first and return false before
 * touching anything. New rows come from the virtual makeChild, so a derived class decides their
 * type, while column edits recurse through the subtree to keep rows equally wide.
 */
#include "setup/TreeItem.h"

#include <algorithm>

TreeItem::TreeItem(const QVector<QVariant> &values, TreeItem *parent) : m_values(values), m_parentItem(parent) {}

TreeItem::~TreeItem() = default;

TreeItem *TreeItem::child(int number) const
{
    return number >= 0 && number < childCount() ? m_children[size_t(number)].get() : nullptr;
}

QVariant TreeItem::data(int column) const
{
    return column >= 0 && column < m_values.size() ? m_values.at(column) : QVariant();
}

bool TreeItem::setData(int column, const QVariant &value)
{
    if (column < 0 || column >= m_values.size())
        return false;
    m_values[column] = value;
    return true;
}

int TreeItem::childNumber() const
{
    if (!m_parentItem)
        return 0;
    const auto &siblings = m_parentItem->m_children;
    // The position is searched for rather than stored, so inserting or removing siblings needs no
    // renumbering.
    const auto found =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto &c) { return c.get() == this; });
    return int(found - siblings.begin());
}

bool TreeItem::insertChildren(int position, int count, int columns)
{
    if (position < 0 || position > childCount() || count < 0)
        return false;
    // With position 1 and count 2 the new rows land at 1 and 2, and the old row 1 moves to 3.
    for (int row = 0; row < count; ++row)
        m_children.insert(m_children.begin() + position + row, makeChild(columns));
    return true;
}

bool TreeItem::removeChildren(int position, int count)
{
    if (position < 0 || count < 0 || position + count > childCount())
        return false;
    // Erasing destroys the rows with their subtrees, so pointers to them dangle afterwards.
    m_children.erase(m_children.begin() + position, m_children.begin() + position + count);
    return true;
}

bool TreeItem::insertColumns(int position, int columns)
{
    if (position < 0 || position > m_values.size() || columns < 0)
        return false;
    m_values.insert(position, columns, QVariant());
    for (const auto &c : m_children)
        c->insertColumns(position, columns);
    return true;
}

bool TreeItem::removeColumns(int position, int columns)
{
    if (position < 0 || columns < 0 || position + columns > m_values.size())
        return false;
    m_values.remove(position, columns);
    for (const auto &c : m_children)
        c->removeColumns(position, columns);
    return true;
}

std::unique_ptr<TreeItem> TreeItem::makeChild(int columns)
{
    return std::make_unique<TreeItem>(QVector<QVariant>(columns), this);
}
