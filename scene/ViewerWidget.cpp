/*
 * Builds the scene graph, the main view and its camera, and drives them from a repeating timer.
 * Each tick advances the frame, handles events, updates the scene and asks Qt for a paint, which
 * renders unless the views still hold that frame. A template must be loaded before actors are
 * added: an actor is a deep copy hung under two groups, and its foot track and gravity marker sit
 * in groups of their own, looked up later by a name derived from the skeleton. The tool button
 * handlers turn mouse moves into camera steps around the press point.
 */
#include "scene/ViewerWidget.h"

#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/FinderVisitors.h"
#include "actor/NameTables.h"
#include "fbx/osg/ReaderWriterFBX.h"
#include "platform/Prompter.h"
#include "scene/ActorDecorations.h"
#include "scene/CullDrawnBones.h"
#include "scene/DecorationHandle.h"
#include "scene/HUDAxis.h"
#include "scene/MCManipulator.h"
#include "scene/MCViewManage.h"
#include "scene/MainView.h"
#include "scene/OsgGLWidget.h"
#include "scene/OsgGraphicsWindow.h"
#include "scene/SceneAnimationManager.h"
#include "scene/SceneReplay.h"
#include "scene/SkinOnCull.h"
#include "scene/ToolkitDraw.h"
#include "scene/UpdateUnsharedChildren.h"
#include "scene/ViewerActorScene.h"

#include <osg/DisplaySettings>
#include <osg/Light>
#include <osg/LightSource>
#include <osgDB/ReadFile>

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QMouseEvent>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

std::string qStringToGb18030(const QString &text)
{
    QTextCodec *codec = QTextCodec::codecForName("gb18030");
    if (!codec)
        return std::string();
    const QByteArray bytes = codec->fromUnicode(text);
    return std::string(bytes.constData(), strnlen(bytes.constData(), size_t(bytes.size())));
}

ViewerWidget::ViewerWidget(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setThreadingModel(osgViewer::ViewerBase::SingleThreaded);
    // The viewer runs in the GUI thread's event loop: osg would pin a single-threaded viewer's
    // thread, and with it the whole window, to the first CPU, however busy that one is.
    setUseConfigureAffinity(false);
    // By default osg takes Escape as the order to finish, after which done() would make
    // advanceFrame return at once; here Escape only leads to ExitFullWindowWidget.
    setKeyEventSetsDone(0);
    osg::DisplaySettings::instance()->setNumMultiSamples(4);

    root = new osg::Group;
    modelGroup = new osg::Group;
    trackGroup = new osg::Group;
    gravityGroup = new osg::Group;
    litGroup = new osg::Group;
    // modelGroup has to exist by now, as the callback observes it to recognise the actor copies
    // that both groups hold.
    litGroup->setUpdateCallback(new UpdateUnsharedChildren(modelGroup.get()));
    setupLight();
    markerGroup = new osg::Group;
    root->addChild(markerGroup);
    root->addChild(trackGroup);
    root->addChild(gravityGroup);
    root->addChild(litGroup);
    decorationGroup = new osg::Group;
    // setupScene takes view 0 from the view manager and clones the axes for the corner axis, so
    // both viewManage and loadAxes come before it.
    viewManage = std::make_shared<MCViewManage>(this);
    sceneAnimationManager = new SceneAnimationManager;
    root->setUpdateCallback(sceneAnimationManager);
    loadAxes();
    setupScene();

    connect(&m_frameClock, &QTimer::timeout, this, &ViewerWidget::advanceFrame);
    m_frameClock.start(10);

    // These masks hide the two groups as a whole. A single track or marker shows only when its own
    // mask and its group's are both on, so createTrack with visible 1 shows nothing while the
    // group is off.
    trackGroup->setNodeMask(0);
    gravityGroup->setNodeMask(0);

    m_actorScene = std::make_unique<ViewerActorScene>(this);
}

ViewerWidget::~ViewerWidget()
{
    // No tick may reach the viewer while its members are being destroyed. The destructor is
    // defined here because m_actorScene's unique_ptr needs the full ViewerActorScene type, which
    // the header only declares.
    m_frameClock.stop();
}

void ViewerWidget::setThreadingModel(ThreadingModel)
{
    osgViewer::CompositeViewer::setThreadingModel(SingleThreaded);
}

ActorScene *ViewerWidget::getActorScene() const
{
    return m_actorScene.get();
}

void ViewerWidget::setupLight()
{
    osg::StateSet *state = litGroup->getOrCreateStateSet();
    // Rescales the normals after the model-view transform, so that a uniformly scaled model is not
    // lit too brightly or too darkly.
    state->setMode(GL_RESCALE_NORMAL, osg::StateAttribute::ON);
    state->setMode(GL_LIGHTING, osg::StateAttribute::ON);
    state->setMode(GL_LIGHT0, osg::StateAttribute::ON);

    osg::ref_ptr<osg::Light> light = new osg::Light;
    light->setLightNum(0);
    light->setAmbient(osg::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    light->setDiffuse(osg::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // The last component, 1, makes this a light at a point, two metres above the origin; 0 would
    // make it directional. With constant attenuation 1 and the other two 0, its strength does not
    // fall with distance.
    light->setPosition(osg::Vec4(0.0f, 0.0f, 2.0f, 1.0f));
    light->setDirection(osg::Vec3(0.0f, 0.0f, -1.0f));
    light->setConstantAttenuation(1.0f);
    light->setLinearAttenuation(0.0f);
    light->setQuadraticAttenuation(0.0f);

    osg::ref_ptr<osg::LightSource> source = new osg::LightSource;
    source->setLight(light);
    source->setStateSetModes(*state, osg::StateAttribute::ON);
    litGroup->addChild(source);
}

void ViewerWidget::loadAxes()
{
    axesModel = osgDB::readNodeFile("axes.osgt");
}

void ViewerWidget::setupScene()
{
    gridLayout = new QGridLayout(this);
    gridLayout->setMargin(1);
    gridLayout->setSpacing(5);

    manipulator = new MCManipulator(this);
    osgViewer::View *view = viewManage->getOrCreateView(0);
    addView(view);
    view->setSceneData(root);
    view->setCameraManipulator(manipulator);
    gridLayout->addWidget(viewManage->getOrCreateViewWidget(0), 0, 0);

    root->addChild(modelGroup);
    root->addChild(decorationGroup);

    // Lives as long as the process: the view panel and the calibration page switch its floor.
    auto *toolkit = new ToolkitDraw;
    AppContext::instance()->toolkitDraw = toolkit;
    decorationGroup->addChild(toolkit->createFloor());

    hudAxis = new HUDAxis;
    // The corner axis gets its own deep copy, so changes made to it leave axesModel as loaded. If
    // the axes file could not be read, the corner axis simply stays without this child.
    if (axesModel)
        hudAxis->addChild(static_cast<osg::Node *>(axesModel->clone(osg::CopyOp::DEEP_COPY_ALL)));
    hudAxis->setMainCamera(view->getCamera());
    root->addChild(hudAxis);
}

void ViewerWidget::advanceFrame()
{
    if (done())
        return;
    // The result is deliberately not tested: the scene goes on advancing and updating before there
    // is anything to draw into, and only paintEvent waits for a drawable view.
    realizeWhenDrawable();
    advance();
    // Events come before the update, so that camera input of this tick is already in the frame the
    // next paint renders.
    eventTraversal();
    updateTraversal();
    update();
}

void ViewerWidget::paintEvent(QPaintEvent *)
{
    if (!realizeWhenDrawable())
        return;
    // Qt repaints the 3D view along with other widgets of the window, between two frames too
    // (the calibration page's labels, every 50 ms): each view's framebuffer still holds the
    // frame, drawn once. A framebuffer Qt has made anew gets a frame of its own, posed as the last.
    if (getFrameStamp()->getFrameNumber() == m_renderedFrame) {
        if (everyViewHoldsLastFrame())
            return;
        // Raises the frame number without an update traversal, so the poses stay as they are: if
        // frame 120 was rendered and a framebuffer is new, the views are drawn again as frame 121.
        advance();
    }
    renderingTraversals();
}

void ViewerWidget::renderingTraversals()
{
    osgViewer::CompositeViewer::renderingTraversals();
    // Until the first rendering the noted number is the largest unsigned value, which no early
    // frame number equals, so the first paint that can draw does so.
    m_renderedFrame = getFrameStamp()->getFrameNumber();
}

bool ViewerWidget::everyViewHoldsLastFrame()
{
    Contexts drawable;
    getContexts(drawable);
    // A context of another window class cannot tell whether it holds the frame and counts as
    // holding it; a single window that has lost its frame is enough to have all views rendered
    // again.
    return std::all_of(drawable.begin(), drawable.end(), [](osg::GraphicsContext *context) {
        const auto *window = dynamic_cast<const OsgGraphicsWindow *>(context);
        return window == nullptr || window->holdsLastFrame();
    });
}

bool ViewerWidget::realizeWhenDrawable()
{
    if (!m_setUp) {
        // Realizing restarts osg's clock for the windows that can be drawn into; one that
        // cannot yet would keep stamping its events from the old start.
        Contexts drawable;
        getContexts(drawable);
        if (drawable.empty())
            return false;
        // Does once what osg's own frame() does on its first call. The flag is set only after both
        // steps, and an early return leaves it false, so the next tick or paint tries again.
        viewerInit();
        if (!isRealized())
            realize();
        m_setUp = true;
    }
    return true;
}

// This getter and the two below are defined here because copying a ref_ptr calls ref() on the
// object, and the header only declares these classes.
osg::ref_ptr<SceneAnimationManager> ViewerWidget::getSceneAnimationManager() const
{
    return sceneAnimationManager;
}

osg::ref_ptr<MCManipulator> ViewerWidget::getManipulator() const
{
    return manipulator;
}

osg::ref_ptr<HUDAxis> ViewerWidget::getHudAxis() const
{
    return hudAxis;
}

void ViewerWidget::loadDefaultModel(const QString &path)
{
    if (path.endsWith(QLatin1String(".fbx")) || path.endsWith(QLatin1String(".FBX")))
        templateModel = readModelFile(path);
    else if (path.endsWith(QLatin1String(".osg")) || path.endsWith(QLatin1String(".osgt")))
        templateModel = osgDB::readRefNodeFile(path.toUtf8().toStdString());

    if (!templateModel) {
        Prompter::instance().information(nullptr, QStringLiteral("提示"), QStringLiteral("没有找到模型文件!"));
        return;
    }
    registerTemplateModel(templateModel.get());
}

osg::ref_ptr<osg::Node> ViewerWidget::readModelFile(const QString &path) const
{
    const QByteArray printable = path.toUtf8();
    osg::ref_ptr<osgDB::ReaderWriter> reader = createFbxReader();
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("UseFbxRoot ZUp");
    // Starting from "not handled" makes a missing reader end in the same error branch as a failed
    // read.
    osgDB::ReaderWriter::ReadResult result(osgDB::ReaderWriter::ReadResult::FILE_NOT_HANDLED);
    // The reader takes a narrow string and is given the path as GB18030 bytes, while the UTF-8
    // form in `printable` serves the log lines only.
    if (reader)
        result = reader->readNode(qStringToGb18030(path), options.get());

    const bool loaded = result.status() == osgDB::ReaderWriter::ReadResult::FILE_LOADED
                        || result.status() == osgDB::ReaderWriter::ReadResult::FILE_LOADED_FROM_CACHE;
    // With "ZUp" the root is always a transform; any other root is a file we cannot trust.
    auto *rootTransform = dynamic_cast<osg::MatrixTransform *>(result.getNode());
    if (!loaded || (result.getNode() && !rootTransform)) {
        std::printf("[ERROR]Read %s fail.\r\n", printable.constData());
        std::fflush(stdout);
        return nullptr;
    }
    std::printf("Read %s success.\r\n", printable.constData());
    std::fflush(stdout);
    if (!rootTransform)
        return nullptr;
    // preMult puts the half turn before the root's own matrix, so it acts in the model's
    // coordinates: a point (0, 1, 2) becomes (0, -1, -2) and then goes through the root's
    // transform.
    rootTransform->preMult(osg::Matrixd::rotate(3.141592653589793, osg::Vec3d(1.0, 0.0, 0.0)));
    // The returned ref_ptr takes its reference before `result` gives up its own, so the node
    // outlives this call.
    return rootTransform;
}

osg::ref_ptr<osgDB::ReaderWriter> ViewerWidget::createFbxReader() const
{
    return new fbx::ReaderWriterFBX;
}

void ViewerWidget::registerTemplateModel(osg::Node *node)
{
    if (!node)
        return;
    // The clock lists its actors by raw pointer, so every template actor stays for the life
    // of the view, the one of an earlier template too.
    m_templateActors.push_back(new ActorModel(node));
    m_templateActors.back()->setPublishers(ActorPublishers(m_actorScene.get(), nullptr, nullptr, nullptr));
    sceneAnimationManager->m_actors.push_back(m_templateActors.back().get());
}

osg::ref_ptr<osg::AutoTransform> ViewerWidget::createNameText(const osg::Vec3f &position, const std::wstring &text,
                                                              float characterSize) const
{
    const QString font = QCoreApplication::applicationDirPath() + "/" + names::nameLabelFontPath;
    return ActorDecorations::createNameText(position, text, characterSize, qStringToGb18030(font));
}

osg::ref_ptr<osg::Node> ViewerWidget::addActorModel(const QString &name, int kind)
{
    if (!templateModel)
        return nullptr;
    // A deep copy gives each actor bones of its own; with shared nodes, posing one actor would
    // pose the others too.
    osg::ref_ptr<osg::Node> copy = static_cast<osg::Node *>(templateModel->clone(osg::CopyOp::DEEP_COPY_ALL));
    SkinOnCull::installIn(*copy, *this);
    CullDrawnBones::installIn(*copy);

    osg::ref_ptr<osg::AutoTransform> label = createNameText(osg::Vec3f(0.0f, 0.0f, 1.0f), name.toStdWString(), 22.0f);
    label->setName("actorname");
    boneFinderVisitor findLabelBone(names::nameLabelBone);
    copy->accept(findLabelBone);
    // Hung under the bone, the label moves with it. If the template has no such bone, the label is
    // freed on return and the actor has no name shown.
    if (osgAnimation::Bone *bone = findLabelBone.getBone())
        bone->addChild(label);

    // The copy has two parents: litGroup lights it, and modelGroup is where its update runs, since
    // litGroup's callback skips shared children. Taking an actor out of the scene therefore means
    // removing it from both.
    modelGroup->addChild(copy);
    litGroup->addChild(copy);

    osg::ref_ptr<osgAnimation::Skeleton> skeleton;
    FindSkeletonVisitor findSkeleton(&skeleton);
    copy->accept(findSkeleton);
    if (!skeleton)
        return copy;

    const MainView *panel = AppContext::instance()->mainView;
    // Without a view panel the mode counts as 0, live. A replayed actor, kind 1, then gets its
    // marker masked off and its track created with visible 0.
    const int mode = panel ? panel->replayMode : 0;
    createGravityPoint(skeleton);
    if (kind != mode)
        disableGravityPoint(skeleton);
    // The track starts with two empty point arrays of its own, one per foot, to be extended later.
    createTrack(skeleton, new osg::Vec3Array, new osg::Vec3Array, kind == mode ? 1 : 0);
    return copy;
}

osg::MatrixTransform *ViewerWidget::findDecoration(osg::Group *group, const osg::Node *skeleton,
                                                   const char *suffix) const
{
    // A null pointer or a node that is no skeleton gives null here, which is how the enable and
    // disable calls come to change nothing for them.
    const auto *bones = dynamic_cast<const osgAnimation::Skeleton *>(skeleton);
    if (!bones)
        return nullptr;
    // Only the marker must hold its ball and disk to count.
    const bool needsChild = group == gravityGroup.get();
    return DecorationHandle::find(group, ActorDecorations::nameOf(bones, suffix), needsChild);
}

void ViewerWidget::setDecorationMask(osg::Group *group, const osg::Node *skeleton, const char *suffix,
                                     unsigned mask) const
{
    if (osg::MatrixTransform *decoration = findDecoration(group, skeleton, suffix))
        decoration->setNodeMask(mask);
}

void ViewerWidget::createTrack(const osg::Node *skeleton, osg::Vec3Array *left, osg::Vec3Array *right, int visible)
{
    const auto *bones = dynamic_cast<const osgAnimation::Skeleton *>(skeleton);
    if (!bones || !left || !right)
        return;
    trackGroup->addChild(ActorDecorations::createTrack(bones, left, right, visible ? 1u : 0u));
}

void ViewerWidget::updateTrack(const osg::Node *skeleton, const osg::Vec3Array *left, const osg::Vec3Array *right)
{
    // front() on an empty array is undefined, so the emptiness test has to come before the
    // addresses are taken below.
    if (!left || !right || left->empty() || right->empty())
        return;
    osg::MatrixTransform *track = findDecoration(trackGroup.get(), skeleton, ActorDecorations::trackSuffix);
    ActorDecorations::extendStrip(ActorDecorations::strip(track, ActorDecorations::Foot::Left), &left->front(),
                                  left->size());
    ActorDecorations::extendStrip(ActorDecorations::strip(track, ActorDecorations::Foot::Right), &right->front(),
                                  right->size());
}

void ViewerWidget::enableTrack(const osg::Node *skeleton)
{
    setDecorationMask(trackGroup.get(), skeleton, ActorDecorations::trackSuffix, 1u);
}

void ViewerWidget::disableTrack(const osg::Node *skeleton)
{
    setDecorationMask(trackGroup.get(), skeleton, ActorDecorations::trackSuffix, 0u);
}

void ViewerWidget::removeTrack(const osg::Node *skeleton)
{
    trackGroup->removeChild(findDecoration(trackGroup.get(), skeleton, ActorDecorations::trackSuffix));
}

void ViewerWidget::createGravityPoint(const osg::Node *skeleton)
{
    if (const auto *bones = dynamic_cast<const osgAnimation::Skeleton *>(skeleton))
        gravityGroup->addChild(ActorDecorations::createGravityPoint(bones));
}

void ViewerWidget::enableGravityPoint(const osg::Node *skeleton)
{
    setDecorationMask(gravityGroup.get(), skeleton, ActorDecorations::markerSuffix, 1u);
}

void ViewerWidget::disableGravityPoint(const osg::Node *skeleton)
{
    setDecorationMask(gravityGroup.get(), skeleton, ActorDecorations::markerSuffix, 0u);
}

void ViewerWidget::removeGravityPoint(const osg::Node *skeleton)
{
    gravityGroup->removeChild(findDecoration(gravityGroup.get(), skeleton, ActorDecorations::markerSuffix));
}

void ViewerWidget::clearTracks()
{
    trajectoryOn = 0;
    trackGroup->setNodeMask(0);
    // Tracks are matched by the name derived from the skeleton, the same one findDecoration looks
    // for. Without a replay the set stays empty and every track's strips are cleared.
    std::set<std::string> replayed;
    if (m_replay) {
        for (const ActorModel *actor : m_replay->replayedActors()) {
            if (actor->getSkeleton())
                replayed.insert(ActorDecorations::nameOf(actor->getSkeleton().get(), ActorDecorations::trackSuffix));
        }
    }
    for (unsigned int i = 0; i < trackGroup->getNumChildren(); ++i) {
        auto *track = dynamic_cast<osg::MatrixTransform *>(trackGroup->getChild(i));
        if (!track || replayed.count(track->getName()) > 0)
            continue;
        for (const ActorDecorations::Foot foot : {ActorDecorations::Foot::Left, ActorDecorations::Foot::Right}) {
            if (osg::Geometry *strip = ActorDecorations::strip(track, foot))
                ActorDecorations::clearStrip(strip);
        }
    }
}

bool ViewerWidget::pressPointSet() const
{
    // (-1, -1) stands for no press. Both coordinates must be above zero, so a point on screen
    // column 0 or row 0 does not count as set either.
    return pressPoint.x() > 0.0 && pressPoint.y() > 0.0;
}

void ViewerWidget::toolButtonPressed(QMouseEvent *e, bool MCManipulator::*latch)
{
    pressPoint = e->globalPos();
    // Qt keeps override cursors on a stack, so every press needs its one matching release to bring
    // the visible cursor back.
    QApplication::setOverrideCursor(Qt::BlankCursor);
    if (manipulator)
        manipulator.get()->*latch = true;
}

void ViewerWidget::toolButtonReleased(bool MCManipulator::*latch)
{
    if (manipulator)
        manipulator.get()->*latch = false;
    QApplication::restoreOverrideCursor();
    if (pressPointSet()) {
        // The pointer reappears where the button was pressed. Resetting the point afterwards makes
        // handleMouseMove ignore moves until the next press.
        QCursor::setPos(int(pressPoint.x()), int(pressPoint.y()));
        pressPoint = QPointF(-1.0, -1.0);
    }
}

void ViewerWidget::onButtonRollPressed(QMouseEvent *e)
{
    toolButtonPressed(e, &MCManipulator::rollLatch);
}

void ViewerWidget::onButtonRollReleased()
{
    toolButtonReleased(&MCManipulator::rollLatch);
}

void ViewerWidget::onButtonMovePressed(QMouseEvent *e)
{
    toolButtonPressed(e, &MCManipulator::moveLatch);
}

void ViewerWidget::onButtonMoveReleased()
{
    toolButtonReleased(&MCManipulator::moveLatch);
}

void ViewerWidget::onButtonScalePressed(QMouseEvent *e)
{
    toolButtonPressed(e, &MCManipulator::scaleLatch);
}

void ViewerWidget::onButtonScaleReleased()
{
    toolButtonReleased(&MCManipulator::scaleLatch);
}

void ViewerWidget::handleMouseMove(QMouseEvent *e)
{
    if (!pressPointSet() || !manipulator)
        return;
    const QPointF d = QPointF(e->globalPos()) - pressPoint;
    // Moving the cursor back below can itself produce a mouse move, which arrives with no distance
    // from the press point and ends here.
    if (d.isNull())
        return;
    // Returning the pointer after each step makes every difference a single step and keeps a long
    // drag from stopping at the screen's edge.
    QCursor::setPos(int(pressPoint.x()), int(pressPoint.y()));
    // Qt's y grows downwards, hence the minus sign: 50 pixels right and 20 up give d = (50, -20)
    // and a movement of (0.25, 0.1).
    manipulator->calcMovement(float(d.x() / 200.0), float(-d.y() / 200.0), 0);
}
