/*
 * Shares foot samples between threads by locking in every method and handing out copies, never a
 * track. A foot's track is created by its first sample and goes away with clear, after which
 * readers find none until the next sample.
 */
#include "actor/FootTrackBuffer.h"

#include <mutex>

void FootTrackBuffer::addFootSample(int sensorType, int flag, const std::array<float, 3> &position, double time)
{
    if (sensorType != leftFootSensor && sensorType != rightFootSensor)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // For a new foot operator[] inserts a null pointer, filled under the same lock, so the other
    // methods can dereference what they find.
    std::unique_ptr<FootTrack> &track = m_tracks[sensorType];
    if (!track)
        track = std::make_unique<FootTrack>();
    track->append(FootSample{time, flag, position});
}

void FootTrackBuffer::getFootPositions(double t, FootSample *left, FootSample *right)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto leftTrack = m_tracks.find(leftFootSensor);
    if (leftTrack != m_tracks.end() && left != nullptr)
        *left = leftTrack->second->sampleAt(t);
    const auto rightTrack = m_tracks.find(rightFootSensor);
    if (rightTrack != m_tracks.end() && right != nullptr)
        *right = rightTrack->second->sampleAt(t);
}

void FootTrackBuffer::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_tracks.clear();
}

size_t FootTrackBuffer::trackSize(int sensorType) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_tracks.find(sensorType);
    return it == m_tracks.end() ? 0 : it->second->size();
}
