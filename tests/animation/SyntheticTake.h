#pragma once

#include "actor/solver/PositionSolver.h"
#include "actor/solver/SyntheticGait.h"
#include "animation/RawTakeFormat.h"

#include <cstdio>
#include <string>
#include <vector>

// Takes of the solver's synthetic gait, written as the recorder writes a take, for the reader's
// tests and benchmarks.
namespace synthetictake {

// The hips offset the takes carry: what replay subtracts from the pelvis to give the root.
constexpr float hipsOffset[3] = {0.01f, -0.02f, 0.93f};

inline rawtake::Header headerOf(const SyntheticGait &gait)
{
    rawtake::Header header;
    header.forcedContactLength = rawtake::forcedContactLength;
    header.forcedContact = {0, 0, 0};
    for (int i = 0; i < rawtake::bodyDimensionCount; ++i)
        header.bodyDimensions[i] = 20.0f + float(i);
    const TakeGeometry &g = gait.geometry();
    float *out = header.geometry.data();
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        *out++ = g.segmentVectors[k].x;
        *out++ = g.segmentVectors[k].y;
        *out++ = g.segmentVectors[k].z;
        *out++ = g.lengths[k];
    }
    *out++ = g.pelvisToL3;
    for (float v : g.neckBaseOffset)
        *out++ = v;
    for (float v : hipsOffset)
        *out++ = v;
    *out = 0.1f;
    return header;
}

// Frame k of the take: the gait's solver inputs, its toe points, 10 ms apart.
inline KeyFrameData frameOf(const SyntheticGait &gait, std::size_t k)
{
    const TakeFrame &f = gait.frames()[k];
    const SyntheticGait::Truth &truth = gait.truth()[k];
    KeyFrameData frame;
    frame.time = 0.01 * double(k + 1);
    float *rotation = frame.rotations.data();
    for (const SolverQuat &q : f.rotations) {
        *rotation++ = q.w;
        *rotation++ = q.x;
        *rotation++ = q.y;
        *rotation++ = q.z;
    }
    frame.footVectors = {f.leftFoot.x, f.leftFoot.y, f.leftFoot.z, f.rightFoot.x, f.rightFoot.y, f.rightFoot.z};
    frame.toePoints = {float(truth.leftToe.x),  float(truth.leftToe.y),  float(truth.leftToe.z),
                       float(truth.rightToe.x), float(truth.rightToe.y), float(truth.rightToe.z)};
    frame.contactFlags = {f.leftContact, f.rightContact};
    return frame;
}

// The take's state block: a fresh solver's.
inline SolverState stateOf()
{
    SolverState state;
    PositionSolver().saveState(state);
    return state;
}

// Writes the whole gait as a finished take; false when the file cannot be written.
inline bool write(const std::string &path, const SyntheticGait &gait)
{
    std::vector<std::uint8_t> bytes = rawtake::encodeHeader(headerOf(gait));
    const std::vector<std::uint8_t> state = rawtake::encodeSolverState(stateOf());
    bytes.insert(bytes.end(), state.begin(), state.end());
    const std::size_t framesAt = bytes.size();
    const std::size_t count = gait.frames().size();
    bytes.resize(framesAt + count * rawtake::frameRecordSize);
    for (std::size_t k = 0; k < count; ++k)
        rawtake::encodeFrame(frameOf(gait, k), bytes.data() + framesAt + k * rawtake::frameRecordSize);
    const auto duration = rawtake::encodeDuration(rawtake::roundDuration(0.01 * double(count)));
    bytes.insert(bytes.end(), duration.begin(), duration.end());
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace synthetictake
