#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace rig {

// A simple body for the rig: one eight-sided tapered tube per limb segment, each rigidly
// skinned to the bone that turns it. Positions in the rig's space (Z up, metres).
struct BodyMesh {
    struct Influence {
        std::vector<std::int32_t> indexes;
        std::vector<double> weights;
    };
    std::vector<double> vertices;                // x, y, z per vertex
    std::vector<std::int32_t> polygonVertexIndex; // the last index of a polygon stored as ~index
    std::vector<double> normals;                 // x, y, z per polygon corner
    std::map<int, Influence> influences;         // rig bone index -> its vertices
};

BodyMesh buildBodyMesh();

} // namespace rig
