/*
 * Switches the viewer between one view and a two by two grid, finding views and widgets by name in
 * two separate lists. showFourViews creates the secondary views at once but leaves their widgets
 * to a timer tick, which creates them and puts them in the grid; showOneView stops that timer,
 * drops the views and empties the grid down to view 0. The secondary scenes share the viewer's
 * model, decoration and lit groups, so a change to an actor shows in all of them, while camera,
 * manipulator and axis belong to each view.
 */
#include "scene/MCViewManage.h"

#include "actor/NameTables.h"
#include "scene/HUDAxis.h"
#include "scene/MCManipulatorForNoMainView.h"
#include "scene/OsgGLWidget.h"
#include "scene/OsgGraphicsWindow.h"
#include "scene/UpdateUnsharedChildren.h"
#include "scene/ViewerWidget.h"

#include <osg/DisplaySettings>
#include <osgViewer/ViewerEventHandlers>

#include <QGridLayout>

#include <algorithm>

namespace {

// Null for an index out of range; the callers use that as their range check.
const char *viewName(int index)
{
    return index >= 0 && index < int(names::viewNames.size()) ? names::viewNames[size_t(index)] : nullptr;
}

// Grid cells of views 0 to 3.
constexpr int cellRow[] = {0, 0, 1, 1};
// View 2, for example, goes to row 1, column 0, below view 0.
constexpr int cellColumn[] = {0, 1, 0, 1};

} // namespace

MCViewManage::MCViewManage(ViewerWidget *owner) : viewerWidget(owner)
{
    connect(&checkTimer, &QTimer::timeout, this, &MCViewManage::checkOtherViewIsCreated);
}

osgViewer::View *MCViewManage::findView(int index) const
{
    const char *name = viewName(index);
    if (!name)
        return nullptr;
    for (const auto &view : views) {
        if (view->getName() == name)
            return view.get();
    }
    return nullptr;
}

osgViewer::View *MCViewManage::getOrCreateView(int index)
{
    const char *name = viewName(index);
    if (!name)
        return nullptr;
    if (osgViewer::View *view = findView(index))
        return view;
    osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
    view->addEventHandler(new osgViewer::StatsHandler);
    view->setName(name);
    views.push_back(view);
    return view.get();
}

OsgGLWidget *MCViewManage::createGraphicsWindowQt(const char *name)
{
    osg::DisplaySettings *settings = osg::DisplaySettings::instance().get();
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->windowName = name;
    traits->x = 0;
    traits->y = 0;
    // A provisional size: the widget's resizeGL passes on the real one once the grid has laid it
    // out.
    traits->width = 100;
    traits->height = 100;
    traits->windowDecoration = false;
    traits->doubleBuffer = true;
    traits->alpha = settings->getMinimumNumAlphaBits();
    traits->stencil = settings->getMinimumNumStencilBits();
    // Multisampling is requested only when the display settings ask for samples.
    traits->sampleBuffers = settings->getNumMultiSamples() != 0 ? 1 : 0;
    traits->samples = settings->getNumMultiSamples();
    return new OsgGLWidget(traits.get());
}

QWidget *MCViewManage::getOrCreateViewWidget(int index)
{
    const char *name = viewName(index);
    if (!name)
        return nullptr;
    for (QWidget *widget : viewWidgets) {
        if (widget->objectName() == QLatin1String(name))
            return widget;
    }
    osgViewer::View *view = getOrCreateView(index);
    OsgGLWidget *widget = createGraphicsWindowQt(name);
    OsgGraphicsWindow *window = widget->graphicsWindow();
    const osg::GraphicsContext::Traits *traits = window->getTraits();

    osg::Camera *camera = view->getCamera();
    // Ties the view to this widget: what the camera draws goes to the widget's graphics window.
    camera->setGraphicsContext(window);
    camera->setClearColor(osg::Vec4(0.2f, 0.2f, 0.2f, 0.8f));
    camera->setViewport(new osg::Viewport(0, 0, traits->width, traits->height));
    camera->setProjectionMatrixAsPerspective(30.0, double(traits->width) / double(traits->height), 1.0, 10000.0);
    window->setTouchEventsEnabled(true);

    widget->setObjectName(QLatin1String(name));
    viewWidgets.push_back(widget);
    return widget;
}

void MCViewManage::removeView(int index)
{
    const char *name = viewName(index);
    if (!name)
        return;
    const auto found = std::find_if(views.begin(), views.end(), [name](const osg::ref_ptr<osgViewer::View> &view) {
        return view->getName() == name;
    });
    if (found != views.end()) {
        // Done while `views` still holds its reference; after the erase the view could already be
        // deleted.
        viewerWidget->removeView(found->get());
        views.erase(found);
    }
    // View 0 keeps its widget in the list.
    if (index == 0)
        return;
    const auto widget = std::find_if(viewWidgets.begin(), viewWidgets.end(),
                                     [name](QWidget *w) { return w->objectName() == QLatin1String(name); });
    // The widget only leaves the list here and is not deleted; showOneView does that when it takes
    // the widget out of the grid.
    if (widget != viewWidgets.end())
        viewWidgets.erase(widget);
}

void MCViewManage::showFourViews()
{
    // Zero makes a tick that arrives during creation return without placing anything; the 1 set at
    // the end lets the next tick do it.
    viewsCreated = 0;
    checkTimer.start(10);
    for (int index = 1; index <= 3; ++index)
        createSecondaryView(index);
    viewsCreated = 1;
}

void MCViewManage::createSecondaryView(int index)
{
    if (index < 1 || index > 3)
        return;
    // A repeated call gives an existing view a new manipulator and a new scene, so it starts from
    // home again.
    osg::ref_ptr<MCManipulatorForNoMainView> manipulator = new MCManipulatorForNoMainView(index, viewerWidget);
    osgViewer::View *view = getOrCreateView(index);
    bool held = false;
    // The view may still be in the viewer when four views are chosen twice; adding it again would
    // list it twice.
    for (unsigned int i = 0; i < viewerWidget->getNumViews(); ++i)
        held = held || viewerWidget->getView(i) == view;
    if (!held)
        viewerWidget->addView(view);

    osg::ref_ptr<osg::Group> scene = new osg::Group;
    scene->addChild(viewerWidget->getModelGroup());
    scene->addChild(viewerWidget->getDecorationGroup());
    osg::ref_ptr<HUDAxis> axis = new HUDAxis;
    // A full copy, so that this view's axes share no nodes or state with the main view's. Without
    // an axes model the overlay stays empty.
    if (osg::Node *axes = viewerWidget->getAxesModel())
        axis->addChild(static_cast<osg::Node *>(axes->clone(osg::CopyOp::DEEP_COPY_ALL)));
    // Its own view's camera, not the main one, so the axis shows this view's orientation.
    axis->setMainCamera(view->getCamera());
    scene->addChild(axis);
    scene->addChild(viewerWidget->getLitGroup());
    scene->setUpdateCallback(new UpdateUnsharedChildren(viewerWidget->getRoot().get()));

    // The scene comes first: setCameraManipulator hands it to the manipulator as its node and then
    // calls home, which does nothing without a node.
    view->setSceneData(scene);
    view->setCameraManipulator(manipulator);
}

void MCViewManage::checkOtherViewIsCreated()
{
    if (viewsCreated == 0)
        return;
    // The timer repeats, so it is stopped once the views exist; one placement is enough.
    checkTimer.stop();
    QGridLayout *grid = viewerWidget->getGridLayout();
    for (int index = 1; index <= 3; ++index) {
        QWidget *widget = getOrCreateViewWidget(index);
        // addWidget moves a widget that the grid already holds.
        grid->addWidget(widget, cellRow[index], cellColumn[index]);
    }
}

void MCViewManage::showOneView()
{
    // A four-view layout not placed yet would bring the secondary widgets back after this.
    checkTimer.stop();
    // This also takes the widgets out of `viewWidgets`, so that a later four-view layout makes new
    // ones and never meets those deleted below.
    for (int index = 1; index <= 3; ++index)
        removeView(index);
    QGridLayout *grid = viewerWidget->getGridLayout();
    if (grid->count() < 2)
        return;
    int i = 0;
    // takeAt moves the later items down, so `i` advances only past view 0: with widgets 0, 1, 2, 3
    // it goes to 1 and then takes index 1 three times.
    while (grid->count() > 1 && i < grid->count()) {
        QLayoutItem *item = grid->itemAt(i);
        QWidget *widget = item->widget();
        if (widget && widget->objectName() == QLatin1String(names::viewNames[0])) {
            ++i;
            continue;
        }
        // Deleting the layout item leaves its widget alive, hence the separate deleteLater, which
        // waits for the event loop in case the widget is still handling an event.
        delete grid->takeAt(i);
        if (widget)
            widget->deleteLater();
    }
    // takeAt keeps the sizes of the emptied row and column: view 0 would stay in its quarter.
    grid->invalidate();
}
