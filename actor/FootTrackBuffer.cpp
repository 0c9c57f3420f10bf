#include "actor/FootTrackBuffer.h"

#include <mutex>

void FootTrackBuffer::addFootSample(int sensorType, int flag, const std::array<float, 3> &position, double time)
{
    if (sensorType != leftFootSensor && sensorType != rightFootSensor)
        return;
    const std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<FootTrack> &track = tracks[sensorType];
    if (!track)
        track = std::make_unique<FootTrack>();
    track->append(FootSample{time, flag, position});
}

void FootTrackBuffer::getFootPositions(double t, FootSample *left, FootSample *right)
{
    const std::lock_guard<std::mutex> lock(mutex);
    const auto leftTrack = tracks.find(leftFootSensor);
    if (leftTrack != tracks.end() && left != nullptr)
        *left = leftTrack->second->sampleAt(t);
    const auto rightTrack = tracks.find(rightFootSensor);
    if (rightTrack != tracks.end() && right != nullptr)
        *right = rightTrack->second->sampleAt(t);
}

void FootTrackBuffer::clear()
{
    const std::lock_guard<std::mutex> lock(mutex);
    tracks.clear();
}

size_t FootTrackBuffer::trackSize(int sensorType) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    const auto it = tracks.find(sensorType);
    return it == tracks.end() ? 0 : it->second->size();
}
