#pragma once

#include <cstdint>

class ActorModelCallback;
class MotionCaptureSuit;

// Where the plot areas read their sources: the suit library's suits for sensor nodes and the
// live actors' update callbacks, whose solved frames feed segments and joints.
class PlotSources
{
public:
    virtual ~PlotSources() = default;

    // The suit of that number; null while the library has none.
    virtual MotionCaptureSuit *suit(uint32_t suitNumber) const = 0;
    // The update callback of the suit's actor; null while the suit has no actor.
    virtual ActorModelCallback *solverOutput(uint32_t suitNumber) const = 0;

    // The program's: the dvusb object and the device list registered in AppContext.
    static PlotSources &fromContext();
};
