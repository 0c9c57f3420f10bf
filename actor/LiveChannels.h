#pragma once

#include "actor/FootSample.h"
#include "actor/LiveQuatKeys.h"

#include <QList>
#include <QStringList>

#include <osg/Quat>
#include <osg/Timer>
#include <osg/ref_ptr>
#include <osgAnimation/Animation>
#include <osgAnimation/Channel>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class FootTrackBuffer;
namespace osg {
class Node;
}
namespace osgAnimation {
class BasicAnimationManager;
}

// The live animation of one actor: a rotation channel per sensor of the connection and per
// fixed bone, the keys the read thread appends to them, each sensor's timing, the actor clock
// the keys are stamped on, and the foot tracks fed beside the keys. The read thread keys
// (addKey), the update samples (sample) and a finished calibration rebuilds (rebuild); the
// lock of the keys lives here and every access to them takes it.
class LiveChannels
{
public:
    using Channels = std::vector<osg::ref_ptr<osgAnimation::Channel>>;

    struct SensorTiming
    {
        osg::Timer_t tick = 0; // arrival of the sensor's last key
        uint32_t counter = 0;  // its packet counter; 0: no previous frame
    };
    // One sensor of the connection: its type and the bone its channel drives.
    struct Sensor
    {
        uint32_t type = 0;
        std::string bone;
    };
    // What the foot tracks give at one time; a foot without a track keeps flag 0 at the origin.
    struct FootSamples
    {
        FootSample left;
        FootSample right;
    };

    // Keys live this long after the moment their frame is taken to belong to.
    static constexpr double keyDelay = 0.08;
    // A container at this many keys is trimmed back before the next append.
    static constexpr std::size_t keyLimit = 9999;

    explicit LiveChannels(osg::Timer_t start); // the clock's start tick
    ~LiveChannels();

    // GUI thread. Replaces the animation registered with `manager` by a new one: a channel per
    // sensor, then one per fixed bone, whose bone in `model` gets the stack element its channel
    // drives. The clock restarts at `now`, under the lock, so the read thread never stamps a new
    // key against the old start.
    void rebuild(osgAnimation::BasicAnimationManager &manager, osg::Node &model, const std::vector<Sensor> &sensors,
                 const QStringList &fixedBones, osg::Timer_t now);
    // GUI thread: the channels change only in rebuild, on this thread.
    const Channels &channels() const { return m_channels; }
    osgAnimation::Animation *animation() const { return m_animation.get(); }
    // Seconds on the actor clock at `now`; never negative.
    double secondsAt(osg::Timer_t now) const;

    // Read thread: one key for the sensor's channel, stamped by arrival with the lateness
    // correction; the key's time, or nothing for a sensor without a channel.
    std::optional<double> addKey(uint32_t sensorType, uint32_t counter, const osg::Quat &rotation, osg::Timer_t now);

    // GUI thread: every channel sampled at `t`, in channel order, into `rotations`; with `feet`,
    // the foot tracks are read at `t` under the same lock (the lock order is channels, then tracks).
    void sample(double t, std::vector<osg::Quat> &rotations, FootSamples *feet) const;

    // Made once the actor has a connection; null before.
    void createFootTracks();
    FootTrackBuffer *footTracks() const { return m_footTracks.get(); }

    // The keys of a sensor's channel as they stand (empty without one), and their count.
    std::vector<osgAnimation::QuatKeyframe> keysOf(uint32_t sensorType) const;
    std::size_t keyCount(uint32_t sensorType) const;
    // The keys of every sensor channel together.
    std::size_t totalKeyCount() const;
    std::optional<SensorTiming> timingOf(uint32_t sensorType) const;

private:
    LiveQuatKeys *addChannel(const std::string &bone, std::initializer_list<double> keyTimes);

    // A sensor's channel keys (owned by the channel) and the timing of its last key.
    struct SensorChannel
    {
        LiveQuatKeys *keys = nullptr;
        SensorTiming timing;
    };

    mutable std::mutex m_channelMutex; // guards the key containers, the sensor table and the clock's start
    osg::ref_ptr<osgAnimation::Animation> m_animation;
    Channels m_channels;                       // sensor channels, then fixed bones
    std::vector<LiveQuatKeys *> m_channelKeys; // each channel's keys, owned by the channel
    std::map<uint32_t, SensorChannel> m_sensors;
    osg::Timer m_timer;
    std::unique_ptr<FootTrackBuffer> m_footTracks;
};
