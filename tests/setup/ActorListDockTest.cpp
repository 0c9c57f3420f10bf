// Live actors made by the device list on the 3D view's template, without the USB library: their
// rows, the placeholder for suit 0, the refusals of suit 0, the context menu and the failures.

#include "DeviceListFixture.h"
#include "QStringPrinter.h"

#include "actor/ActorItem.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "setup/NodePowerOff.h"
#include "setup/deviceTreeItem.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QSignalSpy>

namespace {

using DeviceList = DeviceListFixture;

// A name's number follows the actors present, not a running total. The placeholder takes Actor1
// and leaves, and suit 7 is then Actor1 again; a counter that only grew would give it Actor2.
TEST_F(DeviceList, ActorsAreNamedByTheirCountAndThePlaceholderLeavesEverywhere)
{
    // The view may already hold actors, so later checks compare with this baseline, not with zero.
    const unsigned before = actorsInScene();
    const unsigned decorated =
        panel.viewerWidget->getGravityGroup()->getNumChildren() + panel.viewerWidget->getTrackGroup()->getNumChildren();
    // Counts afresh at each call, while `decorated` stays the starting sum. One marker and one
    // track therefore show as a difference of 2.
    auto decorations = [&] {
        return panel.viewerWidget->getGravityGroup()->getNumChildren()
               + panel.viewerWidget->getTrackGroup()->getNumChildren();
    };
    ASSERT_TRUE(devices.createLiveActor(0));
    // The reference keeps the model alive after its removal, so the later scene counts show that
    // it was taken out, not merely destroyed.
    const osg::ref_ptr<ActorModel> placeholder = devices.getActorModel(0);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->getName(), "Actor1(Live)");
    EXPECT_EQ(placeholder->getConnection().toStrongRef()->getSuitNumber(), 0u);
    EXPECT_EQ(actorsInScene(), before + 1);
    EXPECT_EQ(decorations(), decorated + 2);
    EXPECT_EQ(recorder.connections().size(), 1);
    EXPECT_EQ(replay.connections().size(), 1);
    ASSERT_EQ(rows().rowCount(), 1);
    EXPECT_EQ(text(actorRow(0)), QStringLiteral("Actor1(Live)"));
    // One child row for each node, numbered 0 to 16.
    EXPECT_EQ(rows().rowCount(actorRow(0)), 17);
    EXPECT_FALSE(devices.treeView()->currentIndex().isValid()) << "nothing is selected";
    EXPECT_TRUE(devices.treeView()->isExpanded(actorRow(0)));

    devices.removePlaceholderActor();
    EXPECT_FALSE(devices.getActorItem(0));
    EXPECT_FALSE(devices.getActorModel(0)) << "asking adds no entry";
    EXPECT_EQ(rows().rowCount(), 0);
    EXPECT_EQ(actorsInScene(), before);
    EXPECT_EQ(decorations(), decorated) << "its marker and track leave the hidden groups too";
    EXPECT_TRUE(recorder.connections().isEmpty());
    EXPECT_TRUE(replay.connections().isEmpty());

    // Replay is switched on first so that the return to 0 below can be seen. Without this step a
    // `replayMode` already at 0 would pass unnoticed.
    panel.setReplayMode(true);
    ActorItem *first = devices.createLiveActor(7);
    ASSERT_TRUE(first);
    EXPECT_EQ(panel.replayMode, 0) << "a new live actor brings the view back to real time";
    EXPECT_EQ(first->getName(), QStringLiteral("Actor1(Live)"));
    EXPECT_EQ(first->getSuitNumber(), 7);
    EXPECT_EQ(first->getStatus(), QStringLiteral("未校准"));
    EXPECT_EQ(devices.getActorModel(7)->getConnection().toStrongRef()->getSuitNumber(), 7u)
        << "the template's suit number is replaced";
    ASSERT_TRUE(devices.createLiveActor(8));
    EXPECT_EQ(devices.getActorModel(8)->getName(), "Actor2(Live)");
    EXPECT_EQ(text(actorRow(1)), QStringLiteral("Actor2(Live)"));
    // Node 16 is the last child of the second actor. Its item carries the suit number 8 of its
    // actor, so a node row leads to a suit without going through its parent.
    EXPECT_EQ(rows().itemAt(nodeRow(1, 16)).suitNumber, 8u);
    EXPECT_EQ(actorsInScene(), before + 2);
}

// A suit can be reported while no suit object exists for it. The actor is still made and takes the
// placeholder's place, but its connection stays Idle and no selection is announced.
TEST_F(DeviceList, SuitReportedWithoutTheLibraryReplacesThePlaceholderButBindsNothing)
{
    ASSERT_TRUE(devices.createLiveActor(0));
    QSignalSpy selected(&devices, &ActorListDock::suitSelected);
    devices.onNewSuitCreated(DARVETH_K7, 7);
    ASSERT_TRUE(devices.getActorItem(7));
    EXPECT_FALSE(devices.getActorItem(0));
    EXPECT_EQ(rows().rowCount(), 1);
    // Still one row, now numbered 7: the placeholder was replaced, not joined by a second actor.
    EXPECT_EQ(rows().itemAt(actorRow(0)).suitNumber, 7u);
    EXPECT_EQ(recorder.connections().size(), 1) << "the placeholder's registration went with it";
    EXPECT_EQ(selected.count(), 0) << "without the suit object nothing is bound or selected";
    EXPECT_EQ(devices.getActorModel(7)->getConnection().toStrongRef()->getMode(), ModelConnection::Idle);

    devices.onNewSuitCreated(DARVETH_K7, 7);
    EXPECT_EQ(rows().rowCount(), 1) << "a suit already listed keeps its actor";
}

// Suit number 0 is the placeholder's, never a suit's: a suit reported with it is refused and
// the placeholder stays; every refusal says why.
TEST_F(DeviceList, SuitNumberZeroIsRefusedWithAReason)
{
    ASSERT_TRUE(devices.createLiveActor(0));
    // Holding the reference also keeps the address from being reused, so the pointer comparison
    // below proves that this is the same actor and not a new one for suit 0.
    const osg::ref_ptr<ActorModel> placeholder = devices.getActorModel(0);
    devices.onNewSuitCreated(DARVETH_K7, 0);
    EXPECT_EQ(devices.getActorModel(0), placeholder) << "the placeholder stays";
    EXPECT_EQ(rows().rowCount(), 1);
    // A second registration here would mean the refused suit had been partly added before the
    // refusal.
    EXPECT_EQ(recorder.connections().size(), 1);
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().front().text.contains(QStringLiteral("编号0"))) << prompts().front().text.toStdString();

    // Selecting the placeholder makes it current; the calibration page refuses it, saying why.
    select(nodeRow(0, 2));
    EXPECT_EQ(operations.suitNumber, 0u);
    EXPECT_EQ(operations.actorName, QStringLiteral("Actor1(Live)"));
    // The refusal of the reported suit left one notice. Clearing it lets the next count of 1 stand
    // for the calibration page's refusal alone.
    prompts().clear();
    operations.onStartStandard();
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().front().text.contains(QStringLiteral("编号0")));
}

// Power-off commands address the current row's suit, and only a suit: without a current row or
// on the placeholder no command leaves, and a notice says why.
TEST_F(DeviceList, PowerOffAddressesOnlyTheCurrentRowsSuit)
{
    // Making an actor selects no row, so the first command below meets a tree without a current
    // index.
    ASSERT_TRUE(devices.createLiveActor(0));
    devices.onCloseAllNodes();
    EXPECT_TRUE(devices.powerOff().isIdle()) << "no current row: no suit addressed";
    select(nodeRow(0, 5));
    devices.onCloseAllNodes();
    EXPECT_TRUE(devices.powerOff().isIdle()) << "the placeholder is no suit";
    // One notice for each refused command. The last belongs to the placeholder, which is why
    // `back()` is the one searched for the number.
    ASSERT_EQ(prompts().size(), 2);
    EXPECT_TRUE(prompts().back().text.contains(QStringLiteral("编号0")));

    devices.removePlaceholderActor();
    ASSERT_TRUE(devices.createLiveActor(7));
    // Connected before any command is given, so that no ended sequence is missed. The targets are
    // stored in the order in which their sequences end.
    std::vector<NodePowerOff::Target> ended;
    QObject::connect(&devices.powerOff(), &NodePowerOff::sequenceEnded,
                     [&](const NodePowerOff::Target &target) { ended.push_back(target); });
    // The kind of row sets the scope of the command: node row 5 addresses node 5 of suit 7, while
    // the actor row addresses `AllNodes` of the same suit.
    select(nodeRow(0, 5));
    devices.onCloseAllNodes();
    select(actorRow(0));
    devices.onCloseAllNodes();
    // Both commands are given before this wait, so the second may arrive while the first still
    // runs. Two entries in order show that neither was dropped or merged.
    ASSERT_TRUE(waitFor([&] { return devices.powerOff().isIdle(); }));
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].suitNumber, 7u);
    EXPECT_EQ(ended[0].node, 5);
    EXPECT_EQ(ended[1].suitNumber, 7u);
    EXPECT_EQ(ended[1].node, NodePowerOff::AllNodes);
}

// The power-off entry is there whatever is selected, even with no current row. The plot entry
// depends on a node row being current when the menu is built.
TEST_F(DeviceList, ContextMenuPlotsNodeRowsOnly)
{
    ASSERT_TRUE(devices.createLiveActor(7));
    // Builds a new menu at each call, so the entries reflect the selection at that moment. The
    // menu is destroyed on return, hence the texts are copied out first.
    auto entries = [&] {
        const std::unique_ptr<QMenu> menu = devices.nodeOperatorMenu();
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        return texts;
    };
    EXPECT_EQ(entries(), QStringList{QStringLiteral("关机")});
    select(actorRow(0));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("关机")});
    // The third argument is the column. A node row counts as such from a column other than the
    // first one too.
    select(nodeRow(0, 3, 2));
    // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
    // further macro arguments.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("关机"), QStringLiteral("欧拉角")}));

    // "欧拉角" asks for a plot of the node; on an actor row nothing is asked.
    std::vector<SelItem> asked;
    QObject::connect(&devices, &ActorListDock::plotRequested, [&](const SelItem &source) { asked.push_back(source); });
    // Asked once on the node row and once on the actor row. The single entry in `asked` must come
    // from the first call, which the comparison with node 3 confirms.
    devices.onPlotEuler();
    select(actorRow(0));
    devices.onPlotEuler();
    ASSERT_EQ(asked.size(), 1u);
    // The encoded forms are compared, which covers kind, node, suit number and actor name in one
    // check.
    EXPECT_EQ(asked[0].encode(), SelItem::make(SelItem::SensorNode, 3, 7, QStringLiteral("Actor1(Live)")).encode());
}

TEST_F(DeviceList, SelectingAnyRowOfAnActorMakesItCurrent)
{
    // The spy is in place before the actor is made, so the count of 1 after the first selection
    // also shows that making an actor announces nothing.
    QSignalSpy selected(&devices, &ActorListDock::suitSelected);
    ASSERT_TRUE(devices.createLiveActor(0));
    select(nodeRow(0, 3));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.last().at(0).value<uint32_t>(), 0u);
    EXPECT_EQ(selected.last().at(1).toString(), QStringLiteral("Actor1(Live)"));
    // The selected placeholder leaves: no row is current, and the root stands in.
    devices.removePlaceholderActor();
    EXPECT_FALSE(devices.treeView()->currentIndex().isValid());
    EXPECT_EQ(selected.last().at(0).value<uint32_t>(), 0u);
    // The suit number is 0 both for the placeholder and for no actor at all. Only the empty name
    // tells the two apart.
    EXPECT_TRUE(selected.last().at(1).toString().isEmpty());

    ASSERT_TRUE(devices.createLiveActor(7));
    ASSERT_TRUE(devices.createLiveActor(8));
    // Node 12 under the second actor stands for suit 8; the selected node's own number plays no
    // part in the signal.
    select(nodeRow(1, 12));
    EXPECT_EQ(selected.last().at(0).value<uint32_t>(), 8u);
    EXPECT_EQ(selected.last().at(1).toString(), QStringLiteral("Actor2(Live)"));
    select(actorRow(0));
    EXPECT_EQ(selected.last().at(0).value<uint32_t>(), 7u);
    EXPECT_EQ(selected.last().at(1).toString(), QStringLiteral("Actor1(Live)"));
}

// Which actor is followed is settled when `onSetFollowCurModel` is called, from the row current at
// that time.
TEST_F(DeviceList, FollowTakesTheCurrentRowsActor)
{
    ASSERT_TRUE(devices.createLiveActor(7));
    ASSERT_TRUE(devices.createLiveActor(8));
    const osg::ref_ptr<ActorModel> first = devices.getActorModel(7);
    const osg::ref_ptr<ActorModel> second = devices.getActorModel(8);
    // Each skeleton stands at its own distance, so the origin a callback reports tells whose
    // skeleton it was taken from: 1 for suit 7, 2 for suit 8.
    first->getSkeleton()->setMatrix(osg::Matrixd::translate(1.0, 0.0, 0.0));
    second->getSkeleton()->setMatrix(osg::Matrixd::translate(2.0, 0.0, 0.0));

    devices.onSetFollowCurModel(true);
    // No current row means suit 0, which has no actor here.
    EXPECT_EQ(first->getCallback()->followOrigin(), osg::Vec3d()) << "no current row: suit 0's actor only";
    EXPECT_EQ(second->getCallback()->followOrigin(), osg::Vec3d());
    select(nodeRow(1, 0));
    // Asked again now that a row is current, because the first call found none.
    devices.onSetFollowCurModel(true);
    EXPECT_EQ(second->getCallback()->followOrigin(), osg::Vec3d(2.0, 0.0, 0.0));
}

// The list is as wide as its columns: every battery text shows whole ("充电中" the widest, which
// a node reports long after its row was fitted), and nothing lies beyond the list's width.
TEST_F(DeviceList, EveryColumnShowsItsTextsWhole)
{
    ASSERT_TRUE(devices.createLiveActor(7));
    ASSERT_TRUE(devices.createLiveActor(8));
    // The geometry read below needs a shown widget that has been laid out.
    devices.show();
    using Status = MotionCaptureSuit::DVK7SensorStatus;
    // The two actors differ in the third field only, so the column is measured with the charging
    // text in one and with a full number in the other. Both arrive after the rows were made.
    rows().onSensorStatusChanged(7, std::vector<Status>(17, Status{1, 1, deviceTreeModel::Charging, 1, 0, 0, 3, 0}));
    rows().onSensorStatusChanged(8, std::vector<Status>(17, Status{1, 1, 100, 1, 0, 0, 3, 0}));
    // Lets pending layout and resize events run before any width is read.
    QCoreApplication::processEvents();

    QTreeView *tree = devices.treeView();
    EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0) << "a column lies beyond the list's width";
    // A styled item draws its text inside a margin on either side.
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    for (int actor = 0; actor < 2; ++actor) {
        for (int node = 0; node < 17; ++node) {
            const QModelIndex battery = nodeRow(actor, node, deviceTreeModel::BatteryColumn);
            // This relies on the actor rows being expanded: for a row under a collapsed parent the
            // tree returns an empty rectangle, and the check would fail on width 0.
            EXPECT_GE(tree->visualRect(battery).width(), tree->fontMetrics().horizontalAdvance(text(battery)) + margins)
                << "actor " << actor << ", node " << node << ": " << text(battery).toStdString();
        }
    }
    // The headers have texts of their own, which can be wider than the cells below them.
    for (int column = 0; column < rows().columnCount(); ++column)
        EXPECT_GE(tree->header()->sectionSize(column), tree->header()->sectionSizeHint(column)) << "header " << column;
}

class DeviceListWithoutTemplate : public DeviceListFixture
{
protected:
    // The test framework builds fixtures without arguments, so the list for the base class is
    // fixed here.
    DeviceListWithoutTemplate() : DeviceListFixture({QStringLiteral("Templates")}) {}
};

// Two failures in turn, an absent template and then an unreadable one, must each leave a notice
// with the template's path and no trace in the rows, the scene or the registrations.
TEST_F(DeviceListWithoutTemplate, MissingOrBrokenConnectionTemplateMakesNoActorAndSaysWhy)
{
    const unsigned before = actorsInScene();
    const auto decorations = [this] {
        return panel.viewerWidget->getGravityGroup()->getNumChildren()
               + panel.viewerWidget->getTrackGroup()->getNumChildren();
    };
    const unsigned decorated = decorations();
    EXPECT_EQ(devices.createLiveActor(0), nullptr);
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().front().text.contains(QString::fromLatin1(ActorListDock::connectionTemplate)));

    // Opening a file for writing does not create its folders, so they are made first.
    ASSERT_TRUE(QDir(work.path()).mkpath(QStringLiteral("Resources/Templates")));
    QFile broken(work.filePath(QString::fromLatin1(ActorListDock::connectionTemplate)));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Neither element is closed, so the file exists and opens but is not well-formed XML.
    broken.write("<ModelConnection><unclosed>");
    // Closing flushes the buffered text, so the next attempt reads all of it.
    broken.close();
    // The second failure goes in through a reported suit, so that path has to cope with a failed
    // creation as the direct call does.
    devices.onNewSuitCreated(DARVETH_K7, 7);
    ASSERT_EQ(prompts().size(), 2);
    EXPECT_TRUE(prompts().back().text.contains(QString::fromLatin1(ActorListDock::connectionTemplate)));

    EXPECT_FALSE(devices.getActorItem(0));
    EXPECT_FALSE(devices.getActorItem(7));
    EXPECT_EQ(rows().rowCount(), 0);
    EXPECT_EQ(actorsInScene(), before) << "the template's copy leaves the view again";
    EXPECT_EQ(decorations(), decorated) << "with its marker and track";
    EXPECT_TRUE(recorder.connections().isEmpty());
    EXPECT_TRUE(replay.connections().isEmpty());
}

} // namespace
