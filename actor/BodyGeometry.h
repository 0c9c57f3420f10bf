#pragma once

#include "actor/BoneLengthMap.h"

#include <osg/Quat>
#include <osg/Vec3f>

#include <cstdint>
#include <map>
#include <string>

namespace osg {
class Node;
}

// The body geometry of one actor: the bone-length map the solver's segments are built from and
// the set-up rotations of the bones. Whatever the per-frame update derives from them it builds
// again only when the revision moves, so every change goes through a setter here, which moves
// it. GUI thread only.
class BodyGeometry
{
public:
    using QuatMap = std::map<std::string, osg::Quat>;
    using Vec3Map = std::map<std::string, osg::Vec3f>;
    using BoneFactors = std::map<std::string, float>;

    const BoneLengthMap &boneLengths() const { return m_boneLengths; }
    // Counts the changes of the bone lengths and the set-up rotations.
    uint32_t revision() const { return m_revision; }

    // Measures the bones of `model` into the bone-length map, the first time only; false when
    // it had been measured already. "Spine" takes in the hip offset, so that the pelvis segment
    // reaches the legs.
    bool measure(osg::Node &model);
    bool measured() const { return m_measured; }
    // Edited body dimensions: each group of entries scaled by its bone's factor, the hips
    // raised by `hipsChange`.
    void applyScales(const BoneFactors &factors, float hipsChange);

    // Takes the set-up rotations from the bones of `model` as they stand now.
    void takeSetUpRotations(osg::Node &model);
    const QuatMap &globalQuats() const { return m_globalQuats; }
    const QuatMap &stackQuats() const { return m_stackQuats; }
    const QuatMap &localQuats() const { return m_localQuats; }
    const Vec3Map &translations() const { return m_translations; }
    const Vec3Map &scales() const { return m_scales; }
    const osg::Quat &rootQuat() const { return m_rootQuat; }
    // The bone's rotation in skeleton space at set-up; identity for a bone never seen.
    osg::Quat globalQuat(const std::string &bone) const;

private:
    BoneLengthMap m_boneLengths;
    bool m_measured = false;
    uint32_t m_revision = 0;
    QuatMap m_globalQuats;
    QuatMap m_stackQuats;
    QuatMap m_localQuats;
    Vec3Map m_translations;
    Vec3Map m_scales;
    osg::Quat m_rootQuat;
};
