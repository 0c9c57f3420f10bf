/*
 * Shared helpers for the solver tests: a runner that takes frames from a SyntheticGait through one
 * PositionSolver, and comparisons for its outputs. The runner fills the input and output records
 * from a frame and then solves in place. Comparisons are either bit for bit, for runs that must
 * repeat exactly, or within a tolerance.
 */
#pragma once

#include "actor/solver/PositionSolver.h"
#include "actor/solver/SolverSegments.h"
#include "actor/solver/SyntheticGait.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// Feeds the frames of a synthetic take to one solver.
class TakeRunner
{
public:
    // Keeps references to both objects, so they must outlive the runner.
    explicit TakeRunner(const SyntheticGait &gait, PositionSolver &solver) : m_gait(gait), m_solver(solver)
    {
        solver.pelvisToL3 = gait.geometry().pelvisToL3;
        solver.neckBaseOffset = gait.geometry().neckBaseOffset;
    }

    // Solves frame k and returns its outputs.
    const std::vector<boneOutput> &solve(std::size_t k)
    {
        fillSolverRecords(m_gait.geometry(), m_gait.frames()[k], inputs, outputs);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(m_solver.solveFrame(inputs, outputs));
        return outputs;
    }

    // Public so that a test can fill the records itself and call another solve function on them.
    std::vector<boneInput> inputs = makeSolverInputs();
    std::vector<boneOutput> outputs = makeSolverOutputs();

private:
    const SyntheticGait &m_gait;
    PositionSolver &m_solver;
};

// The floats of a frame's outputs, for bit-for-bit comparisons.
inline std::vector<float> outputFloats(const std::vector<boneOutput> &outputs)
{
    // Each bone adds 15 floats: 3 for the position and 4 for each of three rotations.
    std::vector<float> v;
    for (const boneOutput &o : outputs) {
        v.insert(v.end(), {o.position.x, o.position.y, o.position.z});
        for (const SolverQuat *q : {&o.rotationA, &o.rotationB, &o.rotationC})
            v.insert(v.end(), {q->w, q->x, q->y, q->z});
    }
    return v;
}

inline bool sameBits(const std::vector<float> &a, const std::vector<float> &b)
{
    // The size test comes first so that memcmp never reads past the shorter list. Comparing bytes
    // tells 0.0 from -0.0 and accepts a NaN with the same bits.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Two quaternions describe the same rotation (either sign).
inline void expectSameRotation(const SolverQuat &a, const SolverQuat &b, float tolerance = 1e-6f)
{
    // For unit quaternions this is the cosine of half the angle between them. The default
    // tolerance of 1e-6 lets through about 0.16 degrees.
    const float d = std::fabs(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z);
    EXPECT_NEAR(d, 1.0f, tolerance) << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.w
                                    << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

inline void expectNear(const SolverVec3 &a, const SolverVec3 &b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

inline SolverQuat degreesAbout(int axis, double degrees)
{
    return axisRotationDegrees(axis, degrees);
}
