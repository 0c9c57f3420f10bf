#pragma once

#include <osgViewer/GraphicsWindow>

#include <QPointer>

class OsgGLWidget;

// An OpenSceneGraph graphics window drawn into a QOpenGLWidget: the widget owns the GL
// context and its framebuffer, the window only borrows them while a frame is drawn.
class OsgGraphicsWindow : public osgViewer::GraphicsWindow
{
public:
    OsgGraphicsWindow(osg::GraphicsContext::Traits *traits, OsgGLWidget *widget);

    const char *className() const override { return "OsgGraphicsWindow"; }

    // The widget may be deleted before the cameras let go of this window.
    OsgGLWidget *widget() const { return m_glWidget; }
    void forgetWidget();

    bool valid() const override;
    bool realizeImplementation() override;
    bool isRealizedImplementation() const override;
    void closeImplementation() override;
    bool makeCurrentImplementation() override;
    bool releaseContextImplementation() override;
    void swapBuffersImplementation() override;
    // Qt makes the widget's framebuffer anew, empty, when it is set up or resized.
    void resizedImplementation(int x, int y, int width, int height) override;
    void grabFocus() override;
    void grabFocusIfPointerInWindow() override;
    void raiseWindow() override;
    void useCursor(bool cursorOn) override;
    void requestWarpPointer(float x, float y) override;
    // Touches reach the widget; Qt turns the ones it does not use into mouse events.
    void setTouchEventsEnabled(bool enabled);
    // Whether the widget's framebuffer still holds the last frame drawn into it: the widget
    // keeps its content between paints, until Qt makes the framebuffer anew.
    bool holdsLastFrame() const { return m_holdsLastFrame; }

protected:
    ~OsgGraphicsWindow() override;

private:
    QPointer<OsgGLWidget> m_glWidget;
    bool m_realized = false;
    bool m_holdsLastFrame = false;
};
