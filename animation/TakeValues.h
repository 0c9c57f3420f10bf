#pragma once

#include "actor/KeyFrameData.h"
#include "animation/RawTakeFormat.h"

#include <cstddef>
#include <string>

// What the numbers of a take and its cache may be: finite, and within what a body, a pose or a
// solve can give. A value beyond that (NaN, infinity, 1e30) makes every frame solved from it
// non-finite, so such a take is refused and such a cache solved again; a frame is left out. Each
// check says why, naming the field; an empty answer means the values are usable. Every take the
// program records passes.
namespace takevalues {

// The longest segment, offset or trunk of any body, in metres, and its largest dimension in
// centimetres: ten times a tall person's.
constexpr float maxBodyMetres = 10.0f;
constexpr float maxBodyCentimetres = 1000.0f;
// Positions (metres) and rotation components no solve reaches: a body 1000 km from where the
// session began. Within it the solver's squares and products stay far from overflowing.
constexpr float maxSolvedMagnitude = 1e6f;
// Seconds; a take stops itself after 600.
constexpr double maxFrameTime = 1e6;

// The body dimensions and the geometry block: a body's; the start pose: rotations.
std::string headerFault(const rawtake::Header &header);
// The values of a solver state (its flags are bytes, always usable).
std::string stateFault(const float *values, std::size_t count);
// A recorded frame: its time, solver input rotations, foot vectors and toe points.
std::string recordedFrameFault(const KeyFrameData &frame);
// A converted frame of a cache: its time, driving rotations, root position and toe points.
std::string convertedFrameFault(const KeyFrameData &frame);

// Leaves out, in place and keeping the order, every recorded frame with a fault. Returns how
// many went; `firstFault` names the first one's index in the take and its fault.
std::size_t dropUnusableFrames(KeyFrameList &frames, std::string &firstFault);

} // namespace takevalues
