/*
 * Turns sensor rotations into timed animation keys and reads them back for a requested moment.
 * rebuild comes first: it makes a channel per sensor and per fixed bone and restarts the clock.
 * addKey then stores each arriving rotation at its time plus keyDelay, and sample reads all
 * channels at one time on that clock. The channel mutex keeps keys from being added, trimmed or
 * replaced while they are read.
 */
#include "actor/LiveChannels.h"

#include "actor/BoneStackVisitors.h"
#include "actor/FootTrackBuffer.h"

#include <osgAnimation/BasicAnimationManager>

namespace {

constexpr std::size_t reservedKeys = 5000;
// A trim keeps the first two keys and drops the next 5998.
constexpr std::size_t trimFirst = 2;
constexpr std::size_t trimEnd = 6000;
// Sensors report every 13 ms; a frame later than that per counter step plus this is late.
constexpr uint32_t msPerCounterStep = 13;
constexpr float latenessSlackMs = 3.0f;

} // namespace

LiveChannels::LiveChannels(osg::Timer_t start)
{
    m_timer.setStartTick(start);
}

LiveChannels::~LiveChannels() = default;

// Needs the channel mutex held and m_animation set. A channel has the same position in m_channels
// and m_channelKeys, so result c of sample belongs to channel c.
LiveQuatKeys *LiveChannels::addChannel(const std::string &bone, std::initializer_list<double> keyTimes)
{
    osg::ref_ptr<osgAnimation::QuatSphericalLinearChannel> channel = new osgAnimation::QuatSphericalLinearChannel;
    // osgAnimation links a channel to the bone's stacked element of the same name, so the two
    // names must agree.
    channel->setName("MCQuaternion");
    channel->setTargetName(bone);
    osg::ref_ptr<LiveQuatKeys> keys = new LiveQuatKeys;
    keys->reserve(reservedKeys);
    // Identity keys give the channel something to sample before its first frame.
    for (double time : keyTimes)
        keys->append(osgAnimation::QuatKeyframe(time, osg::Quat()));
    channel->getOrCreateSampler()->setKeyframeContainer(keys.get());
    m_channels.push_back(channel);
    m_channelKeys.push_back(keys.get());
    m_animation->addChannel(channel.get());
    return keys.get();
}

void LiveChannels::rebuild(osgAnimation::BasicAnimationManager &manager, osg::Node &model,
                           const std::vector<Sensor> &sensors, const QStringList &fixedBones, osg::Timer_t now)
{
    const std::lock_guard<std::mutex> lock(m_channelMutex);
    // The old animation leaves the manager first, or both would drive the same bones.
    if (m_animation) {
        manager.stopAnimation(m_animation.get());
        manager.unregisterAnimation(m_animation.get());
        m_sensors.clear();
    }
    m_animation = new osgAnimation::Animation;
    m_animation->setPlayMode(osgAnimation::Animation::ONCE);
    manager.registerAnimation(m_animation.get());
    m_channels.clear();
    m_channelKeys.clear();
    for (const Sensor &sensor : sensors) {
        // Counter 0 stands for no frame so far and turns off the lateness test for the sensor's
        // first one.
        m_sensors[sensor.type] = SensorChannel{addChannel(sensor.bone, {0.0, keyDelay}), SensorTiming{now, 0}};
    }
    // Fixed bones get no entry in m_sensors, so addKey cannot reach them and they keep their
    // identity keys.
    for (const QString &bone : fixedBones) {
        const std::string boneName = bone.toStdString();
        addChannel(boneName, {0.0, keyDelay, 100.0});
        // Gives the bone the element its channel drives; one more at every rebuild.
        getBoneStackVisitor prepare(boneName);
        model.accept(prepare);
    }
    // The animation was registered while empty, so its targets are collected again now that the
    // channels exist.
    manager.buildTargetReference();
    // Time zero moves to the rebuild, matching the starting keys at 0 and keyDelay.
    m_timer.setStartTick(now);
}

double LiveChannels::secondsAt(osg::Timer_t now) const
{
    const double t = m_timer.delta_s(m_timer.getStartTick(), now);
    return t < 0.0 ? 0.0 : t;
}

std::optional<double> LiveChannels::addKey(uint32_t sensorType, uint32_t counter, const osg::Quat &rotation,
                                           osg::Timer_t now)
{
    const std::lock_guard<std::mutex> lock(m_channelMutex);
    const auto it = m_sensors.find(sensorType);
    if (it == m_sensors.end())
        return std::nullopt;
    SensorTiming &timing = it->second.timing;
    double t = m_timer.delta_s(m_timer.getStartTick(), now);
    if (timing.counter != 0) {
        // Unsigned 32-bit: a counter below the previous one wraps to a huge step, never late.
        const uint32_t step = (counter - timing.counter) * msPerCounterStep;
        const float limitMs = static_cast<float>(step) + latenessSlackMs;
        // A late frame's key moves back by the time its counter steps stand for. From counter 10
        // to 12 the step is 26 ms and the limit 29 ms; arriving 40 ms after the previous frame, at
        // t = 5.000, it counts as 4.974. That is still after the previous arrival at 4.960, so key
        // times keep growing.
        if (m_timer.delta_m(timing.tick, now) > limitMs)
            t -= step / 1000.0;
    }
    LiveQuatKeys &keys = *it->second.keys;
    if (keys.size() >= keyLimit)
        keys.trim(trimFirst, trimEnd);
    const double keyTime = t + keyDelay;
    keys.append(osgAnimation::QuatKeyframe(keyTime, rotation));
    // The real arrival, not the shifted key time, is the base for the next lateness test.
    timing = SensorTiming{now, counter};
    return keyTime;
}

void LiveChannels::sample(double t, std::vector<osg::Quat> &rotations, FootSamples *feet) const
{
    rotations.resize(m_channels.size());
    const std::lock_guard<std::mutex> lock(m_channelMutex);
    // Every channel's newest keys are asked for at once: sampled one after the other, each
    // channel would wait for its own, in memory far from the others'.
    for (const LiveQuatKeys *keys : m_channelKeys)
        keys->prefetchNewest();
    for (std::size_t c = 0; c < m_channelKeys.size(); ++c)
        m_channelKeys[c]->sample(t, rotations[c]);
    if (feet != nullptr && m_footTracks)
        m_footTracks->getFootPositions(t, &feet->left, &feet->right);
}

void LiveChannels::createFootTracks()
{
    m_footTracks = std::make_unique<FootTrackBuffer>();
}

std::vector<osgAnimation::QuatKeyframe> LiveChannels::keysOf(uint32_t sensorType) const
{
    const std::lock_guard<std::mutex> lock(m_channelMutex);
    const auto it = m_sensors.find(sensorType);
    if (it == m_sensors.end())
        return {};
    // A copy, so the caller can read the keys after the lock is released while addKey goes on.
    const LiveQuatKeys &keys = *it->second.keys;
    return std::vector<osgAnimation::QuatKeyframe>(keys.begin(), keys.end());
}

std::size_t LiveChannels::keyCount(uint32_t sensorType) const
{
    const std::lock_guard<std::mutex> lock(m_channelMutex);
    const auto it = m_sensors.find(sensorType);
    return it == m_sensors.end() ? 0 : it->second.keys->size();
}

std::size_t LiveChannels::totalKeyCount() const
{
    const std::lock_guard<std::mutex> lock(m_channelMutex);
    std::size_t count = 0;
    // Counts the starting keys of each sensor too, but not the keys of fixed bones.
    for (const auto &[type, sensor] : m_sensors)
        count += sensor.keys->size();
    return count;
}

std::optional<LiveChannels::SensorTiming> LiveChannels::timingOf(uint32_t sensorType) const
{
    const std::lock_guard<std::mutex> lock(m_channelMutex);
    const auto it = m_sensors.find(sensorType);
    return it == m_sensors.end() ? std::nullopt : std::optional<SensorTiming>(it->second.timing);
}
