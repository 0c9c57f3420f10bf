/*
 * Re-expresses a frame's rotations and root position in the actor's rest frames, which are copied
 * once at construction.
 */
#include "actor/ReplayKeys.h"

#include "actor/ActorModel.h"
#include "actor/NameTables.h"

ReplayKeys::ReplayKeys(const ActorModel &actor)
{
    for (std::size_t i = 0; i < boneCount; ++i)
        m_boneRests[i] = actor.getBoneQuat(names::modelBoneNames[i]);
    const auto hips = actor.boneLocalQuats().find("Hips");
    m_hipsRest = hips == actor.boneLocalQuats().end() ? osg::Quat() : hips->second;
}

osg::Quat ReplayKeys::boneKey(std::size_t bone, const KeyFrameData &frame) const
{
    const osg::Quat &e = m_boneRests[bone];
    const float *r = &frame.rotations[4 * bone];
    // Conjugation keeps the turn's angle and moves only its axis; swapping e and its inverse would
    // move the axis the opposite way.
    return e * osg::Quat(r[0], r[1], r[2], r[3]) * e.inverse();
}

osg::Vec3 ReplayKeys::rootKey(const KeyFrameData &frame) const
{
    const auto &r = frame.footVectors;
    // The position is rotated as a quaternion with w 0.
    const osg::Quat p = m_hipsRest * osg::Quat(r[0], r[1], r[2], 0.0) * m_hipsRest.inverse();
    return osg::Vec3(float(p.x()), float(p.y()), float(p.z()));
}
