#pragma once

#include "actor/ModelConnection.h"
#include "actor/solver/BoneRecords.h"
#include "setup/QuatFromVectorPairs.h"

#include <osg/Quat>

#include <array>
#include <map>
#include <vector>

struct SensorFrame;

// What the calibration page samples of a suit's raw frames in the middle of each pose, keyed by
// node position (0 to 16), and the results it turns them into at the end of each pose: entry
// rotations of the actor's connection after the Z and I poses, the five arm-segment rotations
// of the solver's arm calibration after the T and S poses. No widgets: GUI thread, inside a
// step of the pose sequence.
class CalibrationSamples
{
public:
    enum class Pose { Z, I, T, S };

    // Appends the fields the pose samples (Z: the reference vector; I: heading, reference vector
    // and orientation; T and S: orientation) and keeps the node's magnetic flag.
    void addSample(Pose pose, const SensorFrame &frame);
    void clear();
    void clearVectors() { m_vectorSamples.clear(); }
    void clearQuats() { m_quatSamples.clear(); }

    // Replaces each node's vectors and headings by their mean; each heading counts as the turn
    // nearest to the node's first, so samples either side of ±180° mean 180°, not 0°.
    void averagePoseSamples();
    // Z pose: the mean reference vector into each sampled entry.
    void finishZPose(const QList<ModelConnection::Entry *> &entries);
    // I pose: the heading offset (pattern 0) or the coordinate conversion (other patterns) and
    // the last orientation of each sampled entry; empties the orientations.
    void finishIPose(const QList<ModelConnection::Entry *> &entries);
    // The bone rotations of the last sampled orientations for "Spine3", "RightArm",
    // "RightForeArm", "LeftArm", "LeftForeArm" (in that order); a segment without samples is
    // four zeros, which the solver takes as missing.
    ArmPose computeArmPoseQuats(const QList<ModelConnection::Entry *> &entries);

    // Node positions whose latest sample was magnetically disturbed, ascending.
    std::vector<int> disturbedNodes() const;
    bool empty() const { return m_vectorSamples.empty() && m_headingSamples.empty() && m_quatSamples.empty(); }

    std::map<int, std::vector<std::array<float, 3>>> m_vectorSamples;
    std::map<int, std::vector<float>> m_headingSamples;
    std::map<int, std::vector<QuatXyzw>> m_quatSamples;
    std::map<int, int> m_magneticFlags;
};

// The rotation that turns the I-pose reference vector `i` into +z and the part of the Z-pose
// vector `z` perpendicular to it into the pattern's second axis (1: -y, 2: +y, 3: +x, other:
// -x). 0 with `out` untouched when the two vectors are parallel or one is zero.
int calculateCoordConvert(const std::array<float, 3> &z, const std::array<float, 3> &i, int pattern, osg::Quat &out);
