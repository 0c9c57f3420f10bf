#pragma once

#include "actor/KeyFrameData.h"
#include "actor/solver/BoneRecords.h"
#include "actor/solver/SolverStateList.h"

#include <array>
#include <map>
#include <vector>

// One take as read for replay (HFileBufferInputStream): what its recording holds and what
// solving it gives. The replay reads into one, hands the parts to the take's actor and keeps
// the emptied containers for the next load; anything else that reads takes can use it alone.
struct LoadedTake
{
    // The recording's 15 body dimensions, index to value.
    std::map<int, float> bodyDimensions;
    // The recording's geometry block: per segment x, y, z, length; then the trunk length, the
    // "NeckLeftShoulder" vector and the hips offset.
    std::array<float, 100> geometry{};
    // One per recorded frame: time, 92 rotation floats (w, x, y, z per segment), 6 foot-vector
    // floats, 6 toe-point floats, left and right contact.
    KeyFrameList frames;
    // One per solved frame: time, 92 rotation floats (x, y, z, w per segment), 3 root-position
    // floats in footVectors (the other three zero), the recorded toe points and contacts.
    KeyFrameList convertedFrames;
    // states[k]: the solver before frame k; a solve leaves one more, the state after the last
    // frame.
    SolverStateList states;
    // contacts[k]: the solver's forced-contact bytes after frame k.
    std::vector<ifDerivation> contacts;
};
