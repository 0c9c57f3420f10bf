#pragma once

#include <osg/GraphicsContext>
#include <osg/ref_ptr>

#include <QOpenGLWidget>

class OsgGraphicsWindow;

namespace osgGA {
class EventQueue;
}

// The Qt side of a view: a QOpenGLWidget whose framebuffer an OpenSceneGraph graphics window
// draws into, and whose mouse, wheel and key events it passes on to that window's event queue.
class OsgGLWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    // `traits` size the first framebuffer and choose its samples, alpha and stencil bits.
    explicit OsgGLWidget(osg::GraphicsContext::Traits *traits, QWidget *parent = nullptr);
    ~OsgGLWidget() override;

    OsgGraphicsWindow *graphicsWindow() const { return m_window.get(); }
    osgGA::EventQueue *eventQueue() const;

    // The OpenSceneGraph key code of a Qt key event, or 0 when it has none.
    static int osgKey(int qtKey, const QString &text);
    // The OpenSceneGraph modifier mask of Qt's modifiers (left and right keys are not told apart).
    static unsigned int osgModifiers(Qt::KeyboardModifiers modifiers);
    // 1 left, 2 middle, 3 right as the event queue counts buttons; 0 for any other button.
    static unsigned int osgButton(Qt::MouseButton button);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void syncModifiers(Qt::KeyboardModifiers modifiers);
    QPointF devicePoint(const QPointF &point) const;

    osg::ref_ptr<OsgGraphicsWindow> m_window;
};
