#pragma once

#include "MotionSample.h"

// The suits' motions live in libusbsim-motion.so beside this library: they are made from the
// position solver's synthetic gait, and loading them only when a suit moves keeps the bus
// itself (which the USB library's tests link) free of the actor runtime.
class MotionLibrary
{
public:
    // The library's sampler, loaded on first use; nullptr, with a line on standard error the
    // first time, when the build has no motions.
    static usbsim_motion_sample_fn sampler();
};
