#pragma once

#include "actor/solver/SolverMath.h"

#include <array>
#include <cstddef>
#include <vector>

// The movements of a simulated performer: per node of the suit, its orientation, the location
// of a foot node and whether that foot is planted, over time. Built from the solver's synthetic
// gait at 100 frames a second and sampled between frames, so a suit streams the same motion at
// any rate. The orientations are the solver's segment rotations of a calibrated suit: a live
// actor started with the identity calibration (every node's rotation taken as it comes) moves
// as the gait does. Built once per kind and never changed, so read threads share it.
class SuitMotion
{
public:
    static constexpr int NodeCount = 17;
    static constexpr double FramesPerSecond = 100.0;

    struct NodeSample
    {
        std::array<double, 4> quat{1.0, 0.0, 0.0, 0.0}; // w, x, y, z
        std::array<double, 3> location{};               // a foot node's toe point, metres
        bool planted = false;                           // a foot node carries the body
    };

    // The motion of a usbsim_motion kind; nullptr for still nodes or an unknown kind.
    static const SuitMotion *of(int kind);

    // Node `node` (0..16) `seconds` after the motion began; before that the performer stands
    // in the calibration pose.
    NodeSample sample(int node, double seconds) const;
    // Length of the part that repeats; the motion before it is played once.
    double loopSeconds() const { return double(m_loop.size()) / FramesPerSecond; }
    double leadInSeconds() const { return double(m_leadIn.size()) / FramesPerSecond; }

    // How far a foot of the walk advances in one gait cycle (a second).
    static double walkStride();
    // The solver segment whose rotation a node reports, in the suit's node order.
    static std::size_t segmentOfNode(int node);
    // The two nodes worn on the feet: they report a location and ground contact.
    static bool isFootNode(int node);

    struct Frame
    {
        std::array<SolverQuat, NodeCount> rotations;
        SolverVec3 leftToe, rightToe;
        bool leftPlanted = true, rightPlanted = true;
    };

private:
    SuitMotion(const Frame &stand, std::vector<Frame> leadIn, std::vector<Frame> loop);
    const Frame &frame(long index) const;

    Frame m_stand;
    std::vector<Frame> m_leadIn;
    std::vector<Frame> m_loop;
};
