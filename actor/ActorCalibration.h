#pragma once

#include "actor/solver/BoneRecords.h"
#include "device/SensorFrame.h"

#include <cstdint>
#include <map>
#include <mutex>

// What calibrating an actor leaves on it: whether a calibration has finished, the arm
// rotations taken in the T and S poses, and the last raw frame of each sensor while a
// calibration collects them. The read thread stores raw frames and the calibration page copies
// them, under the raw-frame lock that lives here; the rest is the GUI thread's.
class ActorCalibration
{
public:
    int32_t calibrated() const { return m_calibrated; }
    void setCalibrated(int32_t calibrated) { m_calibrated = calibrated; }
    const ArmPose &tPoseArmQuats() const { return m_tPoseArmQuats; }
    void setTPoseArmQuats(const ArmPose &pose) { m_tPoseArmQuats = pose; }
    const ArmPose &sPoseArmQuats() const { return m_sPoseArmQuats; }
    void setSPoseArmQuats(const ArmPose &pose) { m_sPoseArmQuats = pose; }

    // Read thread: keeps the frame as its sensor's last; its sequence word counts the frames
    // received for its package word.
    void storeRawFrame(const SensorFrame &frame);
    // Copies the stored frames of a suit in package-word order, never more than `capacity`.
    void copyRawFrames(uint32_t suitNumber, SensorFrame *out, int capacity, int &count) const;
    // Forgets the suit's stored frames, so that a calibration samples only what arrives during it.
    void clearRawFrames(uint32_t suitNumber);

private:
    int32_t m_calibrated = 0;
    ArmPose m_tPoseArmQuats{};
    ArmPose m_sPoseArmQuats{};
    mutable std::mutex m_rawFrameMutex;          // guards m_rawFrames
    std::map<uint32_t, SensorFrame> m_rawFrames; // by package word
};
