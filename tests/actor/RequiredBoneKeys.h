#pragma once

// Every bone-length key the solver input, the dimension scaling and the later subsystems read,
// as both the built test rig and the shipped actor template must measure them.
namespace testrig {

// clang-format off
inline const char *const requiredBoneKeys[] = {
    "Hips", "Spine", "Spine1Spine2", "Spine1RightUpLeg", "Spine1LeftUpLeg",
    "Spine2", "Spine3", "Spine4",
    "NeckHead", "NeckLeftShoulder", "NeckRightShoulder", "Head",
    "LeftShoulder", "RightShoulder", "LeftArm", "RightArm", "LeftForeArm", "RightForeArm",
    "LeftUpLeg", "RightUpLeg", "LeftLeg", "RightLeg", "LeftFoot", "RightFoot", "LeftToeBase", "RightToeBase",
    "RightHandRightHandMiddle1", "LeftHandLeftHandMiddle1",
    "LeftHandMiddle1", "LeftHandMiddle2", "LeftHandMiddle3",
};
// clang-format on

} // namespace testrig
