/*
 * Queues frames between two threads in a fixed ring, copying them in and out under the mutex. The
 * unread count, not the two indices, tells an empty ring from a full one. push does not wait for
 * room: on a full ring it gives up the oldest unread frame. Solver state and forced contact travel
 * beside the queue, each with a flag telling whether it has been set.
 */
#include "actor/FrameRingBuffer.h"

#include <mutex>

void FrameRingBuffer::push(const KeyFrameData &frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative start time means none has been taken yet.
    if (m_firstFrameTime < 0)
        m_firstFrameTime = frame.time;
    // The index starts at -1, so the first frame lands in slot 0, where reading begins.
    m_writeIndex = (m_writeIndex + 1) % slotCount;
    m_slots[static_cast<std::size_t>(m_writeIndex)] = frame;
    // With 1080 frames unread in slots 0 to 1079, the next one overwrites slot 0, the count stays
    // at 1080 and reading resumes at slot 1.
    if (m_unread < slotCount) {
        ++m_unread;
        return;
    }
    // The write landed on the oldest unread slot: skip it rather than read it out of order.
    m_readIndex = (m_readIndex + 1) % slotCount;
    ++m_droppedFrames;
}

bool FrameRingBuffer::pop(KeyFrameData &out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_unread == 0) {
        m_lastPopFound = false;
        return false;
    }
    out = m_slots[static_cast<std::size_t>(m_readIndex)];
    m_readIndex = (m_readIndex + 1) % slotCount;
    --m_unread;
    m_lastPopFound = true;
    return true;
}

int FrameRingBuffer::droppedFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_droppedFrames;
}

double FrameRingBuffer::firstFrameTime() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firstFrameTime;
}

bool FrameRingBuffer::lastPopFound() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastPopFound;
}

void FrameRingBuffer::setSavedState(std::vector<float> values, std::vector<bool> flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both lists change under one lock, so a reader cannot get new values with old flags.
    m_stateValues = std::move(values);
    m_stateFlags = std::move(flags);
    m_stateSaved = true;
}

bool FrameRingBuffer::stateSaved() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stateSaved;
}

void FrameRingBuffer::savedState(std::vector<float> &values, std::vector<bool> &flags) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    values = m_stateValues;
    flags = m_stateFlags;
}

void FrameRingBuffer::copyForcedContact(const ForcedContact &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_forcedContact = bytes;
    m_forcedContactCopied = true;
}

bool FrameRingBuffer::forcedContactCopied() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_forcedContactCopied;
}

FrameRingBuffer::ForcedContact FrameRingBuffer::forcedContact() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_forcedContact;
}
