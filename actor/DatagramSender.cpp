/*
 * Queues datagrams from calling threads and sends them from one background thread. Callers copy
 * their data in under the mutex, take the next order number and wake the thread. Poses go to a
 * fixed ring that may drop old entries, everything else to an unbounded queue; the thread merges
 * the two by order number. The target list is touched by the sending thread alone, so a change of
 * targets travels through the queue like a datagram and takes effect at its place in the order.
 */
#include "actor/DatagramSender.h"

#include "actor/DatagramTarget.h"

#include <algorithm>
#include <cstring>

DatagramSender::DatagramSender() : m_thread([this] { run(); }) {}

DatagramSender::~DatagramSender()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex; otherwise the thread could test the flag, miss the notification and
        // sleep on.
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void DatagramSender::setTargets(const QList<NetAddress> &targets)
{
    Kept change;
    change.targets = std::make_shared<const QList<NetAddress>>(targets);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Numbered under the same lock as the push, so each queue stays sorted by order.
        change.order = m_nextOrder++;
        m_kept.push_back(std::move(change));
    }
    m_wake.notify_one();
}

namespace {

// The bytes that name a pose's actor: type, name and suit, or 0 when the datagram is too short
// to be a pose.
std::size_t actorBytes(const char *data, std::size_t length)
{
    if (length < 3)
        return 0;
    // A byte of 5 gives 12, so a datagram of 11 bytes yields 0. The cast keeps bytes from 128 up
    // from turning negative.
    const std::size_t named = 7 + std::size_t(static_cast<unsigned char>(data[2]));
    return length >= named ? named : 0;
}

} // namespace

std::size_t DatagramSender::oldestOfActorToDrop(const char *data, std::size_t length) const
{
    const std::size_t actor = actorBytes(data, length);
    std::size_t found = 0;
    std::size_t oldest = m_poseCount;
    // Runs from oldest to newest. Data that is no pose has actor 0 and skips the loop, leaving
    // only the rule for a full ring.
    for (std::size_t i = 0; actor > 0 && i < m_poseCount; ++i) {
        const Pose &waiting = m_poses[(m_firstPose + i) % waitingPoses];
        // Equal length and equal bytes make the same actor; the post-increment records only the
        // first, oldest match.
        if (actorBytes(waiting.bytes.data(), waiting.length) == actor
            && std::memcmp(waiting.bytes.data(), data, actor) == 0 && found++ == 0)
            oldest = i;
    }
    // With eight poses of the actor waiting, the ninth pushes out the oldest.
    if (found >= waitingPosesOfAnActor)
        return oldest;
    // Index 0 is the oldest of all; m_poseCount lies past the last pose and means that nothing is
    // dropped.
    return m_poseCount == waitingPoses ? 0 : m_poseCount;
}

void DatagramSender::dropWaitingPose(std::size_t index)
{
    if (index == 0) {
        // Dropping the oldest only moves the start, from 31 back to 0 at the end of the array.
        m_firstPose = (m_firstPose + 1) % waitingPoses;
        --m_poseCount;
        return;
    }
    // The later poses move up one place; their order among themselves stays.
    for (std::size_t i = index; i + 1 < m_poseCount; ++i) {
        // With five waiting and index 2, pose 3 moves to 2 and pose 4 to 3, which leaves four.
        Pose &to = m_poses[(m_firstPose + i) % waitingPoses];
        const Pose &from = m_poses[(m_firstPose + i + 1) % waitingPoses];
        to.order = from.order;
        to.length = from.length;
        std::memcpy(to.bytes.data(), from.bytes.data(), from.length);
    }
    --m_poseCount;
}

void DatagramSender::sendPose(const char *data, std::size_t length)
{
    // Slots have a fixed size, so bytes beyond it are cut off.
    length = std::min(length, pose::bufferSize);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Making room comes first: on a full ring the slot computed below would be the oldest
        // pose's.
        const std::size_t dropped = oldestOfActorToDrop(data, length);
        if (dropped < m_poseCount)
            dropWaitingPose(dropped);
        // The first free place after the newest: start 30 with 4 waiting gives 34 % 32 = 2.
        Pose &slot = m_poses[(m_firstPose + m_poseCount) % waitingPoses];
        slot.order = m_nextOrder++;
        slot.length = length;
        std::memcpy(slot.bytes.data(), data, length);
        ++m_poseCount;
    }
    m_wake.notify_one();
}

void DatagramSender::sendAlways(const char *data, std::size_t length)
{
    Kept datagram;
    // Copied before the lock is taken, so the allocation does not hold up other threads.
    datagram.datagram.assign(data, data + length);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        datagram.order = m_nextOrder++;
        m_kept.push_back(std::move(datagram));
    }
    m_wake.notify_one();
}

void DatagramSender::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_poseCount > 0 || !m_kept.empty(); });
        // Stopping alone does not end the loop; what still waits is sent first.
        if (m_poseCount == 0 && m_kept.empty())
            return; // stopping, and nothing waits
        // The lower number was handed over earlier: a kept entry 7 goes before a pose 9. Dropped
        // poses leave gaps, which the comparison does not mind.
        if (!m_kept.empty() && (m_poseCount == 0 || m_kept.front().order < m_poses[m_firstPose].order)) {
            const Kept next = std::move(m_kept.front());
            m_kept.pop_front();
            // Sending and opening targets happen unlocked, so callers never wait for the network.
            lock.unlock();
            if (next.targets) {
                // Datagrams with lower numbers have already gone to the old targets.
                m_targets.clear();
                for (const NetAddress &target : *next.targets)
                    m_targets.push_back(std::make_unique<DatagramTarget>(target));
            } else {
                sendToTargets(next.datagram.data(), next.datagram.size());
            }
        } else {
            // Copied out, so that a new pose can take the slot while this one is sent.
            const Pose &first = m_poses[m_firstPose];
            m_sending.length = first.length;
            std::memcpy(m_sending.bytes.data(), first.bytes.data(), first.length);
            // From here on the slot may be overwritten, so the copy has to come before it.
            m_firstPose = (m_firstPose + 1) % waitingPoses;
            --m_poseCount;
            lock.unlock();
            sendToTargets(m_sending.bytes.data(), m_sending.length);
        }
        // The wait and the queue checks at the top of the loop need the lock held again.
        lock.lock();
    }
}

void DatagramSender::sendToTargets(const char *data, std::size_t length)
{
    // A failed send (unreachable host, a full buffer) is not an error here: the next datagram
    // tries again.
    for (const std::unique_ptr<DatagramTarget> &target : m_targets)
        (void)target->send(data, length);
}
