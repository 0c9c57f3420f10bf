#pragma once

#include "setup/EditableTreeModel.h"
#include "setup/SelItem.h"

#include <QString>

#include <cstdint>

// The joint tree's model: the current actor's row with "Skeleton" (its 23 segments) and "Joints"
// (its 22 joints) below it. A row's position under "Skeleton" or "Joints" is the segment or joint
// index the plots use; only the actor row's text follows the current actor. GUI thread.
class KineTreeModel : public EditableTreeModel
{
    Q_OBJECT
public:
    KineTreeModel();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Only the edit role can be set.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Segment and joint rows can be dragged; the actor row, "Skeleton" and "Joints" cannot.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The plot source of the first row, of the current actor.
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // The actor whose segments and joints the tree names; its row reads the name.
    void setCurrentActor(const uint32_t &suitNumber, const QString &actorName);
    QString actorName;
    uint32_t suitNumber = 0;

    // The row as a plot source of the given actor: a row's position among its parent's rows,
    // under the parent's position among the grandparent's (0 with no grandparent) read as 0
    // segment, 1 joint; any other position is no source.
    SelItem sourceOf(const QModelIndex &index, uint32_t suit, const QString &actor) const;
};
