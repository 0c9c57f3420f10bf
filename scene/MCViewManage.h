#pragma once

#include <osg/ref_ptr>
#include <osgViewer/View>

#include <QObject>
#include <QTimer>

#include <vector>

class ViewerWidget;
class OsgGLWidget;

// The one or four views inside the viewer widget: view 0 shows the whole scene with the main
// manipulator; views 1 to 3 show actors, floor and light with a fixed-orientation camera and
// a corner axis of their own. Views and their GL widgets are found again only by view name.
class MCViewManage : public QObject
{
    Q_OBJECT
public:
    explicit MCViewManage(ViewerWidget *owner);

    // Null for an index outside 0 to 3. A new view gets a statistics handler and its name;
    // it is not added to the composite viewer here.
    osgViewer::View *getOrCreateView(int index);
    osgViewer::View *findView(int index) const;
    // The view's GL widget, created with its graphics window and camera on first use.
    QWidget *getOrCreateViewWidget(int index);
    void removeView(int index);

    void showOneView();
    void showFourViews();
    void createSecondaryView(int index);

public slots:
    void checkOtherViewIsCreated();

private:
    static OsgGLWidget *createGraphicsWindowQt(const char *name);

    std::vector<osg::ref_ptr<osgViewer::View>> views;
    std::vector<QWidget *> viewWidgets;
    QTimer checkTimer;
    int viewsCreated = 0;
    ViewerWidget *viewerWidget;
};
