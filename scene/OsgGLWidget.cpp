/*
 * Joins a Qt OpenGL widget to an OpenSceneGraph graphics window. Qt input is translated and put
 * into the window's event queue, with mouse positions in device pixels, and size changes go to the
 * queue and the window. Before an input event is queued, syncModifiers updates the queue's state,
 * from which the new event takes its modifier keys. The constructor makes the window with a
 * pointer back to the widget, and the destructor has to close and detach it in that order.
 */
#include "scene/OsgGLWidget.h"

#include "scene/OsgGraphicsWindow.h"

#include <osgGA/EventQueue>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <utility>

namespace {

// Keys whose OpenSceneGraph code is not their text.
const std::pair<int, int> specialKeys[] = {
    {Qt::Key_Escape, osgGA::GUIEventAdapter::KEY_Escape},  {Qt::Key_Space, osgGA::GUIEventAdapter::KEY_Space},
    {Qt::Key_Tab, osgGA::GUIEventAdapter::KEY_Tab},        {Qt::Key_Backspace, osgGA::GUIEventAdapter::KEY_BackSpace},
    {Qt::Key_Return, osgGA::GUIEventAdapter::KEY_Return},  {Qt::Key_Enter, osgGA::GUIEventAdapter::KEY_KP_Enter},
    {Qt::Key_Delete, osgGA::GUIEventAdapter::KEY_Delete},  {Qt::Key_Insert, osgGA::GUIEventAdapter::KEY_Insert},
    {Qt::Key_Home, osgGA::GUIEventAdapter::KEY_Home},      {Qt::Key_End, osgGA::GUIEventAdapter::KEY_End},
    {Qt::Key_PageUp, osgGA::GUIEventAdapter::KEY_Page_Up}, {Qt::Key_PageDown, osgGA::GUIEventAdapter::KEY_Page_Down},
    {Qt::Key_Left, osgGA::GUIEventAdapter::KEY_Left},      {Qt::Key_Right, osgGA::GUIEventAdapter::KEY_Right},
    {Qt::Key_Up, osgGA::GUIEventAdapter::KEY_Up},          {Qt::Key_Down, osgGA::GUIEventAdapter::KEY_Down},
    {Qt::Key_Shift, osgGA::GUIEventAdapter::KEY_Shift_L},  {Qt::Key_Control, osgGA::GUIEventAdapter::KEY_Control_L},
    {Qt::Key_Alt, osgGA::GUIEventAdapter::KEY_Alt_L},      {Qt::Key_Meta, osgGA::GUIEventAdapter::KEY_Meta_L},
};

QSurfaceFormat formatOf(const osg::GraphicsContext::Traits &traits)
{
    // Starting from the default format keeps the application's other choices, such as the OpenGL
    // version and profile.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(int(traits.depth));
    format.setAlphaBufferSize(int(traits.alpha));
    format.setStencilBufferSize(int(traits.stencil));
    // The sample count matters only with sample buffers on; otherwise multisampling is switched
    // off.
    format.setSamples(traits.sampleBuffers ? int(traits.samples) : 0);
    return format;
}

} // namespace

OsgGLWidget::OsgGLWidget(osg::GraphicsContext::Traits *traits, QWidget *parent)
    : QOpenGLWidget(parent), m_window(new OsgGraphicsWindow(traits, this))
{
    // The format has to be set before Qt creates the widget's context; later it has no effect.
    setFormat(formatOf(*traits));
    // The viewer draws outside paintGL, so the framebuffer must keep its content until Qt shows it.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // Click, tab and wheel all give focus, so keys go to the view the user last worked in.
    setFocusPolicy(Qt::WheelFocus);
    // Without tracking, Qt reports moves only while a button is down.
    setMouseTracking(true);
    resize(traits->width, traits->height);
    // Gives the queue a valid mouse range before the first resizeGL.
    m_window->getEventQueue()->windowResize(0, 0, traits->width, traits->height);
}

OsgGLWidget::~OsgGLWidget()
{
    // Release the window's GL objects while this widget's context can still be made current.
    m_window->close(true);
    // A camera may still hold a reference to the window, which can therefore outlive this widget
    // and must not keep pointing at it.
    m_window->forgetWidget();
}

osgGA::EventQueue *OsgGLWidget::eventQueue() const
{
    return m_window->getEventQueue();
}

void OsgGLWidget::initializeGL()
{
    const QPointF size = devicePoint(QPointF(width(), height()));
    m_window->resized(0, 0, int(size.x()), int(size.y()));
}

void OsgGLWidget::resizeGL(int width, int height)
{
    const QPointF size = devicePoint(QPointF(width, height));
    // Both calls are needed: the queue's event sets the range of mouse coordinates and informs the
    // event handlers, the window's call adapts the viewports of its cameras.
    m_window->getEventQueue()->windowResize(0, 0, int(size.x()), int(size.y()));
    m_window->resized(0, 0, int(size.x()), int(size.y()));
}

void OsgGLWidget::paintGL() {}

// Qt gives logical pixels, the viewports use device pixels: at a ratio of 1.5, (400, 300) becomes
// (600, 450). Sizes are converted the same way.
QPointF OsgGLWidget::devicePoint(const QPointF &point) const
{
    return point * devicePixelRatioF();
}

// These are the button numbers the event queue expects, not the mask values of GUIEventAdapter:
// right is 3 here, while RIGHT_MOUSE_BUTTON is 4. Other buttons give 0 and set no bit in the mask.
unsigned int OsgGLWidget::osgButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

// Qt does not tell left from right modifier keys, so the masks that cover both sides are used. The
// manipulators compare with MODKEY_CTRL and MODKEY_ALT for equality, which the bit of one side
// would not meet.
unsigned int OsgGLWidget::osgModifiers(Qt::KeyboardModifiers modifiers)
{
    unsigned int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= osgGA::GUIEventAdapter::MODKEY_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= osgGA::GUIEventAdapter::MODKEY_CTRL;
    if (modifiers & Qt::AltModifier)
        mask |= osgGA::GUIEventAdapter::MODKEY_ALT;
    if (modifiers & Qt::MetaModifier)
        mask |= osgGA::GUIEventAdapter::MODKEY_META;
    return mask;
}

// Returns 0 for a key without a code, and the callers then queue nothing. The table comes first
// because keys such as Return also carry text. Function keys go by offset, F5 being KEY_F1 + 4.
// The rest use their text, so Shift gives 'A' rather than 'a', while control characters and text
// outside ASCII are dropped.
int OsgGLWidget::osgKey(int qtKey, const QString &text)
{
    for (const auto &entry : specialKeys) {
        if (entry.first == qtKey)
            return entry.second;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return osgGA::GUIEventAdapter::KEY_F1 + (qtKey - Qt::Key_F1);
    if (text.size() == 1 && text.at(0).unicode() >= 0x20 && text.at(0).unicode() < 0x7f)
        return text.at(0).unicode();
    return 0;
}

void OsgGLWidget::syncModifiers(Qt::KeyboardModifiers modifiers)
{
    // Replaces the whole mask, which also clears a modifier that was released while another window
    // had the focus.
    m_window->getEventQueue()->getCurrentEventState()->setModKeyMask(osgModifiers(modifiers));
}

void OsgGLWidget::mousePressEvent(QMouseEvent *event)
{
    syncModifiers(event->modifiers());
    const QPointF p = devicePoint(event->localPos());
    m_window->getEventQueue()->mouseButtonPress(float(p.x()), float(p.y()), osgButton(event->button()));
}

void OsgGLWidget::mouseReleaseEvent(QMouseEvent *event)
{
    syncModifiers(event->modifiers());
    const QPointF p = devicePoint(event->localPos());
    m_window->getEventQueue()->mouseButtonRelease(float(p.x()), float(p.y()), osgButton(event->button()));
}

void OsgGLWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    syncModifiers(event->modifiers());
    const QPointF p = devicePoint(event->localPos());
    // Qt sends this in place of the second press; the release follows as usual.
    m_window->getEventQueue()->mouseDoubleButtonPress(float(p.x()), float(p.y()), osgButton(event->button()));
}

void OsgGLWidget::mouseMoveEvent(QMouseEvent *event)
{
    syncModifiers(event->modifiers());
    const QPointF p = devicePoint(event->localPos());
    m_window->getEventQueue()->mouseMotion(float(p.x()), float(p.y()));
}

void OsgGLWidget::wheelEvent(QWheelEvent *event)
{
    syncModifiers(event->modifiers());
    const QPoint delta = event->angleDelta();
    osgGA::GUIEventAdapter::ScrollingMotion motion;
    // Vertical movement wins when both are present. Only the sign counts: an angle of 120 and one
    // of 30 both make one scroll step.
    if (delta.y() != 0)
        motion = delta.y() > 0 ? osgGA::GUIEventAdapter::SCROLL_UP : osgGA::GUIEventAdapter::SCROLL_DOWN;
    else if (delta.x() != 0)
        motion = delta.x() > 0 ? osgGA::GUIEventAdapter::SCROLL_LEFT : osgGA::GUIEventAdapter::SCROLL_RIGHT;
    else
        return;
    m_window->getEventQueue()->mouseScroll(motion);
    event->accept();
}

void OsgGLWidget::keyPressEvent(QKeyEvent *event)
{
    syncModifiers(event->modifiers());
    // Auto-repeated presses are passed on, so a held key gives a series of key presses.
    if (const int key = osgKey(event->key(), event->text()))
        m_window->getEventQueue()->keyPress(key);
}

void OsgGLWidget::keyReleaseEvent(QKeyEvent *event)
{
    // Qt also sends a release for each repeat; dropping those leaves the one real release at the
    // end.
    if (event->isAutoRepeat())
        return;
    syncModifiers(event->modifiers());
    if (const int key = osgKey(event->key(), event->text()))
        m_window->getEventQueue()->keyRelease(key);
}
