// The joint tree: its fixed rows, the current actor, which rows can be dragged and what each row
// stands for on a plot.

#include "ModelChecks.h"
#include "QStringPrinter.h"

#include "setup/KineTreeModel.h"
#include "setup/kinematicsTreeView.h"

#include <QMimeData>
#include <QTreeView>

#include <memory>

#include <gtest/gtest.h>

namespace {

// A default-constructed model already holds the whole tree. The helpers walk its three levels:
// `named(1, 19)` is row 19 of the second group below the actor row.
class JointTree : public ::testing::Test
{
protected:
    QModelIndex actor() const { return model.index(0, 0); }
    QModelIndex group(int row) const { return model.index(row, 0, actor()); }
    QModelIndex named(int groupRow, int row) const { return model.index(row, 0, group(groupRow)); }

    KineTreeModel model;
    ModelChecks checks{&model};
};

TEST_F(JointTree, ActorRowHoldsTheSegmentsAndTheJointsInPlotOrder)
{
    ASSERT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bone&Joint"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(actor()).toString(), QStringLiteral("Actor(Live)"));
    EXPECT_EQ(model.data(group(0)).toString(), QStringLiteral("Skeleton"));
    EXPECT_EQ(model.data(group(1)).toString(), QStringLiteral("Joints"));
    // The counts and the sampled names pin the row order, since a row's number is what a plot
    // source carries: moving a joint would make existing numbers mean another one.
    ASSERT_EQ(model.rowCount(group(0)), 23);
    ASSERT_EQ(model.rowCount(group(1)), 22);
    EXPECT_EQ(model.data(named(0, 0)).toString(), QStringLiteral("Pelvis"));
    EXPECT_EQ(model.data(named(0, 9), Qt::EditRole).toString(), QStringLiteral("RightForeArm"));
    EXPECT_EQ(model.data(named(1, 19)).toString(), QStringLiteral("LeftKnee"));
    EXPECT_EQ(model.data(named(1, 21)).toString(), QStringLiteral("LeftBallFoot"));
    EXPECT_FALSE(model.data(named(1, 21), Qt::DecorationRole).isValid());

    // Sets the text of the actor row and both public fields together. Until then the row shows the
    // general Actor(Live).
    model.setCurrentActor(3, QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(model.data(actor()).toString(), QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(model.suitNumber, 3u);
    EXPECT_EQ(model.actorName, QStringLiteral("Actor1(Live)"));
    EXPECT_FALSE(model.setData(actor(), QStringLiteral("x"), Qt::DisplayRole)) << "edit role only";
    EXPECT_EQ(checks.failures(), QStringList());
}

TEST_F(JointTree, OnlySegmentAndJointRowsAreDragged)
{
    EXPECT_TRUE(model.flags(named(0, 9)) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(model.flags(named(1, 19)) & Qt::ItemIsDragEnabled);
    // These three rows are kept from being dragged by their flags alone: `sourceOf` still gives a
    // source for each of them.
    for (const QModelIndex &index : {actor(), group(0), group(1)})
        EXPECT_FALSE(model.flags(index) & Qt::ItemIsDragEnabled) << model.data(index).toString().toStdString();
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
}

TEST_F(JointTree, RowsStandForSegmentsOrJoints)
{
    struct Case
    {
        QModelIndex index;
        SelItem::Kind kind;
        uint8_t row;
    };
    // The group picks the kind and the row within it the number. The actor row and the two groups
    // have no kind of their own and come out as segments with their own row number, so the Joints
    // group yields segment 1.
    const Case cases[] = {
        // clang-format off
        {named(0, 9), SelItem::SkeletonSegment, 9},   // RightForeArm
        {named(0, 22), SelItem::SkeletonSegment, 22}, // LeftToe
        {named(1, 19), SelItem::Joint, 19},           // LeftKnee
        {actor(), SelItem::SkeletonSegment, 0},
        {group(0), SelItem::SkeletonSegment, 0},
        {group(1), SelItem::SkeletonSegment, 1},
        // clang-format on
    };
    for (const Case &c : cases) {
        // The suit and the name come from the caller, not from the model, whose current actor is
        // still unset here. Comparing the encoded bytes covers kind, row, suit and name in one
        // check.
        const SelItem source = model.sourceOf(c.index, 3, QStringLiteral("Actor1(Live)"));
        EXPECT_EQ(source.encode(), SelItem::make(c.kind, c.row, 3, QStringLiteral("Actor1(Live)")).encode())
            << model.data(c.index).toString().toStdString();
    }

    // A drag carries the model's actor: none before one is current.
    auto dragged = [&](const QModelIndex &index) {
        // The caller owns what `mimeData` returns. A null result becomes an empty array, so a
        // missing drag shows up as a failed comparison and not as a crash.
        const std::unique_ptr<QMimeData> data(model.mimeData({index}));
        return data ? data->data(QString::fromLatin1(SelItem::mimeType)) : QByteArray();
    };
    // Before an actor is current, the drag still works and carries suit 0 with an empty name.
    EXPECT_EQ(dragged(named(0, 9)), SelItem::make(SelItem::SkeletonSegment, 9, 0, QString()).encode());
    model.setCurrentActor(3, QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(dragged(named(1, 19)), SelItem::make(SelItem::Joint, 19, 3, QStringLiteral("Actor1(Live)")).encode());

    // A row under a third group is no source.
    ASSERT_TRUE(model.insertRows(2, 1, actor()));
    // Needs the insertion before it: without the third group `group(2)` would be an invalid index,
    // which stands for the root, and the row would not land where `named(2, 0)` looks.
    ASSERT_TRUE(model.insertRows(0, 1, group(2)));
    EXPECT_EQ(model.sourceOf(named(2, 0), 3, QString()).encode(),
              SelItem::make(SelItem::NoSource, 0, 3, QString()).encode());
    EXPECT_EQ(model.mimeData({}), nullptr);
    EXPECT_EQ(checks.failures(), QStringList());
}

// The context menu's plot takes the view's own actor, and needs a current row.
TEST(JointTreeView, PlotsTheCurrentRowOfTheViewsActor)
{
    kinematicsTreeView view;
    std::vector<SelItem> asked;
    // The lambda runs within the emitting call, so `asked` is up to date as soon as `onPlotEuler`
    // returns.
    QObject::connect(&view, &kinematicsTreeView::plotRequested,
                     [&](const SelItem &source) { asked.push_back(source); });
    view.onPlotEuler();
    EXPECT_TRUE(asked.empty()) << "no current row";

    // Set on the view only. The request must carry these values although the view's model still
    // has suit 0, as the last check confirms.
    view.suitNumber = 3;
    view.actorName = QStringLiteral("Actor1(Live)");
    const QModelIndex actor = view.model()->index(0, 0);
    // Row 19 below the second group, so the expected source is joint 19.
    view.treeView()->setCurrentIndex(view.model()->index(19, 0, view.model()->index(1, 0, actor)));
    view.onPlotEuler();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].encode(), SelItem::make(SelItem::Joint, 19, 3, QStringLiteral("Actor1(Live)")).encode());
    EXPECT_EQ(view.model()->suitNumber, 0u) << "the model's actor is the panel's to set";
}

} // namespace
