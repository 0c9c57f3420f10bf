#pragma once

#include "setup/EditableTreeModel.h"

#include <QString>

#include <cstdint>

// The joint tree's model: the current actor's row with "Skeleton" (its 23 segments) and "Joints"
// (its 22 joints) below it. A row's position under "Skeleton" or "Joints" is the segment or joint
// index the plots use; only the actor row's text follows the current actor. GUI thread.
class KineTreeModel : public EditableTreeModel
{
    Q_OBJECT
public:
    // What a row stands for on a plot: kind 2 a segment, 3 a joint, 0 neither.
    struct Source
    {
        int32_t kind = 0;
        uint8_t row = 0;
    };

    KineTreeModel();

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Only the edit role can be set.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Segment and joint rows can be dragged; the actor row, "Skeleton" and "Joints" cannot.
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The actor whose segments and joints the tree names; its row reads the name.
    void setCurrentActor(const uint32_t &suitNumber, const QString &actorName);
    QString actorName;
    uint32_t suitNumber = 0;

    // The row as a plot source: a row's position among its parent's rows, under the parent's
    // position among the grandparent's (0 with no grandparent) read as 0 segment, 1 joint.
    Source sourceOf(const QModelIndex &index) const;
};
