#include "animation/AnimationReplay.h"

#include "actor/ActorModel.h"
#include "actor/AppContext.h"
#include "actor/BoneStackVisitors.h"
#include "actor/FinderVisitors.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "animation/AnimationRecordManage.h"
#include "animation/FrameAmendDock.h"
#include "animation/ReplayMessage.h"
#include "platform/WorkerJob.h"
#include "scene/SceneAnimationManager.h"
#include "scene/ViewerWidget.h"

#include <osgAnimation/Animation>
#include <osgAnimation/Channel>

#include <cmath>

namespace {

void showActor(ActorModel &actor, bool show)
{
    if (actor.model())
        actor.model()->setNodeMask(show ? 1u : 0u);
    ViewerWidget *viewer = AppContext::instance()->viewerWidget;
    if (!viewer)
        return;
    osg::Node *skeleton = actor.getSkeleton().get();
    if (show) {
        viewer->enableGravityPoint(skeleton);
        viewer->enableTrack(skeleton);
    } else {
        viewer->disableGravityPoint(skeleton);
        viewer->disableTrack(skeleton);
    }
}

SceneAnimationManager *replayClock()
{
    ViewerWidget *viewer = AppContext::instance()->viewerWidget;
    return viewer ? viewer->getSceneAnimationManager().get() : nullptr;
}

bool recording()
{
    const AnimationRecordManage *recorder = AppContext::instance()->animationRecordManage;
    return recorder && recorder->isRecording();
}

void tellFrameAmend(ActorModel *actor, const QString &path)
{
    if (FrameAmendDock *editor = AppContext::instance()->frameAmendDock)
        editor->setCurPalyActorModel(actor, path);
}

template <typename Channel>
osg::ref_ptr<Channel> addChannel(osgAnimation::Animation &animation, const char *name, const std::string &target,
                                 std::size_t keys)
{
    osg::ref_ptr<Channel> channel = new Channel;
    channel->setName(name);
    channel->setTargetName(target);
    channel->getOrCreateSampler()->getOrCreateKeyframeContainer()->reserve(keys);
    animation.addChannel(channel.get());
    return channel;
}

template <typename Channel>
typename Channel::KeyframeContainerType &keysOf(Channel &channel)
{
    return *channel.getOrCreateSampler()->getOrCreateKeyframeContainer();
}

} // namespace

AnimationReplay::AnimationReplay(QObject *parent) : QObject(parent)
{
    blinkTimer.setInterval(500);
    connect(&blinkTimer, &QTimer::timeout, &blinkTimer, [this] { onSetModelLightTimer(); });
}

AnimationReplay::~AnimationReplay()
{
    for (const auto &take : replayModels)
        unload(take.second.get());
    replayModels.clear();
}

std::string AnimationReplay::key(const QString &path)
{
    return path.toUtf8().toStdString();
}

void AnimationReplay::addConnection(const QSharedPointer<ModelConnection> &connection)
{
    connections.append(connection);
}

void AnimationReplay::removeConnection(const QSharedPointer<ModelConnection> &connection)
{
    for (int i = 0; i < connections.size(); ++i) {
        if (connections.at(i) == connection) {
            connections.removeAt(i);
            return;
        }
    }
}

std::vector<const ActorModel *> AnimationReplay::replayedActors() const
{
    std::vector<const ActorModel *> actors;
    for (const auto &take : replayModels) {
        if (take.second)
            actors.push_back(take.second.get());
    }
    return actors;
}

bool AnimationReplay::setReplayMode(bool live)
{
    if (!live && recording()) {
        tellReplayUser(QStringLiteral("正在录制，请停止录制后再切换到回放模式!"));
        return false;
    }
    for (const QWeakPointer<ModelConnection> &entry : connections) {
        const QSharedPointer<ModelConnection> connection = entry.toStrongRef();
        if (!connection)
            continue;
        connection->setMode(live ? ModelConnection::Bone : ModelConnection::Idle);
        if (const osg::ref_ptr<ActorModel> actor = connection->getActorModel())
            showActor(*actor, live);
    }
    for (const auto &take : replayModels) {
        if (take.second)
            showActor(*take.second, !live);
    }
    return true;
}

void AnimationReplay::setSelectAnimation(bool IsAddList, QString filePath)
{
    if (replayModels.count(key(filePath)))
        return;
    if (!IsAddList && !clearReplayModels())
        return;
    loadAnimationFile(filePath);
}

bool AnimationReplay::loadAnimationFile(const QString &path)
{
    // The load shows the takes, which would leave a running recording without live frames.
    if (recording()) {
        tellReplayUser(QStringLiteral("正在录制，请停止录制后再切换到回放模式!"));
        return false;
    }
    HFileBufferInputStream reader(path, stores);
    WorkerJob::run(reader, &HFileBufferInputStream::analysisFile, &HFileBufferInputStream::finished,
                   QStringLiteral("加载中，请稍后..."));
    if (!reader.getResult()) {
        tellReplayUser(QStringLiteral("不能识别的文件!"));
        return false;
    }

    setReplayMode(false);
    ViewerWidget *viewer = AppContext::instance()->viewerWidget;
    const osg::ref_ptr<osg::Node> copy = viewer ? viewer->addActorModel(QStringLiteral("Import"), 1) : nullptr;
    osg::ref_ptr<ActorModel> actor = new ActorModel(copy.get());
    actor->initGlobalQuat();
    current = actor.get();
    replayModels[key(path)] = actor;
    // The take moves into its actor; the stores are refilled when a take is unloaded.
    actor->recordedFrames.swap(stores.frames);
    actor->solverStates.swap(stores.states);
    actor->amendFlags.swap(stores.contacts);
    actor->loadedAmendFlags = actor->amendFlags;
    actor->recordingHeader = stores.geometry;
    buildAnimation(actor.get(), path);
    if (!actor->footReportersAdded())
        actor->addFootReporters();
    // Linked now that the reporters exist, so that a pose before the next scene update counts.
    AnimationFinder finder;
    actor->model()->accept(finder);
    if (osgAnimation::AnimationManagerBase *manager = finder.getManager())
        manager->link(actor->model());
    if (SceneAnimationManager *clock = replayClock())
        clock->m_actors.push_back(actor.get());
    blinkCount = 0;
    selectReplayFile(path);
    if (const std::size_t dropped = reader.droppedFrames())
        tellReplayUser(QStringLiteral("录制文件中有 %1 帧数据无效，已略过。").arg(dropped));
    return true;
}

void AnimationReplay::buildAnimation(ActorModel *actor, const QString &)
{
    osg::Group *model = actor->model();
    AnimationFinder finder;
    model->accept(finder);
    osg::ref_ptr<osgAnimation::BasicAnimationManager> manager =
        dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager());
    if (!manager) {
        manager = new osgAnimation::BasicAnimationManager;
        model->setUpdateCallback(manager.get());
    }
    osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
    animation->setName("newAnimation");
    manager->registerAnimation(animation.get());
    manager->buildTargetReference();

    KeyFrameList &frames = stores.convertedFrames;
    getBoneTranslateVisitor translate("Hips");
    model->accept(translate);
    const auto root = addChannel<osgAnimation::Vec3LinearChannel>(*animation, "MCTranslate", "Hips", frames.size());
    std::vector<osg::ref_ptr<osgAnimation::QuatSphericalLinearChannel>> bones;
    for (const char *bone : names::modelBoneNames) {
        getBoneStackVisitor stack(bone);
        model->accept(stack);
        bones.push_back(
            addChannel<osgAnimation::QuatSphericalLinearChannel>(*animation, "MCQuaternion", bone, frames.size()));
    }
    const auto left = addChannel<osgAnimation::Vec4LinearChannel>(*animation, "LeftFootReportChannel",
                                                                  "LeftFootReporter", frames.size());
    const auto right = addChannel<osgAnimation::Vec4LinearChannel>(*animation, "RightFootReportChannel",
                                                                   "RightFootReporter", frames.size());

    osg::ref_ptr<osg::Vec3Array> leftTrack = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> rightTrack = new osg::Vec3Array;
    leftTrack->reserve(frames.size());
    rightTrack->reserve(frames.size());
    for (const KeyFrameData &frame : frames) {
        const double t = frame.time;
        for (std::size_t i = 0; i < bones.size(); ++i)
            keysOf(*bones[i]).push_back(osgAnimation::QuatKeyframe(t, actor->replayBoneKey(i, frame)));
        keysOf(*root).push_back(osgAnimation::Vec3Keyframe(t, actor->replayRootKey(frame)));
        keysOf(*left).push_back(osgAnimation::Vec4Keyframe(t, ActorModel::reporterColour(frame.contactFlags[0])));
        keysOf(*right).push_back(osgAnimation::Vec4Keyframe(t, ActorModel::reporterColour(frame.contactFlags[1])));
        const auto &toe = frame.toePoints;
        leftTrack->push_back(osg::Vec3(toe[0], toe[1], toe[2]));
        rightTrack->push_back(osg::Vec3(toe[3], toe[4], toe[5]));
    }
    actor->convertedFrames.swap(frames);
    if (ViewerWidget *viewer = AppContext::instance()->viewerWidget)
        viewer->updateTrack(actor->getSkeleton().get(), leftTrack.get(), rightTrack.get());

    const osgAnimation::AnimationList others = manager->getAnimationList();
    for (const osg::ref_ptr<osgAnimation::Animation> &other : others) {
        if (other->getName() != "newAnimation")
            manager->unregisterAnimation(other.get());
    }
    // osgAnimation cannot time an animation without keys.
    double duration = 0.0;
    if (!actor->convertedFrames.empty()) {
        animation->computeDuration();
        duration = animation->getDuration();
    }
    emit currentAnimationTotalTime(std::floor(duration * 1000.0) / 1000.0);
}

bool AnimationReplay::refuseWhileExporting(const ActorModel *actor) const
{
    if (!isExporting(actor))
        return false;
    tellReplayUser(QStringLiteral("该录制文件正在导出，请等待导出结束!"));
    return true;
}

bool AnimationReplay::removeReplayFile(const QString &path)
{
    const auto it = replayModels.find(key(path));
    if (it == replayModels.end())
        return true;
    if (refuseWhileExporting(it->second.get()))
        return false;
    unload(it->second.get());
    replayModels.erase(it);
    tellFrameAmend(nullptr, path);
    if (replayModels.empty())
        emit currentAnimationTotalTime(-1.0);
    return true;
}

bool AnimationReplay::clearReplayModels()
{
    for (const auto &take : replayModels) {
        if (refuseWhileExporting(take.second.get()))
            return false;
    }
    for (const auto &take : replayModels)
        unload(take.second.get());
    replayModels.clear();
    return true;
}

void AnimationReplay::unload(ActorModel *actor)
{
    if (!actor)
        return;
    if (SceneAnimationManager *clock = replayClock())
        clock->removeActorModel(actor);
    actor->removeFromScene();
    if (actor == current)
        current = nullptr;
    recycle(*actor);
}

void AnimationReplay::recycle(ActorModel &actor)
{
    if (stores.frames.empty() && stores.states.empty() && stores.convertedFrames.empty()) {
        stores.frames.swap(actor.recordedFrames);
        stores.states.swap(actor.solverStates);
        stores.convertedFrames.swap(actor.convertedFrames);
    }
}

void AnimationReplay::renameReplayFile(const QString &oldPath, const QString &newPath)
{
    const auto it = replayModels.find(key(oldPath));
    if (it == replayModels.end())
        return;
    osg::ref_ptr<ActorModel> actor = it->second;
    replayModels.erase(it);
    replayModels[key(newPath)] = actor;
}

void AnimationReplay::selectReplayFile(const QString &path)
{
    const auto it = replayModels.find(key(path));
    if (it == replayModels.end()) {
        tellFrameAmend(nullptr, path);
        return;
    }
    blinkCount = 0;
    current = it->second.get();
    blinkTimer.start();
    tellFrameAmend(current, path);
}

void AnimationReplay::setCurrentByPath(const QString &path)
{
    const auto it = replayModels.find(key(path));
    if (it != replayModels.end())
        current = it->second.get();
}

void AnimationReplay::onSetModelLightTimer()
{
    if (!current)
        return;
    // The label turns red and white; a height that is not positive keeps it in its place.
    const float c = blinkCount % 2 == 0 ? 0.0f : 255.0f;
    current->setNameLabelColor(255.0f, c, c, -0.0f);
    if (++blinkCount > 6) {
        current->setNameLabelColor(255.0f, 255.0f, 255.0f, -0.0f);
        blinkTimer.stop();
        blinkCount = 0;
    }
}

void AnimationReplay::showBone(bool show)
{
    for (const auto &take : replayModels)
        take.second->showBone(show);
}

void AnimationReplay::showSkin(bool show)
{
    for (const auto &take : replayModels)
        take.second->showSkin(show);
}
