/*
 * Drives a MainView panel as a user would, by triggering its menu actions, sending mouse events to
 * its tool buttons and calling the viewer's press and release handlers, then reads the result from
 * widget texts, check marks, the view grid, the floor's node mask and the camera manipulator.
 * Widgets and actions are looked up by Qt object name, so those names are part of what the tests
 * pin down. Each test gets a new panel, but the floor is reached through the AppContext singleton.
 * The four-view layout is finished by a timer, so that test runs the event loop before it counts
 * grid cells.
 */
#include "actor/AppContext.h"
#include "scene/MCManipulator.h"
#include "scene/MainView.h"
#include "scene/QPRButton.h"
#include "scene/SceneReplay.h"
#include "scene/ToolkitDraw.h"
#include "scene/ViewerWidget.h"

#include <QAction>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class ViewPanel : public ::testing::Test
{
protected:
    // findChild gives null when no child bears the name, and the tests mostly use the result
    // unchecked, so renaming an object in the panel makes them crash rather than fail an
    // expectation.
    QAction *action(const char *name) const { return panel.findChild<QAction *>(QLatin1String(name)); }
    template <typename T>
    T *widget(const char *name) const
    {
        return panel.findChild<T *>(QLatin1String(name));
    }
    QString modeText() const { return widget<QPushButton>("modeButton")->text(); }

    MainView panel;
};

// Keeps the menu's own order, so comparing the list also fixes the order of the entries.
QStringList menuTexts(QPushButton *button)
{
    QStringList texts;
    for (QAction *entry : button->menu()->actions())
        texts << entry->text();
    return texts;
}

} // namespace

TEST_F(ViewPanel, StartsInRealTimeModeWithOneViewAndTheFloor)
{
    EXPECT_EQ(panel.objectName(), "MainView");
    EXPECT_EQ(panel.windowTitle(), "MainView");
    EXPECT_EQ(panel.replayMode, 0);
    EXPECT_EQ(modeText(), QStringLiteral(" 实时模式"));
    EXPECT_EQ(widget<QPushButton>("viewStyleBtn")->text(), QStringLiteral(" 视 图"));
    EXPECT_EQ(menuTexts(widget<QPushButton>("modeButton")), (QStringList{"实时模式", "回放模式"}));
    EXPECT_EQ(menuTexts(widget<QPushButton>("viewStyleBtn")), (QStringList{"主视图", "四窗口", "全屏幕", "地平面"}));
    EXPECT_TRUE(action("MainViewAct")->isChecked());
    EXPECT_FALSE(action("fourViewAct")->isChecked());
    EXPECT_TRUE(action("ShowFloarAct")->isChecked());
    EXPECT_TRUE(action("_NormalModelAction")->isChecked());
    EXPECT_FALSE(action("_ReplayModelAction")->isChecked());
    EXPECT_EQ(action("FullWindow")->toolTip(), QStringLiteral("全屏显示"));
    EXPECT_TRUE(widget<QToolButton>("toolButton_5")->isHidden());
    // The viewer must sit inside the named container, not directly under the panel.
    EXPECT_EQ(panel.viewerWidget->parentWidget(), widget<QWidget>("MainShower"));

    const struct
    {
        const char *name;
        const char *toolTip;
    } tools[] = {{"rollButton", "旋转"}, {"moveButton", "平移"}, {"scaleButton", "放缩"}, {"followButton", "场景跟随"}};
    for (const auto &tool : tools) {
        auto *button = widget<QAbstractButton>(tool.name);
        // Asserted, not expected, because the lines below dereference the button.
        ASSERT_TRUE(button) << tool.name;
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(tool.toolTip));
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_FALSE(button->icon().isNull()) << tool.name << ": icons are read from Resources/Images";
    }
    EXPECT_TRUE(widget<QToolButton>("followButton")->isCheckable());
}

// The repeated steps matter: triggering a checkable action toggles it, so choosing the current
// mode again would clear its check unless the panel sets it back. Going from replay to replay must
// leave mode 1, its text and both checks as they were.
TEST_F(ViewPanel, ModeActionsSwitchTextChecksAndFlag)
{
    const struct
    {
        const char *action;
        int mode;
        const char *text;
    } steps[] = {{"_ReplayModelAction", 1, "回放模式"},
                 {"_ReplayModelAction", 1, "回放模式"},
                 {"_NormalModelAction", 0, "实时模式"},
                 {"_NormalModelAction", 0, "实时模式"},
                 {"_ReplayModelAction", 1, "回放模式"}};
    for (const auto &step : steps) {
        action(step.action)->trigger();
        EXPECT_EQ(panel.replayMode, step.mode) << step.action;
        EXPECT_EQ(modeText(), QString::fromUtf8(step.text));
        EXPECT_EQ(action("_ReplayModelAction")->isChecked(), step.mode == 1);
        EXPECT_EQ(action("_NormalModelAction")->isChecked(), step.mode == 0);
    }
}

// A replay that refuses the switch (a recording runs) leaves the panel as it was, the menu's
// checks included, which the triggered action would otherwise have toggled.
TEST_F(ViewPanel, RefusedSwitchChangesNothing)
{
    struct RefusingReplay : SceneReplay
    {
        // Returning the argument accepts live mode and refuses replay: a request for replay passes
        // false and gets false back.
        bool setReplayMode(bool live) override
        {
            ++calls;
            return live;
        }
        std::vector<const ActorModel *> replayedActors() const override { return {}; }
        int calls = 0;
    } replay;
    panel.setReplay(&replay);
    const QString before = modeText();

    action("_ReplayModelAction")->trigger();
    // One trigger asks the replay once; the panel must not ask again while it puts the checks
    // back.
    EXPECT_EQ(replay.calls, 1);
    EXPECT_EQ(panel.replayMode, 0);
    EXPECT_EQ(modeText(), before);
    EXPECT_FALSE(action("_ReplayModelAction")->isChecked());
    EXPECT_TRUE(action("_NormalModelAction")->isChecked());
    // The replay is local to this test while the panel lives on until the fixture is destroyed, so
    // it is detached before it goes out of scope.
    panel.setReplay(nullptr);
}

TEST_F(ViewPanel, ViewStyleChecksFollowTheLastChoice)
{
    QGridLayout *grid = panel.viewerWidget->getGridLayout();
    action("fourViewAct")->trigger();
    EXPECT_TRUE(action("fourViewAct")->isChecked());
    EXPECT_FALSE(action("MainViewAct")->isChecked());
    // The view manager lays the four views out from a timer once they exist.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->count() == 4; }, 10000));
    EXPECT_EQ(panel.viewerWidget->getNumViews(), 4u);

    action("MainViewAct")->trigger();
    EXPECT_TRUE(action("MainViewAct")->isChecked());
    EXPECT_FALSE(action("fourViewAct")->isChecked());
    // Going back to one view takes effect within the trigger, so nothing is waited for here.
    EXPECT_EQ(grid->count(), 1);
    EXPECT_EQ(panel.viewerWidget->getNumViews(), 1u);

    // Choosing the checked entry again leaves it checked.
    action("MainViewAct")->trigger();
    EXPECT_TRUE(action("MainViewAct")->isChecked());
}

TEST_F(ViewPanel, FloorActionSwitchesOnlyThePlane)
{
    ToolkitDraw *toolkit = AppContext::instance()->toolkitDraw;
    ASSERT_TRUE(toolkit && toolkit->floorPlane);
    // The plane is a drawable of its parent geode. The loop below starts at 1 because the plane is
    // expected at index 0; adding a drawable before it would break the test.
    osg::Geode *floor = toolkit->floorPlane->getParent(0)->asGeode();
    action("ShowFloarAct")->trigger();
    // A node mask of 0 takes the plane out of every traversal, while the other drawables in the
    // geode keep theirs.
    EXPECT_EQ(toolkit->floorPlane->getNodeMask(), 0u);
    for (unsigned int i = 1; i < floor->getNumDrawables(); ++i)
        EXPECT_NE(floor->getDrawable(i)->getNodeMask(), 0u);
    action("ShowFloarAct")->trigger();
    // Showing the plane again sets the mask to exactly 1, not to OSG's default of all bits.
    EXPECT_EQ(toolkit->floorPlane->getNodeMask(), 1u);
}

TEST_F(ViewPanel, HeldToolButtonsLatchTheMainCamera)
{
    panel.resize(640, 480);
    osg::ref_ptr<MCManipulator> camera = panel.viewerWidget->getManipulator();
    auto *roll = widget<QPRButton>("rollButton");
    QSignalSpy clicks(roll, &QPushButton::clicked);
    QTest::mousePress(roll, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(camera->rollLatch);
    // The button reacts to the press without going down as a normal push button does, hence also
    // no clicked signal after the release.
    EXPECT_FALSE(roll->isDown());
    QTest::mouseRelease(roll, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(camera->rollLatch);
    EXPECT_EQ(clicks.count(), 0);

    // With the scale button held, 20 pixels upwards are one zoom step of a tenth.
    const osg::Vec3f before = camera->viewVector;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(100, 100), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    panel.viewerWidget->onButtonScalePressed(&press);
    EXPECT_TRUE(camera->scaleLatch);
    // The move goes straight to the panel, as it would arrive while the button is held. Both local
    // y (5 to -15) and global y (100 to 80) drop by 20, which shortens the view vector to 0.9 of
    // its length.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, -15), QPointF(100, 80), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &move);
    EXPECT_NEAR((camera->viewVector - before * 0.9f).length(), 0.0f, 1e-5f);
    panel.viewerWidget->onButtonScaleReleased();
    EXPECT_FALSE(camera->scaleLatch);

    // A press at x = 0 leaves no press point: moves change nothing.
    QMouseEvent edge(QEvent::MouseButtonPress, QPointF(0, 5), QPointF(0, 100), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    panel.viewerWidget->onButtonScalePressed(&edge);
    const osg::Vec3f held = camera->viewVector;
    // The same move as above, which zoomed after a press at x = 5, so an unchanged vector shows
    // that the edge press was not taken as a start.
    QCoreApplication::sendEvent(&panel, &move);
    EXPECT_EQ(camera->viewVector, held);
    panel.viewerWidget->onButtonScaleReleased();
}
