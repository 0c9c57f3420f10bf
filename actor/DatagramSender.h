#pragma once

#include "actor/NetAddress.h"
#include "actor/PoseDatagram.h"

#include <QList>

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class DatagramTarget;

// Sends the forwarder's datagrams to its targets on a thread of its own, in the order they were
// handed over, so that the thread that poses pays for one copy however many targets there are.
// Poses wait in a short ring: when the targets take longer to reach than the poses come, an
// actor's oldest waiting pose gives way to its newest once it has a few waiting, as a receiver
// wants the latest pose rather than a growing delay, and the ring holds more actors than a stage
// has, so that no actor's poses crowd out another's. Switch datagrams and changes of targets are
// never dropped.
class DatagramSender
{
public:
    // Of one actor: a pose that leaves late is at most that many poses old.
    static constexpr std::size_t waitingPosesOfAnActor = 8;
    // Of all actors: more actors than the routers of one stage carry.
    static constexpr std::size_t waitingPoses = 32;

    DatagramSender();
    // Sends what still waits, then ends the thread.
    ~DatagramSender();
    DatagramSender(const DatagramSender &) = delete;
    DatagramSender &operator=(const DatagramSender &) = delete;

    // The receivers of what is handed over from now on.
    void setTargets(const QList<NetAddress> &targets);
    // A pose for every target, at most pose::bufferSize bytes; it may give way to a newer one.
    void sendPose(const char *data, std::size_t length);
    // A datagram for every target that is sent whatever comes after it.
    void sendAlways(const char *data, std::size_t length);

private:
    struct Pose
    {
        std::uint64_t order = 0;
        std::size_t length = 0;
        std::array<char, pose::bufferSize> bytes{};
    };
    // A datagram that is never dropped, or a new target list.
    struct Kept
    {
        std::uint64_t order = 0;
        std::vector<char> datagram;
        std::shared_ptr<const QList<NetAddress>> targets;
    };

    // Which waiting pose gives way to `data`: the oldest of its actor when that actor has its
    // fill waiting, else the oldest of all when the ring is full; m_poseCount when none.
    std::size_t oldestOfActorToDrop(const char *data, std::size_t length) const;
    // Removes the waiting pose at `index` from the oldest.
    void dropWaitingPose(std::size_t index);
    void run();
    void sendToTargets(const char *data, std::size_t length);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::array<Pose, waitingPoses> m_poses; // a ring of m_poseCount from m_firstPose
    std::size_t m_firstPose = 0;
    std::size_t m_poseCount = 0;
    std::deque<Kept> m_kept;
    std::uint64_t m_nextOrder = 0;
    bool m_stopping = false;

    // The sending thread's own.
    Pose m_sending;
    std::vector<std::unique_ptr<DatagramTarget>> m_targets;

    std::thread m_thread; // last: starts once everything it uses exists
};
