/*
 * Loads recorded takes, gives each a replay actor and keeps them in m_takes until they are
 * unloaded. setSelectAnimation and loadAnimationFile both go through readTake, which fills a Take
 * on a worker, and then install, which switches to replay display, builds the actor, puts it on
 * the clock and selects it. m_current is a bare pointer to a take that m_takes owns, so unload
 * clears it before the entry goes. removeReplayFile and clearReplayModels share one order: ask the
 * export check, unload, drop the entry, then recycle the Take for the next readTake.
 */
#include "animation/AnimationReplay.h"

#include "actor/ActorModel.h"
#include "actor/FinderVisitors.h"
#include "actor/ModelConnection.h"
#include "animation/AnimationRecordManage.h"
#include "animation/FrameAmendDock.h"
#include "animation/HFileBufferInputStream.h"
#include "animation/ReplayMessage.h"
#include "animation/ReplayedTake.h"
#include "animation/Take.h"
#include "platform/WorkerJob.h"
#include "scene/SceneAnimationManager.h"
#include "scene/ViewerWidget.h"

#include <cmath>

AnimationReplay::AnimationReplay(ViewerWidget *viewer, const AnimationRecordManage *recorder, QObject *parent)
    : QObject(parent), m_viewer(viewer), m_recorder(recorder)
{
    m_blinkTimer.setInterval(500);
    // The timer itself is the receiver context, so the lambda runs in the timer's thread; with
    // `this` as context it would follow the object to another thread.
    connect(&m_blinkTimer, &QTimer::timeout, &m_blinkTimer, [this] { onSetModelLightTimer(); });
}

AnimationReplay::~AnimationReplay()
{
    // Unloading goes through m_viewer, so the viewer has to outlive this object. The actors leave
    // clock and scene while m_takes still holds them.
    for (const auto &take : m_takes)
        unload(*take.second);
    m_takes.clear();
}

std::string AnimationReplay::key(const QString &path)
{
    // Keys are compared byte by byte: the same file spelled with other letter case or separators
    // counts as another take.
    return path.toUtf8().toStdString();
}

bool AnimationReplay::recording() const
{
    return m_recorder && m_recorder->isRecording();
}

SceneAnimationManager *AnimationReplay::replayClock() const
{
    return m_viewer ? m_viewer->getSceneAnimationManager().get() : nullptr;
}

void AnimationReplay::showActor(ActorModel &actor, bool show) const
{
    // A node mask of 0 makes traversals skip the model and what hangs below it, so it is hidden
    // without leaving the scene.
    if (actor.model())
        actor.model()->setNodeMask(show ? 1u : 0u);
    if (!m_viewer)
        return;
    osg::Node *skeleton = actor.getSkeleton().get();
    if (show) {
        m_viewer->enableGravityPoint(skeleton);
        m_viewer->enableTrack(skeleton);
    } else {
        m_viewer->disableGravityPoint(skeleton);
        m_viewer->disableTrack(skeleton);
    }
}

void AnimationReplay::showToeTracks(const ReplayedTake &replayed) const
{
    if (!m_viewer)
        return;
    const KeyFrameList &frames = replayed.take().convertedFrames();
    osg::ref_ptr<osg::Vec3Array> leftTrack = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> rightTrack = new osg::Vec3Array;
    leftTrack->reserve(frames.size());
    rightTrack->reserve(frames.size());
    for (const KeyFrameData &frame : frames) {
        // toePoints holds the left toe's x, y, z in 0 to 2 and the right toe's in 3 to 5. One
        // point per frame goes into both tracks, so index n is the same instant in each.
        const auto &toe = frame.toePoints;
        leftTrack->push_back(osg::Vec3(toe[0], toe[1], toe[2]));
        rightTrack->push_back(osg::Vec3(toe[3], toe[4], toe[5]));
    }
    m_viewer->updateTrack(replayed.actor()->getSkeleton().get(), leftTrack.get(), rightTrack.get());
}

void AnimationReplay::tellFootContactEditor(const std::shared_ptr<ReplayedTake> &take, const QString &path) const
{
    if (m_footContactEditor)
        m_footContactEditor->setCurPalyActorModel(take, path);
}

void AnimationReplay::addConnection(const QSharedPointer<ModelConnection> &connection)
{
    m_connections.append(connection);
}

void AnimationReplay::removeConnection(const QSharedPointer<ModelConnection> &connection)
{
    // Removes one entry: a connection added twice needs two removals.
    for (int i = 0; i < m_connections.size(); ++i) {
        if (m_connections.at(i) == connection) {
            m_connections.removeAt(i);
            return;
        }
    }
}

std::vector<const ActorModel *> AnimationReplay::replayedActors() const
{
    std::vector<const ActorModel *> actors;
    for (const auto &take : m_takes)
        actors.push_back(take.second->actor());
    return actors;
}

bool AnimationReplay::setReplayMode(bool live)
{
    if (!live && recording()) {
        tellReplayUser(QStringLiteral("正在录制，请停止录制后再切换到回放模式!"));
        return false;
    }
    // Connections whose owner has released them are skipped here and stay in the list as empty
    // entries.
    for (const QWeakPointer<ModelConnection> &entry : m_connections) {
        const QSharedPointer<ModelConnection> connection = entry.toStrongRef();
        if (!connection)
            continue;
        connection->setMode(live ? ModelConnection::Bone : ModelConnection::Idle);
        if (const osg::ref_ptr<ActorModel> actor = connection->getActorModel())
            showActor(*actor, live);
    }
    for (const auto &take : m_takes)
        showActor(*take.second->actor(), !live);
    emit displayModeChanged(live);
    return true;
}

void AnimationReplay::setSelectAnimation(bool IsAddList, QString filePath)
{
    // No signal is sent for a take already loaded, and the current take does not change.
    if (m_takes.count(key(filePath)))
        return;
    // Read before anything is unloaded: a take that cannot be read leaves the others playing.
    std::shared_ptr<Take> take = readTake(filePath);
    if (!take) {
        emit takeRefused(filePath);
        return;
    }
    // clearReplayModels refuses when one of the loaded takes is being exported. The take just read
    // is then given back as the spare, and the refusal is reported.
    if (!IsAddList && !clearReplayModels()) {
        recycle(std::move(take));
        emit takeRefused(filePath);
        return;
    }
    install(std::move(take), filePath);
}

bool AnimationReplay::loadAnimationFile(const QString &path)
{
    std::shared_ptr<Take> take = readTake(path);
    if (!take)
        return false;
    install(std::move(take), path);
    return true;
}

std::shared_ptr<Take> AnimationReplay::readTake(const QString &path)
{
    // The load shows the takes, which would leave a running recording without live frames.
    if (recording()) {
        tellReplayUser(QStringLiteral("正在录制，请停止录制后再切换到回放模式!"));
        return nullptr;
    }
    // Moving the spare out leaves m_spareTake null while the worker fills it, which is why the
    // failure branch has to put the take back.
    std::shared_ptr<Take> take = m_spareTake ? std::move(m_spareTake) : std::make_shared<Take>();
    HFileBufferInputStream reader(path, *take);
    WorkerJob::run(reader, &HFileBufferInputStream::analysisFile, &HFileBufferInputStream::finished,
                   QStringLiteral("加载中，请稍后..."));
    if (!reader.getResult()) {
        m_spareTake = std::move(take);
        tellReplayUser(QStringLiteral("不能识别的文件!\n%1。").arg(reader.reason()));
        return nullptr;
    }
    // Dropped frames do not fail the load: the user is told their number and the remaining take is
    // used.
    if (const std::size_t dropped = reader.droppedFrames())
        tellReplayUser(QStringLiteral("录制文件中有 %1 帧数据无效，已略过。").arg(dropped));
    return take;
}

void AnimationReplay::install(std::shared_ptr<Take> take, const QString &path)
{
    // Done before the new take enters m_takes, so this shows the takes loaded earlier and silences
    // the live actors.
    setReplayMode(false);
    const osg::ref_ptr<osg::Node> copy = m_viewer ? m_viewer->addActorModel(QStringLiteral("Import"), 1) : nullptr;
    osg::ref_ptr<ActorModel> actor = new ActorModel(copy.get());
    actor->initGlobalQuat();
    // Has to come before the manager is looked up below, since it builds the animation that link()
    // connects to the model's nodes.
    buildAnimation(actor, std::move(take), path);
    if (!actor->footReportersAdded())
        actor->addFootReporters();
    // Linked now that the reporters exist, so that a pose before the next scene update counts.
    AnimationFinder finder;
    actor->model()->accept(finder);
    if (osgAnimation::AnimationManagerBase *manager = finder.getManager())
        manager->link(actor->model());
    if (SceneAnimationManager *clock = replayClock()) {
        // Posed by the clock, the actor moves its centre-of-gravity marker in the viewer's scene.
        actor->setPublishers(
            ActorPublishers(m_viewer ? m_viewer->getActorScene() : nullptr, nullptr, nullptr, nullptr));
        clock->m_actors.push_back(actor.get());
    }
    m_blinkCount = 0;
    // Finds the take because buildAnimation has just stored it under this path; this starts the
    // blink and hands the take to the foot-contact editor.
    selectReplayFile(path);
}

void AnimationReplay::buildAnimation(const osg::ref_ptr<ActorModel> &actor, std::shared_ptr<Take> take,
                                     const QString &path)
{
    const auto replayed = std::make_shared<ReplayedTake>(actor, std::move(take));
    m_current = replayed.get();
    m_takes[key(path)] = replayed;
    showToeTracks(*replayed);
    // Cut down, not rounded, to whole milliseconds: 12.3456 s becomes 12345.6, then 12345, and
    // 12.345 is sent.
    emit currentAnimationTotalTime(std::floor(replayed->duration() * 1000.0) / 1000.0);
}

bool AnimationReplay::refuseWhileExporting(const ReplayedTake &replayed) const
{
    if (!isExporting(&replayed.take()))
        return false;
    tellReplayUser(QStringLiteral("该录制文件正在导出，请等待导出结束!"));
    return true;
}

bool AnimationReplay::removeReplayFile(const QString &path)
{
    const auto it = m_takes.find(key(path));
    // A path that is not loaded counts as removed, so callers may ask twice.
    if (it == m_takes.end())
        return true;
    if (refuseWhileExporting(*it->second))
        return false;
    unload(*it->second);
    // The Take is held across the erase. Recycling it before the entry is gone would find the
    // ReplayedTake still sharing it and keep nothing.
    std::shared_ptr<Take> take = it->second->sharedTake();
    m_takes.erase(it);
    recycle(std::move(take));
    tellFootContactEditor(nullptr, path);
    if (m_takes.empty())
        emit currentAnimationTotalTime(-1.0);
    return true;
}

bool AnimationReplay::clearReplayModels()
{
    // The check runs over the whole map before the first unload, so a refusal leaves the set of
    // takes complete.
    for (const auto &take : m_takes) {
        if (refuseWhileExporting(*take.second))
            return false;
    }
    std::vector<std::shared_ptr<Take>> takes;
    for (const auto &take : m_takes) {
        unload(*take.second);
        takes.push_back(take.second->sharedTake());
    }
    m_takes.clear();
    // Recycled after m_takes.clear() has released the entries' shares. The first take nobody else
    // holds becomes the spare; once there is a spare, the others are freed.
    for (std::shared_ptr<Take> &take : takes)
        recycle(std::move(take));
    return true;
}

// Leaves the entry in m_takes, so callers can iterate over the map while unloading; they erase it
// afterwards. No other take becomes current in its place.
void AnimationReplay::unload(ReplayedTake &replayed)
{
    ActorModel *actor = replayed.actor();
    if (SceneAnimationManager *clock = replayClock())
        clock->removeActorModel(actor);
    actor->removeFromScene();
    if (&replayed == m_current)
        m_current = nullptr;
}

// The count of 1 is this parameter itself, so callers must move their pointer in: a copy left
// behind would make it 2 and the take would not be kept.
void AnimationReplay::recycle(std::shared_ptr<Take> take)
{
    // A take the export or the editor still holds is theirs until they let go.
    if (!m_spareTake && take.use_count() == 1)
        m_spareTake = std::move(take);
}

void AnimationReplay::renameReplayFile(const QString &oldPath, const QString &newPath)
{
    const auto it = m_takes.find(key(oldPath));
    if (it == m_takes.end())
        return;
    // The same ReplayedTake moves to the new key, so m_current stays valid and the actor plays on.
    std::shared_ptr<ReplayedTake> replayed = it->second;
    m_takes.erase(it);
    m_takes[key(newPath)] = std::move(replayed);
}

void AnimationReplay::selectReplayFile(const QString &path)
{
    const auto it = m_takes.find(key(path));
    // An unknown path empties the editor but leaves the current take and its blink as they were.
    if (it == m_takes.end()) {
        tellFootContactEditor(nullptr, path);
        return;
    }
    m_blinkCount = 0;
    m_current = it->second.get();
    // Starting a running timer restarts its interval, so the first colour change comes a full 500
    // ms after the selection.
    m_blinkTimer.start();
    tellFootContactEditor(it->second, path);
}

// Changes the current take alone: no blink, and the editor is not told. An unknown path changes
// nothing.
void AnimationReplay::setCurrentByPath(const QString &path)
{
    const auto it = m_takes.find(key(path));
    if (it != m_takes.end())
        m_current = it->second.get();
}

void AnimationReplay::onSetModelLightTimer()
{
    // The current take may have been unloaded between two ticks.
    if (!m_current)
        return;
    ActorModel *actor = m_current->actor();
    // The label turns red and white; a height that is not positive keeps it in its place.
    const float c = m_blinkCount % 2 == 0 ? 0.0f : 255.0f;
    actor->setNameLabelColor(255.0f, c, c, -0.0f);
    // Counts 0, 2 and 4 show red, 1, 3 and 5 white. The seventh tick sets red, is overruled by
    // white at once and stops the timer, 3.5 s after the selection.
    if (++m_blinkCount > 6) {
        actor->setNameLabelColor(255.0f, 255.0f, 255.0f, -0.0f);
        m_blinkTimer.stop();
        m_blinkCount = 0;
    }
}

void AnimationReplay::showBone(bool show)
{
    for (const auto &take : m_takes)
        take.second->actor()->showBone(show);
}

void AnimationReplay::showSkin(bool show)
{
    for (const auto &take : m_takes)
        take.second->actor()->showSkin(show);
}
