// ActorModel: the live animation, its keys and the replay keys.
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

void ActorModel::installAnimationManager()
{
    AnimationManagerFinder finder;
    m_model->accept(finder);
    m_animationManager = finder.getManager();
    if (!m_animationManager)
        m_animationManager = new osgAnimation::BasicAnimationManager;
    m_model->setUpdateCallback(m_animationManager.get());
    // Nested: the manager runs first, then the actor's update.
    m_model->addUpdateCallback(m_callback.get());
    m_managerInstalled = 1;
}

void ActorModel::startNewAnimation(const QWeakPointer<ModelConnection> &conn)
{
    if (!m_managerInstalled)
        installAnimationManager();
    createChannels(conn);
    m_callback->setDisabled(0);
}

void ActorModel::createChannels(const QWeakPointer<ModelConnection> &conn)
{
    if (!m_animationManager)
        return;
    const QSharedPointer<ModelConnection> strong = conn.toStrongRef();
    const QList<ModelConnection::Entry *> entries = strong ? strong->getEntries() : QList<ModelConnection::Entry *>();
    std::vector<LiveChannels::Sensor> sensors;
    for (const ModelConnection::Entry *entry : entries)
        sensors.push_back({entry->sensorType, entry->connectedBone.toStdString()});
    m_live.rebuild(*m_animationManager, *m_model, sensors, m_fixedBones, tick());
}

void ActorModel::addBoneKeyframe(uint32_t sensorType, uint32_t counter, const osg::Quat &rotation,
                                 const std::optional<osg::Quat> &footTurn, uint8_t footFlag,
                                 const osg::Vec3f &location)
{
    const std::optional<double> keyTime = m_live.addKey(sensorType, counter, rotation, tick());
    FootTrackBuffer *tracks = m_live.footTracks();
    if (!keyTime || !footTurn || tracks == nullptr)
        return;
    const osg::Quat &e = *footTurn;
    const osg::Quat turned = e * osg::Quat(location.x(), location.y(), location.z(), 0.0) * e.inverse();
    tracks->addFootSample(int(sensorType), footFlag, {float(turned.x()), float(turned.y()), float(turned.z())},
                          *keyTime);
}

std::pair<osg::Matrixd, osg::Matrixd> ActorModel::getBoneStackMatrix(const std::string &bone)
{
    getBoneStackVisitor visitor(bone);
    m_model->accept(visitor);
    return {visitor.stackMatrix, visitor.skeletonMatrix};
}

void ActorModel::extractAnimationFrames(unsigned firstKey, const KeyFrameList &convertedFrames)
{
    AnimationFinder finder;
    m_model->accept(finder);
    auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager());
    if (!manager) {
        m_model->setUpdateCallback(new osgAnimation::BasicAnimationManager);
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
