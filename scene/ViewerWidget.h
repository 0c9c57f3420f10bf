#pragma once

#include <osg/Array>
#include <osg/AutoTransform>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>
#include <osgDB/ReaderWriter>
#include <osgViewer/CompositeViewer>

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <limits>
#include <memory>
#include <string>
#include <vector>

class ActorModel;
class HUDAxis;
class MCManipulator;
class MCViewManage;
class QGridLayout;
class QMouseEvent;
class SceneAnimationManager;
class SceneReplay;
class ActorScene;
class ViewerActorScene;

// The 3D view: a widget that is at the same time the composite viewer of every view. It owns
// the one scene graph all views show, the actor template, the replay clock at the scene root,
// the main camera manipulator, the corner axis of view 0 and the view manager. Everything runs
// single-threaded on the GUI thread: a 10 ms clock advances the scene and runs its event and
// update traversals, shown or not (the live actors forward and record there), and asks for a
// paint, which renders the views; Qt paints only a view that is shown, and paints coalesce.
class ViewerWidget : public QWidget, public osgViewer::CompositeViewer
{
    Q_OBJECT
public:
    explicit ViewerWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ViewerWidget() override;

    // The object identity is the composite viewer's.
    using osgViewer::CompositeViewer::className;
    using osgViewer::CompositeViewer::libraryName;

    // Loads the actor template by suffix: ".fbx"/".FBX" through the FBX reader, ".osg"/".osgt"
    // through the native reader; tells the user when nothing could be loaded.
    void loadDefaultModel(const QString &path);
    // Reads an FBX model with the Z-up options and cancels the reader's half turn about X;
    // null (and an error line) on failure or when the root is not a transform.
    [[nodiscard]] osg::ref_ptr<osg::Node> readModelFile(const QString &path) const;
    void registerTemplateModel(osg::Node *node);

    // A deep copy of the template in the scene with its name label, foot trajectory and
    // centre-of-gravity marker, shown when `kind` (0 live, 1 replayed) matches the view
    // panel's mode; null without a template.
    osg::ref_ptr<osg::Node> addActorModel(const QString &name, int kind);
    osg::ref_ptr<osg::AutoTransform> createNameText(const osg::Vec3f &position, const std::wstring &text,
                                                    float characterSize) const;

    // The per-actor decorations, found by the key of the actor's skeleton; a null skeleton or
    // a missing decoration changes nothing.
    void createTrack(const osg::Node *skeleton, osg::Vec3Array *left, osg::Vec3Array *right, int visible);
    // Extends the strips by a take's foot paths, by the rule the live actors' tracks grow by;
    // nothing when either path is empty.
    void updateTrack(const osg::Node *skeleton, const osg::Vec3Array *left, const osg::Vec3Array *right);
    void enableTrack(const osg::Node *skeleton);
    void disableTrack(const osg::Node *skeleton);
    void removeTrack(const osg::Node *skeleton);
    void createGravityPoint(const osg::Node *skeleton);
    void enableGravityPoint(const osg::Node *skeleton);
    void disableGravityPoint(const osg::Node *skeleton);
    void removeGravityPoint(const osg::Node *skeleton);
    // Hides the trajectories and empties those of the live actors; replayed takes keep theirs.
    void clearTracks();
    // The replay, which tells the replayed actors; not owned, nullptr removes it.
    void setReplay(SceneReplay *replay) { this->m_replay = replay; }

    osg::ref_ptr<osg::Group> getRoot() const { return root; }
    osg::ref_ptr<osg::Group> getModelGroup() const { return modelGroup; }
    osg::ref_ptr<osg::Group> getTrackGroup() const { return trackGroup; }
    osg::ref_ptr<osg::Group> getGravityGroup() const { return gravityGroup; }
    osg::ref_ptr<osg::Group> getLitGroup() const { return litGroup; }
    osg::ref_ptr<osg::Group> getDecorationGroup() const { return decorationGroup; }
    osg::ref_ptr<osg::Group> getMarkerGroup() const { return markerGroup; }
    osg::ref_ptr<osg::Node> getAxesModel() const { return axesModel; }
    osg::ref_ptr<osg::Node> getTemplateModel() const { return templateModel; }
    osg::ref_ptr<SceneAnimationManager> getSceneAnimationManager() const;
    osg::ref_ptr<MCManipulator> getManipulator() const;
    // Keeps the viewer single-threaded whatever is asked: the actors' skins are deformed in the
    // cull (SkinOnCull) and the actors' updates and the scene's Qt side share the GUI thread,
    // none of them behind a lock.
    void setThreadingModel(ThreadingModel threadingModel) final;
    // Every rendering, a whole frame's or a repaint's, notes the frame the views now show.
    void renderingTraversals() override;
    // What the actors' updates publish to in this view, handed to them where the program is put
    // together.
    ActorScene *getActorScene() const;
    osg::ref_ptr<HUDAxis> getHudAxis() const;
    std::shared_ptr<MCViewManage> getViewManage() const { return viewManage; }
    QGridLayout *getGridLayout() const { return gridLayout; }

    // 1 while foot trajectories are switched on: live actors extend their tracks only then.
    int trajectoryOn = 0;

signals:
    // Escape pressed in a view.
    void ExitFullWindowWidget();

public slots:
    void onButtonRollPressed(QMouseEvent *e);
    void onButtonRollReleased();
    void onButtonMovePressed(QMouseEvent *e);
    void onButtonMoveReleased();
    void onButtonScalePressed(QMouseEvent *e);
    void onButtonScaleReleased();

public:
    // A mouse move while a tool button is held: 200 pixels count as one unit of movement.
    void handleMouseMove(QMouseEvent *e);

protected:
    // One tick of the clock: a frame without its rendering.
    void advanceFrame();
    // Renders the views unless they already show the current frame.
    void paintEvent(QPaintEvent *event) override;
    // Sets the viewer up once a view can be drawn into; false until then.
    bool realizeWhenDrawable();
    // A reader of its own for each FBX read, never the registry's shared one.
    virtual osg::ref_ptr<osgDB::ReaderWriter> createFbxReader() const;

private:
    void setupLight();
    void loadAxes();
    void setupScene();
    void toolButtonPressed(QMouseEvent *e, bool MCManipulator::*latch);
    void toolButtonReleased(bool MCManipulator::*latch);
    bool pressPointSet() const;
    osg::MatrixTransform *findDecoration(osg::Group *group, const osg::Node *skeleton, const char *suffix) const;
    void setDecorationMask(osg::Group *group, const osg::Node *skeleton, const char *suffix, unsigned mask) const;
    bool everyViewHoldsLastFrame();

    QTimer m_frameClock;
    QPointF pressPoint{-1.0, -1.0};
    osg::ref_ptr<SceneAnimationManager> sceneAnimationManager;
    osg::ref_ptr<osg::Group> root;
    osg::ref_ptr<osg::Group> modelGroup;
    osg::ref_ptr<osg::Group> trackGroup;
    osg::ref_ptr<osg::Group> gravityGroup;
    osg::ref_ptr<osg::Group> litGroup;
    osg::ref_ptr<osg::Group> decorationGroup;
    osg::ref_ptr<osg::Group> markerGroup;
    osg::ref_ptr<osg::Node> axesModel;
    osg::ref_ptr<osg::Node> templateModel;
    std::vector<osg::ref_ptr<ActorModel>> m_templateActors;
    osg::ref_ptr<HUDAxis> hudAxis;
    std::shared_ptr<MCViewManage> viewManage;
    QGridLayout *gridLayout = nullptr;
    osg::ref_ptr<MCManipulator> manipulator;
    std::unique_ptr<ViewerActorScene> m_actorScene;
    SceneReplay *m_replay = nullptr;
    // Whether realizeWhenDrawable has set the viewer up. A flag of our own: the base viewer's
    // first-frame flag belongs to its frame(), which this widget never calls, and starts out as
    // whatever the memory held.
    bool m_setUp = false;
    // The frame the views were last rendered in.
    unsigned m_renderedFrame = std::numeric_limits<unsigned>::max();
};

// `text` in the GB18030 code page, cut at its first zero byte; empty without the codec.
std::string qStringToGb18030(const QString &text);
