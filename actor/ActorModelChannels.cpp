// ActorModel: the live animation and its keys.
#include "actor/ActorModel.h"

#include "actor/ActorModelCallback.h"
#include "actor/BoneStackVisitors.h"
#include "actor/FinderVisitors.h"
#include "actor/FootTrackBuffer.h"
#include "actor/LiveQuatKeys.h"
#include "actor/ModelConnection.h"

#include <mutex>

#include <osgAnimation/Channel>

// Reuses a manager the model already carries and makes one otherwise. The startNewAnimation guard
// lets this run once, so m_callback is not chained a second time.
void ActorModel::installAnimationManager()
{
    AnimationManagerFinder finder;
    m_model->accept(finder);
    m_animationManager = finder.getManager();
    if (!m_animationManager)
        m_animationManager = new osgAnimation::BasicAnimationManager;
    // setUpdateCallback replaces whatever callback the node had, so it has to come before
    // m_callback is added; the other way round would drop m_callback.
    m_model->setUpdateCallback(m_animationManager.get());
    // Nested: the manager runs first, then the actor's update.
    m_model->addUpdateCallback(m_callback.get());
    m_managerInstalled = 1;
}

void ActorModel::startNewAnimation(const QWeakPointer<ModelConnection> &conn)
{
    if (!m_managerInstalled)
        installAnimationManager();
    // Channels are built before the callback is enabled, so its first full update finds them in
    // place. A restart rebuilds the channels but keeps the manager.
    createChannels(conn);
    m_callback->setDisabled(0);
}

void ActorModel::createChannels(const QWeakPointer<ModelConnection> &conn)
{
    if (!m_animationManager)
        return;
    const QSharedPointer<ModelConnection> strong = conn.toStrongRef();
    // An expired connection gives an empty list, and the rebuild still runs with no sensors and
    // the fixed bones.
    const QList<ModelConnection::Entry *> entries = strong ? strong->getEntries() : QList<ModelConnection::Entry *>();
    std::vector<LiveChannels::Sensor> sensors;
    for (const ModelConnection::Entry *entry : entries)
        sensors.push_back({entry->sensorType, entry->connectedBone.toStdString()});
    m_live.rebuild(*m_animationManager, *m_model, sensors, m_fixedBones, tick());
}

void ActorModel::addBoneKeyframe(uint32_t sensorType, uint32_t counter, const osg::Quat &rotation,
                                 const std::optional<osg::Quat> &footTurn, uint8_t footFlag, const osg::Vec3f &location)
{
    // The key goes in first because the foot sample below reuses its time; when no key time comes
    // back, no foot sample is stored.
    const std::optional<double> keyTime = m_live.addKey(sensorType, counter, rotation, tick());
    FootTrackBuffer *tracks = m_live.footTracks();
    if (!keyTime || !footTurn || tracks == nullptr)
        return;
    const osg::Quat &e = *footTurn;
    // OSG multiplies quaternions in the reverse of the textbook order, so this turns location by
    // the inverse of e: with e at 90 degrees about z, (1, 0, 0) becomes (0, -1, 0).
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
