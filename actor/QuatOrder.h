#pragma once

#include "actor/solver/SolverMath.h"

#include <osg/Quat>

#include <algorithm>
#include <array>

// The solver and the recordings store rotations w, x, y, z; OpenSceneGraph, the pose datagram
// and replay frames use x, y, z, w. Every conversion between the two goes through here.
namespace quatorder {

using Wxyz = std::array<float, 4>;

[[nodiscard]] inline osg::Quat fromWxyz(const float *wxyz)
{
    return osg::Quat(wxyz[1], wxyz[2], wxyz[3], wxyz[0]);
}

[[nodiscard]] inline osg::Quat fromWxyz(const Wxyz &wxyz)
{
    return fromWxyz(wxyz.data());
}

// Narrows to float, as every stored rotation is single precision.
[[nodiscard]] inline Wxyz toWxyz(const osg::Quat &q)
{
    return {static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z())};
}

inline void toWxyz(const osg::Quat &q, float *wxyz)
{
    const Wxyz v = toWxyz(q);
    std::copy(v.begin(), v.end(), wxyz);
}

[[nodiscard]] inline osg::Quat fromSolver(const SolverQuat &q)
{
    return osg::Quat(q.x, q.y, q.z, q.w);
}

[[nodiscard]] inline SolverQuat toSolver(const osg::Quat &q)
{
    const Wxyz v = toWxyz(q);
    return SolverQuat{v[0], v[1], v[2], v[3]};
}

} // namespace quatorder
