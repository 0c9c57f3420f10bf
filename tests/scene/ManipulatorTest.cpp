/*
 * Feeds hand-made OSG events and direct calcMovement calls to the main view's manipulator and to
 * the one for the other views, and checks the camera they produce. Nothing is rendered: position
 * and look direction are read back from the manipulator's matrix. A manipulator first gets a scene
 * node and then a home call, since home does nothing without a node. Drags need a push before them
 * to set the point they are measured from. Expected positions are worked out from the home pose,
 * so changing that pose or a speed factor changes most of the numbers here.
 */
#include "scene/MCManipulator.h"
#include "scene/MCManipulatorForNoMainView.h"
#include "scene/ViewerWidget.h"

#include <osg/Group>
#include <osgGA/GUIActionAdapter>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

using osgGA::GUIEventAdapter;

namespace {

// Stands in for the viewer and counts redraw requests, the one sign by which a test can tell a
// drag that moved the camera from one that was merely consumed. The other overrides are there
// because the base class declares them pure virtual.
struct CountingActions : osgGA::GUIActionAdapter
{
    void requestRedraw() override { ++redraws; }
    void requestContinuousUpdate(bool) override {}
    void requestWarpPointer(float, float) override {}
    int redraws = 0;
};

osg::ref_ptr<GUIEventAdapter> event(GUIEventAdapter::EventType type, float x = 0.0f, float y = 0.0f,
                                    unsigned int buttons = 0, unsigned int modifiers = 0)
{
    osg::ref_ptr<GUIEventAdapter> ea = new GUIEventAdapter;
    ea->setEventType(type);
    // With a range of -1 to 1 and y pointing up, OSG's normalized coordinates equal the raw ones:
    // x = 0.1 gives (0.1 + 1) / 2 * 2 - 1 = 0.1. The tests can therefore state drags directly in
    // normalized units.
    ea->setInputRange(-1.0f, -1.0f, 1.0f, 1.0f);
    ea->setMouseYOrientation(GUIEventAdapter::Y_INCREASING_UPWARDS);
    ea->setX(x);
    ea->setY(y);
    ea->setButtonMask(buttons);
    ea->setModKeyMask(modifiers);
    return ea;
}

osg::ref_ptr<GUIEventAdapter> wheel(GUIEventAdapter::ScrollingMotion motion)
{
    osg::ref_ptr<GUIEventAdapter> ea = event(GUIEventAdapter::SCROLL);
    ea->setScrollingMotion(motion);
    return ea;
}

osg::ref_ptr<GUIEventAdapter> key(int code)
{
    osg::ref_ptr<GUIEventAdapter> ea = event(GUIEventAdapter::KEYDOWN);
    ea->setKey(code);
    return ea;
}

osg::Vec3d position(const osgGA::CameraManipulator &m)
{
    // getMatrix is the camera's pose in the world, not the view matrix, so its translation is the
    // eye point.
    return m.getMatrix().getTrans();
}

// Where the camera looks, in world axes.
osg::Vec3d lookDirection(const osgGA::CameraManipulator &m)
{
    // An OSG camera looks down its own negative z axis; rotating that axis by the pose gives a
    // unit vector.
    return m.getMatrix().getRotate() * osg::Vec3d(0.0, 0.0, -1.0);
}

void expectNear(const osg::Vec3d &actual, const osg::Vec3d &expected, double tolerance = 1e-5)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

bool finite(const osg::Matrixd &m)
{
    for (int i = 0; i < 16; ++i) {
        // Tests each entry by itself, since a NaN or an infinity in one of them is enough to spoil
        // the view.
        if (!std::isfinite(m.ptr()[i]))
            return false;
    }
    return true;
}

class MainManipulator : public ::testing::Test
{
protected:
    MainManipulator()
    {
        manipulator->setNode(new osg::Group);
        // Home asks for one redraw itself, so the counter stands at 1 when a test body starts.
        // Later checks compare with 1, not with 0.
        manipulator->home(*event(GUIEventAdapter::FRAME), actions);
    }

    // A press at the origin and a drag by (dx, dy) with the same buttons and modifiers.
    bool drag(float dx, float dy, unsigned int buttons, unsigned int modifiers = 0)
    {
        manipulator->handle(*event(GUIEventAdapter::PUSH, 0.0f, 0.0f, buttons, modifiers), actions);
        // Only the drag's result is returned; the push merely sets the starting point.
        return manipulator->handle(*event(GUIEventAdapter::DRAG, dx, dy, buttons, modifiers), actions);
    }

    // Created without a viewer widget, so tests on this fixture must not send Escape, which is
    // meant for the viewer.
    osg::ref_ptr<MCManipulator> manipulator = new MCManipulator(nullptr);
    CountingActions actions;
};

} // namespace

TEST_F(MainManipulator, HomeStandsBehindTheOriginLookingAlongYSlightlyDown)
{
    expectNear(position(*manipulator), osg::Vec3d(0.0, -5.0, 1.5));
    const osg::Vec3d look = lookDirection(*manipulator);
    // The downward tilt is pi/2 - 5pi/11 = pi/22, about 8.2 degrees, which gives z near -0.142 and
    // y near 0.990. This is not the direction to the origin, which would be about 16.7 degrees
    // down.
    EXPECT_NEAR(look.z(), -std::sin(osg::PI / 2.0 - 5.0 * osg::PI / 11.0), 1e-9);
    EXPECT_GT(look.y(), 0.98);
    expectNear(manipulator->viewVector, osg::Vec3d(0.0, -5.0, 1.5));

    // Without a scene node home changes nothing.
    osg::ref_ptr<MCManipulator> bare = new MCManipulator(nullptr);
    // The missing node leaves the pose at its initial state, with the eye at the origin.
    bare->home(*event(GUIEventAdapter::FRAME), actions);
    expectNear(position(*bare), osg::Vec3d());
}

TEST_F(MainManipulator, WheelZoomStopsOneUnitShortOfTheTarget)
{
    // The home distance is sqrt(25 + 2.25), about 5.22. Each step up multiplies it by 0.85, so ten
    // steps leave about 1.03. An eleventh would give about 0.87, below the limit of 1, and is
    // refused.
    const float start = manipulator->viewVector.length();
    for (int step = 1; step <= 10; ++step) {
        EXPECT_TRUE(manipulator->handle(*wheel(GUIEventAdapter::SCROLL_UP), actions));
        EXPECT_NEAR(manipulator->viewVector.length(), start * std::pow(0.85, step), 1e-4);
    }
    const osg::Vec3d nearest = position(*manipulator);
    EXPECT_NEAR(manipulator->viewVector.length(), 1.03, 0.01);
    // Refused steps still count as handled, so the event does not travel on to other handlers.
    for (int step = 0; step < 3; ++step)
        EXPECT_TRUE(manipulator->handle(*wheel(GUIEventAdapter::SCROLL_UP), actions));
    expectNear(position(*manipulator), nearest);

    EXPECT_TRUE(manipulator->handle(*wheel(GUIEventAdapter::SCROLL_DOWN), actions));
    // A step down multiplies by 1.15, which is not the inverse of 0.85: one step up and one down
    // end at 0.9775 of the start.
    EXPECT_NEAR(manipulator->viewVector.length(), 1.15 * start * std::pow(0.85, 10), 1e-4);
    EXPECT_EQ(actions.redraws, 1) << "wheel steps ask for no redraw";
}

// One drag from the home pose, starting at the origin of the input range, with the camera position
// it must end in.
struct DragCase
{
    const char *name;
    unsigned int buttons;
    unsigned int modifiers;
    float dx, dy;
    // Whether the drag asks for a redraw beyond the one from home.
    bool moves;
    osg::Vec3d position; // camera position after the drag
};

class MainManipulatorDrag : public MainManipulator, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(MainManipulatorDrag, ButtonsAndModifiersChooseTheMovement)
{
    const DragCase &c = GetParam();
    const bool handled = drag(c.dx, c.dy, c.buttons, c.modifiers);
    // Holds for the cases that move nothing too: the manipulator consumes every drag in the table.
    EXPECT_TRUE(handled);
    expectNear(position(*manipulator), c.position, 1e-4);
    EXPECT_EQ(actions.redraws > 1, c.moves);
}

namespace {
// Sine and cosine of the orbit angle for a drag of 0.1, which turns the camera by 0.1 radians:
// from (0, -5) to about (-0.499, -4.975), with the height kept.
const double c01 = std::cos(0.1), s01 = std::sin(0.1);
// Ctrl with the right button scales the pan by 0.05 times the distance without raising the factor
// to 1. At distance 5.22 the same drag that pans -0.2 with the middle button gives only about
// -0.052 here.
const float sidePan = -0.2f * 0.05f * osg::Vec3f(0.0f, -5.0f, 1.5f).length();
} // namespace

// The table keeps a case to a line or two, as it reads best.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, MainManipulatorDrag,
    ::testing::Values(
        // Orbit by -dx about world z around the origin.
        DragCase{"LeftOrbits", GUIEventAdapter::LEFT_MOUSE_BUTTON, 0, 0.1f, 0.0f, true,
                 {-5.0 * s01, -5.0 * c01, 1.5}},
        DragCase{"MiddleWithAltOrbits", GUIEventAdapter::MIDDLE_MOUSE_BUTTON, GUIEventAdapter::MODKEY_ALT, 0.1f,
                 0.0f, true, {-5.0 * s01, -5.0 * c01, 1.5}},
        // 0.05 x 5.22 is below 1, so the pan factor is 1.
        DragCase{"MiddlePansWithFactorOne", GUIEventAdapter::MIDDLE_MOUSE_BUTTON, 0, 0.1f, 0.0f, true,
                 {-0.2, -5.0, 1.5}},
        DragCase{"CtrlRightPansSideways", GUIEventAdapter::RIGHT_MOUSE_BUTTON, GUIEventAdapter::MODKEY_CTRL, 0.1f,
                 0.0f, true, {sidePan, -5.0, 1.5}},
        DragCase{"RightAloneDoesNothing", GUIEventAdapter::RIGHT_MOUSE_BUTTON, 0, 0.1f, 0.1f, false,
                 {0.0, -5.0, 1.5}},
        DragCase{"CtrlShiftRightDoesNothing", GUIEventAdapter::RIGHT_MOUSE_BUTTON,
                 GUIEventAdapter::MODKEY_CTRL | GUIEventAdapter::MODKEY_SHIFT, 0.1f, 0.1f, false, {0.0, -5.0, 1.5}},
        DragCase{"LeftCtrlStillOrbits", GUIEventAdapter::LEFT_MOUSE_BUTTON, GUIEventAdapter::MODKEY_CTRL, 0.1f, 0.0f,
                 true, {-5.0 * s01, -5.0 * c01, 1.5}}),
    [](const ::testing::TestParamInfo<DragCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(MainManipulator, LatchesSelectTheMovementWithoutButtons)
{
    // The latches take the place of mouse buttons, so calcMovement gets a button mask of 0. A dy
    // of 0.1 scales the view vector by 0.9: -5 becomes -4.5 and 1.5 becomes 1.35.
    manipulator->scaleLatch = true;
    EXPECT_TRUE(manipulator->calcMovement(0.0f, 0.1f, 0));
    expectNear(manipulator->viewVector, osg::Vec3d(0.0, -4.5, 1.35));

    // The scale latch stays set here, and both others stay set in the step after, so each call
    // checks precedence and not just one latch alone.
    manipulator->moveLatch = true; // pan wins over zoom
    EXPECT_TRUE(manipulator->calcMovement(0.1f, 0.0f, 0));
    EXPECT_NEAR(manipulator->panSide.x(), -0.2f, 1e-6);

    manipulator->rollLatch = true; // orbit wins over pan
    const osg::Quat before = manipulator->m_rotation;
    EXPECT_TRUE(manipulator->calcMovement(0.1f, 0.0f, 0));
    EXPECT_NE(manipulator->m_rotation, before);
    EXPECT_NEAR(manipulator->panSide.x(), -0.2f, 1e-6);

    manipulator->rollLatch = manipulator->moveLatch = manipulator->scaleLatch = false;
    // With neither latch nor button there is no movement to choose, and the call reports that
    // nothing changed.
    EXPECT_FALSE(manipulator->calcMovement(0.1f, 0.1f, 0));
}

TEST_F(MainManipulator, FollowIgnoresMouseAndWheelButNotSpace)
{
    // Panning away first puts the camera at a place other than home; otherwise the check after
    // Space could not tell a reset from no movement.
    manipulator->calcMovement(0.3f, 0.0f, GUIEventAdapter::MIDDLE_MOUSE_BUTTON);
    manipulator->followLatch = true;
    const osg::Vec3d held = position(*manipulator);

    // While following, wheel and drags are consumed but have no effect on the pose.
    EXPECT_TRUE(manipulator->handle(*wheel(GUIEventAdapter::SCROLL_UP), actions));
    EXPECT_TRUE(manipulator->handle(*wheel(GUIEventAdapter::SCROLL_DOWN), actions));
    EXPECT_TRUE(drag(0.2f, 0.2f, GUIEventAdapter::LEFT_MOUSE_BUTTON));
    EXPECT_TRUE(drag(0.2f, 0.2f, GUIEventAdapter::MIDDLE_MOUSE_BUTTON));
    expectNear(position(*manipulator), held);

    EXPECT_TRUE(manipulator->handle(*key(GUIEventAdapter::KEY_Space), actions));
    // Home undoes the earlier pan as well as the orbit and distance.
    expectNear(position(*manipulator), osg::Vec3d(0.0, -5.0, 1.5));
    EXPECT_TRUE(manipulator->followLatch) << "home keeps the latches";
}

TEST_F(MainManipulator, CameraIsNeverPlacedFromAMatrix)
{
    const osg::Matrixd before = manipulator->getMatrix();
    // Both setters are called with a pose far from the current one, so an exact match afterwards
    // shows that they ignore their argument.
    manipulator->setByMatrix(osg::Matrixd::translate(7.0, 8.0, 9.0));
    manipulator->setByInverseMatrix(osg::Matrixd::translate(7.0, 8.0, 9.0));
    EXPECT_EQ(manipulator->getMatrix(), before);
}

// At the horizon the orbit and pan formulas divide by zero: such steps are refused.
TEST_F(MainManipulator, StepsThatWouldLeaveTheCameraNonFiniteAreRefused)
{
    // Eye and view vector are set together to height 0, which puts the camera level with its
    // target.
    manipulator->eye = osg::Vec3f(0.0f, -5.0f, 0.0f);
    manipulator->viewVector = osg::Vec3f(0.0f, -5.0f, 0.0f);
    const osg::Matrixd before = manipulator->getMatrix();

    EXPECT_FALSE(manipulator->calcMovement(0.1f, 0.0f, GUIEventAdapter::LEFT_MOUSE_BUTTON));
    EXPECT_FALSE(manipulator->calcMovement(0.1f, 0.1f, GUIEventAdapter::MIDDLE_MOUSE_BUTTON));
    // This movement is driven through a push and a drag, so its refusal is read from the unchanged
    // matrix and view vector rather than from a return value.
    manipulator->handle(
        *event(GUIEventAdapter::PUSH, 0.0f, 0.0f, GUIEventAdapter::RIGHT_MOUSE_BUTTON, GUIEventAdapter::MODKEY_CTRL),
        actions);
    manipulator->handle(
        *event(GUIEventAdapter::DRAG, 0.1f, 0.1f, GUIEventAdapter::RIGHT_MOUSE_BUTTON, GUIEventAdapter::MODKEY_CTRL),
        actions);
    EXPECT_EQ(manipulator->getMatrix(), before);
    expectNear(manipulator->viewVector, osg::Vec3d(0.0, -5.0, 0.0));

    // Orbiting from home down to exactly the horizon is refused too; the camera stays finite.
    manipulator->home(*event(GUIEventAdapter::FRAME), actions);
    // The steps add up to a drag of 2.0, far more than the elevation of about 0.29 radians at
    // home, so the camera has ample travel to reach the horizon. The results of single steps are
    // not checked, as some of them may be refused.
    for (int step = 0; step < 200; ++step)
        manipulator->calcMovement(0.0f, -0.01f, GUIEventAdapter::LEFT_MOUSE_BUTTON);
    EXPECT_TRUE(finite(manipulator->getMatrix()));
    EXPECT_TRUE(std::isfinite(manipulator->viewVector.length()));
}

TEST(ManipulatorKeys, EscapeAsksTheViewerToLeaveFullWindow)
{
    // Declared before the manipulators that get its address, so it is destroyed after them.
    ViewerWidget viewer;
    QSignalSpy exits(&viewer, &ViewerWidget::ExitFullWindowWidget);
    CountingActions actions;
    osg::ref_ptr<MCManipulator> main = new MCManipulator(&viewer);
    osg::ref_ptr<MCManipulatorForNoMainView> side = new MCManipulatorForNoMainView(2, &viewer);
    // Both classes must treat these keys alike, so they are run through their common base.
    for (osgGA::CameraManipulator *m :
         {static_cast<osgGA::CameraManipulator *>(main.get()), static_cast<osgGA::CameraManipulator *>(side.get())}) {
        EXPECT_TRUE(m->handle(*key(GUIEventAdapter::KEY_Escape), actions));
        // The 's' key is consumed but emits no exit signal, as the count of 2 below shows: one
        // Escape for each manipulator. Other keys and plain mouse moves are left to further
        // handlers.
        EXPECT_TRUE(m->handle(*key('s'), actions));
        EXPECT_FALSE(m->handle(*key('a'), actions));
        EXPECT_FALSE(m->handle(*event(GUIEventAdapter::MOVE), actions));
    }
    EXPECT_EQ(exits.count(), 2);
}

// The home pose expected for one value of the constructor's index; look is a unit vector.
struct SecondaryHome
{
    int index;
    osg::Vec3d position;
    osg::Vec3d look;
};

class SecondaryManipulator : public ::testing::TestWithParam<SecondaryHome>
{
};

TEST_P(SecondaryManipulator, HomeFacesItsFixedDirection)
{
    const SecondaryHome &c = GetParam();
    CountingActions actions;
    osg::ref_ptr<MCManipulatorForNoMainView> m = new MCManipulatorForNoMainView(c.index, nullptr);
    m->setNode(new osg::Group);
    m->home(*event(GUIEventAdapter::FRAME), actions);
    expectNear(position(*m), c.position);
    // In each row the camera faces the origin along one axis: from (10, 0, 0) the direction is
    // (-1, 0, 0).
    expectNear(lookDirection(*m), c.look);
}

INSTANTIATE_TEST_SUITE_P(Views, SecondaryManipulator,
                         ::testing::Values(SecondaryHome{1, {0.0, -10.0, 0.0}, {0.0, 1.0, 0.0}},
                                           SecondaryHome{2, {0.0, 0.0, 4.0}, {0.0, 0.0, -1.0}},
                                           SecondaryHome{3, {10.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}}));

TEST(SecondaryManipulatorMoves, WheelDolliesMiddlePansCtrlRightPansAndDollies)
{
    CountingActions actions;
    osg::ref_ptr<MCManipulatorForNoMainView> m = new MCManipulatorForNoMainView(2, nullptr);
    m->setNode(new osg::Group);
    m->home(*event(GUIEventAdapter::FRAME), actions);

    // View 2 looks straight down, so a dolly shows as a change in z alone. Wheel steps are a fixed
    // 0.5, not a share of the distance, so up and down cancel exactly.
    EXPECT_TRUE(m->handle(*wheel(GUIEventAdapter::SCROLL_UP), actions));
    expectNear(position(*m), osg::Vec3d(0.0, 0.0, 3.5));
    EXPECT_TRUE(m->handle(*wheel(GUIEventAdapter::SCROLL_DOWN), actions));
    expectNear(position(*m), osg::Vec3d(0.0, 0.0, 4.0));

    // Each call pushes at the origin first, so a drag is measured afresh and not from where the
    // last one ended.
    auto dragBy = [&](float dx, float dy, unsigned int buttons, unsigned int modifiers) {
        m->handle(*event(GUIEventAdapter::PUSH, 0.0f, 0.0f, buttons, modifiers), actions);
        m->handle(*event(GUIEventAdapter::DRAG, dx, dy, buttons, modifiers), actions);
    };
    dragBy(0.1f, 0.2f, GUIEventAdapter::MIDDLE_MOUSE_BUTTON, 0);
    // The camera moves against the drag at twice its size, (0.1, 0.2) giving (-0.2, -0.4), and
    // keeps its height.
    expectNear(position(*m), osg::Vec3d(-0.2, -0.4, 4.0));
    // With Ctrl and the right button, dx still pans, taking x from -0.2 to -0.4, but dy now
    // dollies: z falls by 0.5 while y stays.
    dragBy(0.1f, 0.25f, GUIEventAdapter::RIGHT_MOUSE_BUTTON, GUIEventAdapter::MODKEY_CTRL);
    expectNear(position(*m), osg::Vec3d(-0.4, -0.4, 3.5));
    // These views have a fixed direction, so a left drag does not orbit them, and the right button
    // needs Ctrl to act.
    dragBy(0.3f, 0.3f, GUIEventAdapter::LEFT_MOUSE_BUTTON, 0);
    dragBy(0.3f, 0.3f, GUIEventAdapter::RIGHT_MOUSE_BUTTON, 0);
    expectNear(position(*m), osg::Vec3d(-0.4, -0.4, 3.5));
}
