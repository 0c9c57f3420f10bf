#pragma once

#include "actor/KeyFrameData.h"
#include "actor/NameTables.h"

#include <osg/Quat>
#include <osg/Vec3>
#include <osg/Vec4>

#include <array>
#include <cstddef>

class ActorModel;

// How a take's converted frames become the values that pose its actor: each rig bone's solved
// rotation seen from the bone's rest frame in skeleton space, the root position turned into the
// rest frame of "Hips", and each foot reporter's colour. The replay keys its animation with them
// and the export samples the take with them, so both give the same numbers. The rest frames are
// copied from the actor, so a copy can be used where the actor must not be read.
class ReplayKeys
{
public:
    static constexpr std::size_t boneCount = names::modelBoneNames.size();

    // Rest frames that leave the values as the frames hold them.
    ReplayKeys() = default;
    // The rest frames of `actor` (rig bones in table order), as its set-up recorded them.
    explicit ReplayKeys(const ActorModel &actor);

    // Rig bone `bone` (index in the rig table) of a converted frame.
    osg::Quat boneKey(std::size_t bone, const KeyFrameData &frame) const;
    // The "Hips" translation of a converted frame.
    osg::Vec3 rootKey(const KeyFrameData &frame) const;
    // Red while the foot has contact, green otherwise.
    static osg::Vec4 reporterColour(bool contact) { return contact ? osg::Vec4(1, 0, 0, 1) : osg::Vec4(0, 1, 0, 1); }

private:
    std::array<osg::Quat, boneCount> m_boneRests;
    osg::Quat m_hipsRest;
};
