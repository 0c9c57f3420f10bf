/*
 * Sends Qt mouse, wheel and key events to the OpenGL widget and checks the OpenSceneGraph event
 * that each leaves in the widget's queue. Each test goes through deliver, which empties the queue,
 * sends one event and hands back the single result. The queue remembers which buttons are down
 * from one event to the next, so tests of a release or a drag deliver the press first.
 */
#include "scene/OsgGLWidget.h"
#include "scene/OsgGraphicsWindow.h"

#include <osgGA/EventQueue>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using osgGA::GUIEventAdapter;

namespace {

// A 200 by 100 view: its event queue gets what Qt delivers to the widget. The queue spans the
// pixel centres, 0 to 199 across and 0 to 99 down.
class EventTranslation : public ::testing::Test
{
protected:
    EventTranslation()
    {
        osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
        traits->width = 200;
        traits->height = 100;
        widget = std::make_unique<OsgGLWidget>(traits.get());
    }

    // Returns the one event the widget queued, or null if it queued none or more than one, so a
    // non-null result also proves that nothing was sent twice.
    osg::ref_ptr<GUIEventAdapter> deliver(QEvent &event)
    {
        // Drops whatever is still waiting, so that only the answer to this event is counted.
        widget->eventQueue()->clear();
        // sendEvent calls the widget's handler before it returns; no event loop has to run and the
        // widget need not be shown.
        QCoreApplication::sendEvent(widget.get(), &event);
        osgGA::EventQueue::Events events;
        widget->eventQueue()->takeEvents(events);
        if (events.size() != 1)
            return nullptr;
        // The ref_ptr returned takes its own reference, which keeps the event alive when the local
        // list is destroyed.
        return events.front()->asGUIEventAdapter();
    }

    std::unique_ptr<OsgGLWidget> widget;
};

// One row of the table: the first fields build the Qt event, those from osgType on are what the
// queue must hold.
struct MouseCase
{
    const char *name;
    QEvent::Type qtType;
    Qt::MouseButton button;
    // Qt reports the buttons as they are after the event, so a press includes its own button and a
    // release no longer does.
    Qt::MouseButtons buttonsAfter;
    Qt::KeyboardModifiers modifiers;
    QPointF position;
    GUIEventAdapter::EventType osgType;
    // The button that caused the event. It is not compared for MOVE and DRAG, which no single
    // button causes.
    int osgButton;
    // The buttons still held after the event: the same bit as the button for a press, 0 after the
    // release.
    unsigned int buttonMask;
    unsigned int modKeyMask;
    // Runs from -1 at pixel 0 to 1 at pixel 199. For x = 49.75 that is 2 * 49.75 / 199 - 1 = -0.5;
    // for y = 24.75 it is 2 * 24.75 / 99 - 1 = -0.5, which turns into 0.5 because the sign is
    // flipped.
    float xNormalized;
    float yNormalized; // upwards positive
};

class MouseTranslation : public EventTranslation, public ::testing::WithParamInterface<MouseCase>
{
};

} // namespace

TEST_P(MouseTranslation, ReachesTheQueueWithButtonModifiersAndPosition)
{
    const MouseCase &c = GetParam();
    // A release is preceded by its press so that the queue knows the button was down.
    if (c.qtType == QEvent::MouseButtonRelease) {
        QMouseEvent press(QEvent::MouseButtonPress, c.position, c.button, c.button, c.modifiers);
        // The result is not needed: the press only sets the queue's button state, and the next
        // deliver clears the event itself.
        deliver(press);
    }
    QMouseEvent qtEvent(c.qtType, c.position, c.button, c.buttonsAfter, c.modifiers);
    osg::ref_ptr<GUIEventAdapter> ea = deliver(qtEvent);
    ASSERT_TRUE(ea);
    EXPECT_EQ(ea->getEventType(), c.osgType);
    if (c.osgType != GUIEventAdapter::MOVE && c.osgType != GUIEventAdapter::DRAG) {
        EXPECT_EQ(ea->getButton(), c.osgButton);
    }
    EXPECT_EQ(ea->getButtonMask(), c.buttonMask);
    EXPECT_EQ(ea->getModKeyMask(), c.modKeyMask);
    // The plain coordinates stay in Qt's pixels with y growing downwards; only the normalised ones
    // are turned over.
    EXPECT_FLOAT_EQ(ea->getX(), float(c.position.x()));
    EXPECT_FLOAT_EQ(ea->getY(), float(c.position.y()));
    // A tolerance is used because the normalised values come from a division by the range, such as
    // 199.
    EXPECT_NEAR(ea->getXnormalized(), c.xNormalized, 1e-6);
    EXPECT_NEAR(ea->getYnormalized(), c.yNormalized, 1e-6);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, MouseTranslation,
    ::testing::Values(
        MouseCase{"LeftPressTopLeft", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
                  {0, 0}, GUIEventAdapter::PUSH, GUIEventAdapter::LEFT_MOUSE_BUTTON, GUIEventAdapter::LEFT_MOUSE_BUTTON, 0, -1.0f, 1.0f},
        MouseCase{"MiddlePressWithAlt", QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton,
                  Qt::AltModifier, {99.5, 49.5}, GUIEventAdapter::PUSH, GUIEventAdapter::MIDDLE_MOUSE_BUTTON, GUIEventAdapter::MIDDLE_MOUSE_BUTTON,
                  GUIEventAdapter::MODKEY_ALT, 0.0f, 0.0f},
        MouseCase{"RightPressWithCtrl", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton,
                  Qt::ControlModifier, {199, 99}, GUIEventAdapter::PUSH, GUIEventAdapter::RIGHT_MOUSE_BUTTON, GUIEventAdapter::RIGHT_MOUSE_BUTTON,
                  GUIEventAdapter::MODKEY_CTRL, 1.0f, -1.0f},
        MouseCase{"RightPressWithCtrlShift", QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton,
                  Qt::ControlModifier | Qt::ShiftModifier, {49.75, 24.75}, GUIEventAdapter::PUSH, GUIEventAdapter::RIGHT_MOUSE_BUTTON,
                  GUIEventAdapter::RIGHT_MOUSE_BUTTON, GUIEventAdapter::MODKEY_CTRL | GUIEventAdapter::MODKEY_SHIFT,
                  -0.5f, 0.5f},
        MouseCase{"LeftRelease", QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
                  {149.25, 74.25}, GUIEventAdapter::RELEASE, GUIEventAdapter::LEFT_MOUSE_BUTTON, 0, 0, 0.5f, -0.5f},
        MouseCase{"DragAfterPress", QEvent::MouseMove, Qt::NoButton, Qt::NoButton, Qt::NoModifier, {99.5, 0},
                  GUIEventAdapter::MOVE, 0, 0, 0, 0.0f, 1.0f},
        MouseCase{"DoubleClick", QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
                  {99.5, 49.5}, GUIEventAdapter::DOUBLECLICK, GUIEventAdapter::LEFT_MOUSE_BUTTON, GUIEventAdapter::LEFT_MOUSE_BUTTON, 0, 0.0f, 0.0f}),
    [](const ::testing::TestParamInfo<MouseCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST_F(EventTranslation, MoveWithAButtonDownIsADrag)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
    deliver(press);
    // A move names no button of its own; the held middle button appears only in the button state.
    // The same Qt event type without a held button gives MOVE in the table above.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 30), Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    osg::ref_ptr<GUIEventAdapter> ea = deliver(move);
    ASSERT_TRUE(ea);
    EXPECT_EQ(ea->getEventType(), GUIEventAdapter::DRAG);
    EXPECT_EQ(ea->getButtonMask(), unsigned(GUIEventAdapter::MIDDLE_MOUSE_BUTTON));
}

TEST_F(EventTranslation, WheelBecomesScrollUpOrDown)
{
    const struct
    {
        // Qt's angle delta in eighths of a degree, so 120 is 15 degrees, one notch of a common
        // wheel. Positive y scrolls up and positive x scrolls left.
        QPoint delta;
        GUIEventAdapter::ScrollingMotion motion;
    } cases[] = {{{0, 120}, GUIEventAdapter::SCROLL_UP},
                 {{0, -120}, GUIEventAdapter::SCROLL_DOWN},
                 {{120, 0}, GUIEventAdapter::SCROLL_LEFT}};
    for (const auto &c : cases) {
        // The pixel delta is left empty, as with an ordinary mouse wheel, so the direction has to
        // come from the angle delta.
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), c.delta, Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        osg::ref_ptr<GUIEventAdapter> ea = deliver(wheel);
        ASSERT_TRUE(ea);
        EXPECT_EQ(ea->getEventType(), GUIEventAdapter::SCROLL);
        EXPECT_EQ(ea->getScrollingMotion(), c.motion);
        EXPECT_EQ(ea->getModKeyMask(), unsigned(GUIEventAdapter::MODKEY_CTRL));
    }
}

TEST_F(EventTranslation, KeysCarryTheirOsgCodes)
{
    // Letters take their code from the text, not from the Qt key: Key_S gives 's' or 'S' although
    // no modifier is set. F2 and Left have no text and are told apart by the key alone. Escape has
    // both, and its key code must win over the character 0x1b.
    const struct
    {
        int qtKey;
        const char *text;
        int osgKey;
    } cases[] = {{Qt::Key_Escape, "\x1b", GUIEventAdapter::KEY_Escape},
                 {Qt::Key_Space, " ", GUIEventAdapter::KEY_Space},
                 {Qt::Key_S, "s", 's'},
                 {Qt::Key_S, "S", 'S'},
                 {Qt::Key_F2, "", GUIEventAdapter::KEY_F2},
                 {Qt::Key_Left, "", GUIEventAdapter::KEY_Left}};
    for (const auto &c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.qtKey, Qt::NoModifier, QString::fromLatin1(c.text));
        osg::ref_ptr<GUIEventAdapter> ea = deliver(press);
        ASSERT_TRUE(ea) << c.qtKey;
        EXPECT_EQ(ea->getEventType(), GUIEventAdapter::KEYDOWN);
        EXPECT_EQ(ea->getKey(), c.osgKey) << c.qtKey;
        // The release carries the same key and text as the press and must also come out as exactly
        // one event.
        QKeyEvent release(QEvent::KeyRelease, c.qtKey, Qt::NoModifier, QString::fromLatin1(c.text));
        ea = deliver(release);
        ASSERT_TRUE(ea);
        EXPECT_EQ(ea->getEventType(), GUIEventAdapter::KEYUP);
    }
    // A key without an OpenSceneGraph code reaches no one.
    QKeyEvent unknown(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier);
    EXPECT_FALSE(deliver(unknown));
}
