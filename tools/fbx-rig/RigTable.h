#pragma once

#include <string>
#include <vector>

namespace rig {

// One bone of the actor rig: its rest offset from its parent in metres (Z up, the performer
// faces -Y, left is +X), identity rest rotation, and the radius of the body part that ends at it.
struct RigBone
{
    std::string name;
    std::string parent; // empty for the root
    double x, y, z;
    double radius;
};

// A 175 cm performer in the T pose (arms straight out along -x and +x, palms down), parents
// before children, right limbs before left.
const std::vector<RigBone> &rigBones();
// Index of a bone in rigBones(), -1 when the rig has none of that name.
int rigBoneIndex(const std::string &name);
// Rest position of a bone in skeleton space (the sum of the offsets up to the root).
void rigBonePosition(int index, double &x, double &y, double &z);

} // namespace rig
