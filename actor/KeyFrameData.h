#pragma once

#include <vector>

// One frame of a take. Recorded frames hold the 23 solver input rotations w, x, y, z; converted
// (replay) frames hold the driving rotations x, y, z, w and the root position in footVectors.
struct KeyFrameData
{
    double time = 0.0;
    std::vector<float> rotations;   // 4 per segment, in segment order
    std::vector<float> footVectors; // left x, y, z then right x, y, z
    std::vector<float> toePoints;   // left x, y, z then right x, y, z
    std::vector<bool> contactFlags; // left, right

    void addContactFlags(bool left, bool right)
    {
        contactFlags.push_back(left);
        contactFlags.push_back(right);
    }
};
