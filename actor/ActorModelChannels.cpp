// ActorModel: the live animation, its keys, the raw calibration frames and the replay keys.
#include "actor/ActorModel.h"

#include "actor/ActorModelCallback.h"
#include "actor/BoneStackVisitors.h"
#include "actor/FinderVisitors.h"
#include "actor/FootTrackBuffer.h"
#include "actor/LiveQuatKeys.h"
#include "actor/ModelConnection.h"
#include "actor/NameTables.h"
#include "actor/ReplayKeys.h"

#include <mutex>

#include <osgAnimation/Channel>

namespace {

constexpr std::size_t reservedKeys = 5000;
// A trim keeps the first two keys and drops the next 5998.
constexpr std::size_t trimFirst = 2;
constexpr std::size_t trimEnd = 6000;
// Sensors report every 13 ms; a frame later than that per counter step plus this is late.
constexpr uint32_t msPerCounterStep = 13;
constexpr float latenessSlackMs = 3.0f;

LiveQuatKeys *addQuatChannel(osgAnimation::Animation &animation,
                             std::vector<osg::ref_ptr<osgAnimation::Channel>> &channels, const std::string &bone,
                             std::initializer_list<double> keyTimes)
{
    osg::ref_ptr<osgAnimation::QuatSphericalLinearChannel> channel = new osgAnimation::QuatSphericalLinearChannel;
    channel->setName("MCQuaternion");
    channel->setTargetName(bone);
    auto *keys = new LiveQuatKeys;
    channel->getOrCreateSampler()->setKeyframeContainer(keys);
    keys->reserve(reservedKeys);
    for (double time : keyTimes)
        keys->append(osgAnimation::QuatKeyframe(time, osg::Quat()));
    channels.push_back(channel);
    animation.addChannel(channel.get());
    return keys;
}

} // namespace

void ActorModel::installAnimationManager()
{
    AnimationManagerFinder finder;
    model->accept(finder);
    animationManager = finder.getManager();
    if (!animationManager)
        animationManager = new osgAnimation::BasicAnimationManager;
    model->setUpdateCallback(animationManager.get());
    // Nested: the manager runs first, then the actor's update.
    model->addUpdateCallback(callback.get());
    managerInstalled = 1;
}

void ActorModel::startNewAnimation(const QWeakPointer<ModelConnection> &conn)
{
    if (!managerInstalled)
        installAnimationManager();
    {
        std::lock_guard<std::mutex> lock(channelMutex);
        if (animation) {
            animationManager->stopAnimation(animation.get());
            animationManager->unregisterAnimation(animation.get());
            sensorKeys.clear();
        }
        animation = new osgAnimation::Animation;
        animation->setPlayMode(osgAnimation::Animation::ONCE);
        animationManager->registerAnimation(animation.get());
        channels.clear();
        createChannels(conn);
        // Restarted under the lock: the read thread stamps keys against this start tick.
        timer.setStartTick(tick());
    }
    callback->disabled = 0;
    animationStarted = 1;
}

void ActorModel::createChannels(const QWeakPointer<ModelConnection> &conn)
{
    if (!animation)
        return;
    const QSharedPointer<ModelConnection> strong = conn.toStrongRef();
    const QList<ModelConnection::Entry *> entries = strong ? strong->getEntries() : QList<ModelConnection::Entry *>();
    for (const ModelConnection::Entry *entry : entries) {
        LiveQuatKeys *keys = addQuatChannel(*animation, channels, entry->connectedBone.toStdString(), {0.0, keyDelay});
        sensorKeys[entry->sensorType] = keys;
        sensorTiming[entry->sensorType] = SensorTiming{tick(), 0};
    }
    for (const QString &bone : fixedBones) {
        const std::string boneName = bone.toStdString();
        addQuatChannel(*animation, channels, boneName, {0.0, keyDelay, 100.0});
        // Gives the bone the element its channel drives; one more at every rebuild.
        getBoneStackVisitor prepare(boneName);
        model->accept(prepare);
    }
    animationManager->buildTargetReference();
}

void ActorModel::addBoneKeyframe(uint32_t sensorType, uint32_t counter, const osg::Quat &rotation, int navigate,
                                 uint8_t footFlag, const osg::Vec3f &location)
{
    const osg::Timer_t now = tick();
    double keyTime = 0.0;
    {
        std::lock_guard<std::mutex> lock(channelMutex);
        const auto keysIt = sensorKeys.find(sensorType);
        const auto timingIt = sensorTiming.find(sensorType);
        if (keysIt == sensorKeys.end() || timingIt == sensorTiming.end())
            return;
        SensorTiming &timing = timingIt->second;
        double t = timer.delta_s(timer.getStartTick(), now);
        if (timing.counter != 0) {
            // Unsigned 32-bit: a counter below the previous one wraps to a huge step, never late.
            const uint32_t step = (counter - timing.counter) * msPerCounterStep;
            const float limitMs = static_cast<float>(step) + latenessSlackMs;
            if (timer.delta_m(timing.tick, now) > limitMs)
                t -= step / 1000.0;
        }
        LiveQuatKeys &keys = *keysIt->second;
        if (keys.size() >= keyLimit)
            keys.trim(trimFirst, trimEnd);
        keyTime = t + keyDelay;
        keys.append(osgAnimation::QuatKeyframe(keyTime, rotation));
        timing = SensorTiming{now, counter};
    }
    if (navigate == 0 || !footTracks)
        return;
    const QSharedPointer<ModelConnection> conn = connection.toStrongRef();
    // Copied under the connection's lock: the calibration page may be rewriting it.
    const std::optional<osg::Quat> entryRotation = conn ? conn->fileRotationOf(int(sensorType)) : std::nullopt;
    if (!entryRotation)
        return;
    const osg::Quat &e = *entryRotation;
    const osg::Quat turned = e * osg::Quat(location.x(), location.y(), location.z(), 0.0) * e.inverse();
    footTracks->addFootSample(int(sensorType), footFlag, {float(turned.x()), float(turned.y()), float(turned.z())},
                              keyTime);
}

std::pair<osg::Matrixd, osg::Matrixd> ActorModel::getBoneStackMatrix(const std::string &bone)
{
    getBoneStackVisitor visitor(bone);
    model->accept(visitor);
    return {visitor.stackMatrix, visitor.skeletonMatrix};
}

void ActorModel::storeRawFrame(const SensorFrame &frame)
{
    const uint32_t key = frame.packageWord;
    std::lock_guard<std::mutex> lock(rawFrameMutex);
    const auto it = rawFrames.find(key);
    SensorFrame copy = frame;
    // The sequence word of a stored frame counts the frames received for its package word.
    copy.sequence = (it == rawFrames.end() ? frame.sequence : it->second.sequence) + 1;
    rawFrames[key] = copy;
}

void ActorModel::copyRawFrames(uint32_t suit, SensorFrame *out, int capacity, int &count)
{
    count = 0;
    std::lock_guard<std::mutex> lock(rawFrameMutex);
    for (const auto &[packageWord, frame] : rawFrames) {
        if (count >= capacity)
            break;
        if ((packageWord >> 8) == suit && frame.sequence > 0)
            out[count++] = frame;
    }
}

void ActorModel::clearRawFrames(uint32_t suit)
{
    std::lock_guard<std::mutex> lock(rawFrameMutex);
    for (auto it = rawFrames.begin(); it != rawFrames.end();)
        it = (it->first >> 8) == suit ? rawFrames.erase(it) : std::next(it);
}

void ActorModel::extractAnimationFrames(unsigned firstKey, const KeyFrameList &convertedFrames)
{
    AnimationFinder finder;
    model->accept(finder);
    auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager());
    if (!manager) {
        model->setUpdateCallback(new osgAnimation::BasicAnimationManager);
        return;
    }
    constexpr std::size_t boneCount = names::modelBoneNames.size();
    std::array<osgAnimation::QuatKeyframeContainer *, boneCount> boneKeys{};
    osgAnimation::Vec3KeyframeContainer *translationKeys = nullptr;
    osgAnimation::Vec4KeyframeContainer *leftKeys = nullptr;
    osgAnimation::Vec4KeyframeContainer *rightKeys = nullptr;
    for (const osg::ref_ptr<osgAnimation::Animation> &replay : manager->getAnimationList()) {
        if (replay->getName() != "newAnimation")
            continue;
        for (const osg::ref_ptr<osgAnimation::Channel> &channel : replay->getChannels()) {
            const std::string &channelName = channel->getName();
            const std::string &target = channel->getTargetName();
            if (channelName == "MCTranslate" && target == "Hips") {
                if (auto *c = dynamic_cast<osgAnimation::Vec3LinearChannel *>(channel.get()))
                    translationKeys = c->getOrCreateSampler()->getOrCreateKeyframeContainer();
            } else if (channelName == "MCQuaternion") {
                const auto index = names::modelBoneIndex(target);
                auto *c = dynamic_cast<osgAnimation::QuatSphericalLinearChannel *>(channel.get());
                if (index && c)
                    boneKeys[std::size_t(*index)] = c->getOrCreateSampler()->getOrCreateKeyframeContainer();
            } else if (channelName == "LeftFootReportChannel" && target == "LeftFootReporter") {
                if (auto *c = dynamic_cast<osgAnimation::Vec4LinearChannel *>(channel.get()))
                    leftKeys = c->getOrCreateSampler()->getOrCreateKeyframeContainer();
            } else if (channelName == "RightFootReportChannel" && target == "RightFootReporter") {
                if (auto *c = dynamic_cast<osgAnimation::Vec4LinearChannel *>(channel.get()))
                    rightKeys = c->getOrCreateSampler()->getOrCreateKeyframeContainer();
            }
        }
    }
    for (const auto *keys : boneKeys) {
        if (!keys)
            return;
    }
    if (!translationKeys || !leftKeys || !rightKeys)
        return;

    const ReplayKeys replayKeys(*this);
    for (std::size_t m = firstKey; m < convertedFrames.size(); ++m) {
        const KeyFrameData &frame = convertedFrames[m];
        for (std::size_t j = 0; j < boneCount; ++j) {
            if (boneKeys[j]->size() > m)
                (*boneKeys[j])[m].setValue(replayKeys.boneKey(j, frame));
        }
        if (translationKeys->size() > m)
            (*translationKeys)[m].setValue(replayKeys.rootKey(frame));
        if (leftKeys->size() > m && rightKeys->size() > m) {
            (*leftKeys)[m].setValue(ReplayKeys::reporterColour(frame.contactFlags[0]));
            (*rightKeys)[m].setValue(ReplayKeys::reporterColour(frame.contactFlags[1]));
        }
    }
}
