// The entry point of libusbsim-motion.so, which the simulated bus loads when a suit moves.
#include "MotionSample.h"
#include "SuitMotion.h"

extern "C" int usbsim_motion_sample(int kind, int node, double seconds, usbsim_node_sample *out)
{
    const SuitMotion *motion = SuitMotion::of(kind);
    if (!motion || node < 0 || node >= SuitMotion::NodeCount)
        return -1;
    const SuitMotion::NodeSample s = motion->sample(node, seconds);
    for (int i = 0; i < 4; ++i)
        out->quat[i] = s.quat[std::size_t(i)];
    for (int i = 0; i < 3; ++i)
        out->location[i] = s.location[std::size_t(i)];
    out->foot = SuitMotion::isFootNode(node) ? 1 : 0;
    out->planted = s.planted ? 1 : 0;
    return 0;
}
