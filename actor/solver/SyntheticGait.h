#pragma once

#include "actor/solver/TakeSolver.h"

#include <vector>

// Synthetic takes for the simulator, the tests and the benchmarks. Everything is generated in
// double precision from the body's own forward kinematics, so what the solver makes of a take
// can be compared with what the generator knows. Forward is −y, left is +x, up is +z.
class SyntheticGait
{
public:
    struct Point
    {
        double x = 0.0, y = 0.0, z = 0.0;
    };
    // What the generator knows about one frame.
    struct Truth
    {
        bool leftPlanted = true; // the foot carries the body (its contact flag)
        bool rightPlanted = true;
        Point leftToe, rightToe; // toe-base points
        Point pelvis;
    };

    struct Parameters
    {
        double stepAngleDegrees = 20.0; // leg angle at the instant both feet are down
        int halfCycleFrames = 50;       // frames of one step (half a gait cycle)
        int cycles = 20;                // full cycles between the starting and the stopping step
        int standFrames = 20;           // frames standing before the start and after the stop
        double liftHeight = 0.08;       // swing ankle lift at mid-swing
        int restFrames = 0;             // further standing frames at the very end

        // As many cycles as fit into `frames` frames, the rest spent standing at the end.
        static Parameters forFrames(int frames);
    };

    SyntheticGait();

    // Standing still for `frames` frames.
    void stand(int frames);
    // Standing and turning about the vertical by `degrees` over `frames` frames.
    void turn(int frames, double degrees);
    // Stand, a starting step, `cycles` full cycles, a stopping step, stand.
    void walk(const Parameters &parameters);

    const TakeGeometry &geometry() const { return m_geometry; }
    const std::vector<TakeFrame> &frames() const { return m_frames; }
    const std::vector<Truth> &truth() const { return m_truth; }
    // Distance one foot advances per full cycle in the regular gait.
    static double strideLength(const Parameters &parameters);
    static double legLength();

private:
    void addFrame(const Truth &truth, const std::array<double, 4> &legAngles, double yaw);
    void halfStep(bool leftStance, double fromAngle, double toAngle, double landAngle, const Parameters &p);

    TakeGeometry m_geometry;
    std::array<SolverQuat, kSolverSegmentCount> m_offsets{};
    std::vector<TakeFrame> m_frames;
    std::vector<Truth> m_truth;
    Point m_leftAnkle, m_rightAnkle; // planted ankle positions
};
