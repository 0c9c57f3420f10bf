#include "setup/TreeItem.h"

#include <algorithm>

TreeItem::TreeItem(const QVector<QVariant> &values, TreeItem *parent) : values(values), parentItem(parent) {}

TreeItem::~TreeItem() = default;

TreeItem *TreeItem::child(int number) const
{
    return number >= 0 && number < childCount() ? children[size_t(number)].get() : nullptr;
}

QVariant TreeItem::data(int column) const
{
    return column >= 0 && column < values.size() ? values.at(column) : QVariant();
}

bool TreeItem::setData(int column, const QVariant &value)
{
    if (column < 0 || column >= values.size())
        return false;
    values[column] = value;
    return true;
}

int TreeItem::childNumber() const
{
    if (!parentItem)
        return 0;
    const auto &siblings = parentItem->children;
    const auto found = std::find_if(siblings.begin(), siblings.end(), [this](const auto &c) { return c.get() == this; });
    return int(found - siblings.begin());
}

bool TreeItem::insertChildren(int position, int count, int columns)
{
    if (position < 0 || position > childCount() || count < 0)
        return false;
    for (int row = 0; row < count; ++row)
        children.insert(children.begin() + position + row, makeChild(columns));
    return true;
}

bool TreeItem::removeChildren(int position, int count)
{
    if (position < 0 || count < 0 || position + count > childCount())
        return false;
    children.erase(children.begin() + position, children.begin() + position + count);
    return true;
}

bool TreeItem::insertColumns(int position, int columns)
{
    if (position < 0 || position > values.size() || columns < 0)
        return false;
    values.insert(position, columns, QVariant());
    for (const auto &c : children)
        c->insertColumns(position, columns);
    return true;
}

bool TreeItem::removeColumns(int position, int columns)
{
    if (position < 0 || columns < 0 || position + columns > values.size())
        return false;
    values.remove(position, columns);
    for (const auto &c : children)
        c->removeColumns(position, columns);
    return true;
}

std::unique_ptr<TreeItem> TreeItem::makeChild(int columns)
{
    return std::make_unique<TreeItem>(QVector<QVariant>(columns), this);
}
