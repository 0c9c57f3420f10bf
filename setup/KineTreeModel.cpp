/*
 * Builds a three-level tree of an actor, two groups and their names, and turns a dragged row into
 * a plot source for the current actor. The order in which buildTree inserts groups and names is
 * what sourceOf later reads back as source kind and index, so the two must change together.
 */
#include "setup/KineTreeModel.h"

#include "actor/NameTables.h"
#include "setup/TreeItem.h"

namespace {

template <size_t N>
void appendNames(TreeItem &parent, const std::array<const char *, N> &names)
{
    parent.insertChildren(0, int(N), 1);
    for (size_t i = 0; i < N; ++i)
        parent.child(int(i))->setData(0, QString::fromLatin1(names[i]));
}

std::unique_ptr<TreeItem> buildTree()
{
    auto root = std::make_unique<TreeItem>(QVector<QVariant>{QStringLiteral("Bone&Joint")});
    root->insertChildren(0, 1, 1);
    TreeItem &actor = *root->child(0);
    actor.setData(0, QStringLiteral("Actor(Live)"));
    actor.insertChildren(0, 2, 1);
    actor.child(0)->setData(0, QStringLiteral("Skeleton"));
    actor.child(1)->setData(0, QStringLiteral("Joints"));
    appendNames(*actor.child(0), names::segmentDisplayNames);
    appendNames(*actor.child(1), names::jointNames);
    return root;
}

} // namespace

KineTreeModel::KineTreeModel() : EditableTreeModel(buildTree()) {}

QVariant KineTreeModel::data(const QModelIndex &index, int role) const
{
    // For an invalid index itemOf would answer with the root, showing the column header as a row's
    // text.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return itemOf(index)->data(index.column());
}

bool KineTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    return storeValue(index, value, role, Qt::EditRole);
}

Qt::ItemFlags KineTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = EditableTreeModel::flags(index);
    // Two valid ancestors mark a row below a group: a joint has "Joints" and the actor above it,
    // while "Joints" has only the actor.
    return index.parent().parent().isValid() ? base | Qt::ItemIsDragEnabled : base;
}

void KineTreeModel::setCurrentActor(const uint32_t &suit, const QString &name)
{
    // Stored before setData, whose dataChanged signal can run slots that read the new actor.
    suitNumber = suit;
    actorName = name;
    setData(index(0, 0), name);
}

QMimeData *KineTreeModel::mimeData(const QModelIndexList &indexes) const
{
    return indexes.isEmpty() ? nullptr : sourceOf(indexes.first(), suitNumber, actorName).toMimeData();
}

SelItem KineTreeModel::sourceOf(const QModelIndex &index, uint32_t suit, const QString &actor) const
{
    const TreeItem *item = itemOf(index);
    const TreeItem *parent = item->parent();
    const int parentPosition = parent && parent->parent() ? parent->childNumber() : 0;
    if (parentPosition > 1)
        return SelItem::make(SelItem::NoSource, 0, int32_t(suit), actor);
    // The third row under "Joints" has parent position 1 and its own position 2, giving Joint 2;
    // the third under "Skeleton" gives SkeletonSegment 2.
    return SelItem::make(parentPosition == 0 ? SelItem::SkeletonSegment : SelItem::Joint, uint8_t(item->childNumber()),
                         int32_t(suit), actor);
}
