#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace rig {

// A simple body for the rig: one eight-sided tapered tube per limb segment, each rigidly
// skinned to the bone that turns it. Positions in the rig's space (Z up, metres).
struct BodyMesh
{
    struct Influence
    {
        std::vector<std::int32_t> indexes;
        std::vector<double> weights;
    };
    std::vector<double> vertices;                 // x, y, z per vertex
    std::vector<std::int32_t> polygonVertexIndex; // the last index of a polygon stored as ~index
    std::vector<double> normals;                  // x, y, z per polygon corner
    std::map<int, Influence> influences;          // rig bone index -> its vertices
};

// The body's colour (red, green, blue from 0 to 1): light and even, so that the actor reads
// clearly against the view's dark background whatever else is drawn.
constexpr std::array<double, 3> bodyColour{0.56, 0.64, 0.74};

// The body in the rest pose; nothing of it reaches below the floor (z = 0), on which the toes
// rest.
BodyMesh buildBodyMesh();

} // namespace rig
