// The joint tree: its fixed rows, the current actor, which rows can be dragged and what each row
// stands for on a plot.

#include "ModelChecks.h"
#include "QStringPrinter.h"

#include "setup/KineTreeModel.h"
#include "setup/kinematicsTreeView.h"

#include <QTreeView>

#include <gtest/gtest.h>

namespace {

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
    ASSERT_EQ(model.rowCount(group(0)), 23);
    ASSERT_EQ(model.rowCount(group(1)), 22);
    EXPECT_EQ(model.data(named(0, 0)).toString(), QStringLiteral("Pelvis"));
    EXPECT_EQ(model.data(named(0, 9), Qt::EditRole).toString(), QStringLiteral("RightForeArm"));
    EXPECT_EQ(model.data(named(1, 19)).toString(), QStringLiteral("LeftKnee"));
    EXPECT_EQ(model.data(named(1, 21)).toString(), QStringLiteral("LeftBallFoot"));
    EXPECT_FALSE(model.data(named(1, 21), Qt::DecorationRole).isValid());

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
    for (const QModelIndex &index : {actor(), group(0), group(1)})
        EXPECT_FALSE(model.flags(index) & Qt::ItemIsDragEnabled) << model.data(index).toString().toStdString();
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
}

TEST_F(JointTree, RowsStandForSegmentsOrJoints)
{
    struct Case
    {
        QModelIndex index;
        int32_t kind;
        uint8_t row;
    };
    const Case cases[] = {
        {named(0, 9), 2, 9},  // RightForeArm
        {named(0, 22), 2, 22}, // LeftToe
        {named(1, 19), 3, 19}, // LeftKnee
        {actor(), 2, 0},
        {group(0), 2, 0},
        {group(1), 2, 1},
    };
    for (const Case &c : cases) {
        const PlotSource source = model.sourceOf(c.index, 3, QStringLiteral("Actor1(Live)"));
        EXPECT_EQ(source.kind, c.kind) << model.data(c.index).toString().toStdString();
        EXPECT_EQ(source.row, c.row) << model.data(c.index).toString().toStdString();
        EXPECT_EQ(source.suitNumber, 3u);
        EXPECT_EQ(source.actorName, QStringLiteral("Actor1(Live)"));
    }

    // A row under a third group is no source.
    ASSERT_TRUE(model.insertRows(2, 1, actor()));
    ASSERT_TRUE(model.insertRows(0, 1, group(2)));
    const PlotSource none = model.sourceOf(named(2, 0), 3, QString());
    EXPECT_EQ(none.kind, PlotSource::NoSource);
    EXPECT_EQ(none.row, 0);
    EXPECT_EQ(model.mimeData({}), nullptr);
    EXPECT_EQ(checks.failures(), QStringList());
}

// The context menu's plot takes the view's own actor, and needs a current row.
TEST(JointTreeView, PlotsTheCurrentRowOfTheViewsActor)
{
    kinematicsTreeView view;
    std::vector<PlotSource> asked;
    QObject::connect(&view, &kinematicsTreeView::plotRequested, [&](const PlotSource &source) { asked.push_back(source); });
    view.onPlotEuler();
    EXPECT_TRUE(asked.empty()) << "no current row";

    view.suitNumber = 3;
    view.actorName = QStringLiteral("Actor1(Live)");
    const QModelIndex actor = view.model()->index(0, 0);
    view.treeView()->setCurrentIndex(view.model()->index(19, 0, view.model()->index(1, 0, actor)));
    view.onPlotEuler();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, PlotSource::Joint);
    EXPECT_EQ(asked[0].row, 19);
    EXPECT_EQ(asked[0].suitNumber, 3u);
    EXPECT_EQ(asked[0].actorName, QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(view.model()->suitNumber, 0u) << "the model's actor is the panel's to set";
}

} // namespace
