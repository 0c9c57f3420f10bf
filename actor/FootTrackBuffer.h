#pragma once

#include "actor/FootSample.h"
#include "actor/FootTrack.h"

#include <mutex>

#include <map>
#include <memory>

// The foot tracks of one actor: the read thread appends foot-sensor samples, the update
// samples them, the calibration page clears them. One mutex covers the map and every use of
// a track, so a clear can never free a track that the other thread is appending to or reading.
// Lock order: the actor's channel mutex, then this one.
class FootTrackBuffer
{
public:
    static constexpr int leftFootSensor = 14;
    static constexpr int rightFootSensor = 17;

    // Sensor types other than the two feet are ignored.
    void addFootSample(int sensorType, int flag, const std::array<float, 3> &position, double time);
    // A foot without a track leaves its output as the caller prepared it.
    void getFootPositions(double t, FootSample *left, FootSample *right);
    void clear();

    // Number of samples of a foot's track, 0 without one.
    size_t trackSize(int sensorType) const;

private:
    mutable std::mutex m_mutex;
    std::map<int, std::unique_ptr<FootTrack>> m_tracks;
};
