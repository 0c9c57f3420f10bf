/*
 * Copies floats between the flat arrays of recorded frames and geometry blocks and the structures
 * the solver works with. Geometry and recorded frames are unpacked on the way in; a solved frame
 * is packed on the way out, together with the fields of its recorded frame that the solver leaves
 * alone. Nothing is checked or normalised here.
 */
#include "animation/TakeConversion.h"

#include "actor/solver/SolverSegments.h"

namespace takeconvert {

TakeGeometry geometryOf(const std::array<float, 100> &g)
{
    TakeGeometry geometry;
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        geometry.segmentVectors[k] = {g[4 * k], g[4 * k + 1], g[4 * k + 2]};
        geometry.lengths[k] = g[4 * k + 3];
    }
    // With 23 segments the quadruples fill floats 0 to 91, so the trunk length is float 92, the
    // neck offset 93 to 95 and the hips 96 to 99.
    geometry.pelvisToL3 = g[trunkLengthAt];
    geometry.neckBaseOffset = {g[neckOffsetAt], g[neckOffsetAt + 1], g[neckOffsetAt + 2]};
    return geometry;
}

void takeFrameOf(const KeyFrameData &recorded, TakeFrame &frame)
{
    for (std::size_t k = 0; k < kSolverSegmentCount; ++k) {
        const float *q = &recorded.rotations[4 * k];
        frame.rotations[k] = {q[0], q[1], q[2], q[3]};
    }
    const auto &foot = recorded.footVectors;
    frame.leftFoot = {foot[0], foot[1], foot[2]};
    frame.rightFoot = {foot[3], foot[4], foot[5]};
    frame.leftContact = recorded.contactFlags[0];
    frame.rightContact = recorded.contactFlags[1];
}

void takeFramesOf(const KeyFrameList &recorded, std::vector<TakeFrame> &input)
{
    input.resize(recorded.size());
    for (std::size_t k = 0; k < recorded.size(); ++k)
        takeFrameOf(recorded[k], input[k]);
}

void convertedFrameOf(const SolvedFrame &solved, const KeyFrameData &recorded, const std::array<float, 100> &block,
                      KeyFrameData &converted)
{
    converted.time = recorded.time;
    for (std::size_t j = 0; j < kSolverSegmentCount; ++j) {
        const SolverQuat &q = solved.rotations[j];
        float *out = &converted.rotations[4 * j];
        out[0] = q.x;
        out[1] = q.y;
        out[2] = q.z;
        out[3] = q.w;
    }
    const SolverVec3 &pelvis = solved.positions[SegPelvis];
    const float *hips = &block[hipsOffsetAt];
    // A cache record stores just the first three of these floats and reading zeroes the rest, so
    // zeros here keep a fresh frame equal to a reloaded one.
    converted.footVectors = {pelvis.x - hips[0], pelvis.y - hips[1], pelvis.z - hips[2], 0.0f, 0.0f, 0.0f};
    converted.toePoints = recorded.toePoints;
    converted.contactFlags = recorded.contactFlags;
}

} // namespace takeconvert
