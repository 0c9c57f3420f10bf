#pragma once

#include "actor/KeyFrameData.h"
#include "actor/solver/TakeSolver.h"

#include <array>
#include <cstddef>
#include <vector>

// Between a take as recorded and what the solver takes and gives: shared by the load's solve
// and the re-solve of amended frames, so that both convert frames alike.
namespace takeconvert {

// Geometry block: per segment x, y, z, length; trunk length; "NeckLeftShoulder" x, y, z; "Hips"
// x, y, z, length.
constexpr std::size_t trunkLengthAt = 4 * kSolverSegmentCount;
constexpr std::size_t neckOffsetAt = trunkLengthAt + 1;
constexpr std::size_t hipsOffsetAt = neckOffsetAt + 3;

TakeGeometry geometryOf(const std::array<float, 100> &block);
void takeFrameOf(const KeyFrameData &recorded, TakeFrame &frame);
// Solver inputs of every recorded frame, reusing `input`'s elements.
void takeFramesOf(const KeyFrameList &recorded, std::vector<TakeFrame> &input);
// The converted frame of a solved one: driving rotations as x, y, z, w, the root (the pelvis
// less the block's hips offset) in footVectors, and the recorded time, toe points and contacts.
void convertedFrameOf(const SolvedFrame &solved, const KeyFrameData &recorded, const std::array<float, 100> &block,
                      KeyFrameData &converted);

} // namespace takeconvert
