/*
 * Walks the rig table and lays a closed tube from each bone's parent joint to its own joint, in
 * rest-pose coordinates. All tubes share one vertex list; each adds two rings of eight vertices,
 * eight side quads and two end caps. The vertices are bound to the parent bone with full weight,
 * because turning that joint is what swings the segment.
 */
#include "RigBodyMesh.h"

#include "RigTable.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rig {

namespace {

using Vec = std::array<double, 3>;

constexpr int sides = 8;
constexpr double pi = 3.141592653589793;
// The far end of a segment is a little thinner than its root.
constexpr double taper = 0.85;

Vec sub(const Vec &a, const Vec &b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec cross(const Vec &a, const Vec &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec normalized(const Vec &v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector becomes Z, so no division by zero can put NaN into the mesh.
    return length > 0 ? Vec{v[0] / length, v[1] / length, v[2] / length} : Vec{0, 0, 1};
}

Vec position(int bone)
{
    Vec p;
    rigBonePosition(bone, p[0], p[1], p[2]);
    return p;
}

void addPolygon(BodyMesh &mesh, const std::vector<std::int32_t> &corners)
{
    const auto at = [&](std::size_t i) {
        const std::size_t v = std::size_t(corners[i]) * 3;
        return Vec{mesh.vertices[v], mesh.vertices[v + 1], mesh.vertices[v + 2]};
    };
    // The first three corners give the normal, so they must not lie on one line; their order
    // decides which way the face looks.
    const Vec normal = normalized(cross(sub(at(1), at(0)), sub(at(2), at(0))));
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // A quad 0, 1, 9, 8 is stored as 0, 1, 9, -9.
        mesh.polygonVertexIndex.push_back(i + 1 == corners.size() ? ~corners[i] : corners[i]);
        mesh.normals.insert(mesh.normals.end(), normal.begin(), normal.end());
    }
}

void addSegment(BodyMesh &mesh, int parentBone, const Vec &from, const Vec &to, double radius)
{
    const Vec axis = normalized(sub(to, from));
    // The helper must not be nearly parallel to the axis, or the cross product shrinks to nothing:
    // a vertical thigh takes X.
    const Vec helper = std::fabs(axis[2]) < 0.9 ? Vec{0, 0, 1} : Vec{1, 0, 0};
    const Vec u = normalized(cross(axis, helper));
    const Vec v = cross(axis, u);
    const std::int32_t first = static_cast<std::int32_t>(mesh.vertices.size() / 3);
    BodyMesh::Influence &influence = mesh.influences[parentBone];
    for (int ring = 0; ring < 2; ++ring) {
        const Vec &centre = ring == 0 ? from : to;
        const double r = ring == 0 ? radius : radius * taper;
        const std::size_t ringStart = mesh.vertices.size();
        // Starts at 0, so a ring wholly above the floor is not moved.
        double lowest = 0.0;
        for (int i = 0; i < sides; ++i) {
            const double angle = 2.0 * pi * i / sides;
            const double c = std::cos(angle) * r, s = std::sin(angle) * r;
            for (int k = 0; k < 3; ++k)
                mesh.vertices.push_back(centre[std::size_t(k)] + u[std::size_t(k)] * c + v[std::size_t(k)] * s);
            lowest = std::min(lowest, mesh.vertices.back());
            influence.indexes.push_back(first + ring * sides + i);
            influence.weights.push_back(1.0);
        }
        // A ring around a joint on the floor (the toes) is lifted onto it.
        for (std::size_t z = ringStart + 2; z < mesh.vertices.size(); z += 3)
            mesh.vertices[z] -= lowest;
    }
    for (int i = 0; i < sides; ++i) {
        // The remainder joins the last side back to vertex 0 of the ring.
        const std::int32_t a = first + i, b = first + (i + 1) % sides;
        addPolygon(mesh, {a, b, b + sides, a + sides});
    }
    std::vector<std::int32_t> bottom, top;
    for (int i = 0; i < sides; ++i) {
        // Listed backwards so that this cap faces away from the tube, as the top one does in
        // forward order.
        bottom.push_back(first + sides - 1 - i);
        top.push_back(first + sides + i);
    }
    addPolygon(mesh, bottom);
    addPolygon(mesh, top);
}

} // namespace

BodyMesh buildBodyMesh()
{
    BodyMesh mesh;
    const auto &bones = rigBones();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const RigBone &bone = bones[i];
        const int parent = rigBoneIndex(bone.parent);
        // Skips the root, whose parent is not found (-1), and bones with no thickness.
        if (parent < 0 || bone.radius <= 0)
            continue;
        const Vec from = position(parent), to = position(static_cast<int>(i));
        if (std::fabs(to[0] - from[0]) + std::fabs(to[1] - from[1]) + std::fabs(to[2] - from[2]) < 1e-6)
            continue;
        addSegment(mesh, parent, from, to, bone.radius);
    }
    return mesh;
}

} // namespace rig
