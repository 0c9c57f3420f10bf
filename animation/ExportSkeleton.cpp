/*
 * Copies joint rest poses out of the actor model into a map keyed by name, for lookup with find.
 * capture fills the map in one pass: an exported joint that is missing fails the whole capture,
 * while a missing end bone is merely absent from the map. A capture replaces the earlier one, so
 * pointers from find do not outlast it.
 */
#include "animation/ExportSkeleton.h"

#include "actor/ActorModel.h"
#include "actor/NameTables.h"

namespace {

template <typename Map>
typename Map::mapped_type valueOr(const Map &map, const std::string &key, typename Map::mapped_type fallback)
{
    const auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

} // namespace

const std::array<const char *, 24> &ExportSkeleton::jointNames()
{
    // Built once, on first use. The table may hold at most 23 names, because slot 0 is taken by
    // "Hips".
    static const std::array<const char *, 24> names = [] {
        std::array<const char *, 24> all{"Hips"};
        for (std::size_t i = 0; i < names::modelBoneNames.size(); ++i)
            all[i + 1] = names::modelBoneNames[i];
        return all;
    }();
    return names;
}

const std::array<const char *, 5> &ExportSkeleton::endBoneNames()
{
    static const std::array<const char *, 5> names{"HeadNub", "RightHandMiddle1", "LeftHandMiddle1", "RightToeBaseNub",
                                                   "LeftToeBaseNub"};
    return names;
}

bool ExportSkeleton::capture(const ActorModel &model, std::string &error)
{
    m_joints.clear();
    const auto read = [&](const std::string &name) {
        if (!model.findBone(name))
            return false;
        // A bone the model has but its maps lack gets a zero position or an identity local
        // rotation instead of failing.
        m_joints[name] = Joint{valueOr(model.boneTranslations(), name, osg::Vec3f()), model.getBoneQuat(name),
                               valueOr(model.boneLocalQuats(), name, osg::Quat())};
        return true;
    };
    for (const char *name : jointNames()) {
        if (!read(name)) {
            error = std::string("the actor has no joint ") + name;
            // Joints read before the missing one are dropped too, so a failed capture leaves no
            // partial skeleton.
            m_joints.clear();
            return false;
        }
    }
    for (const char *name : endBoneNames())
        read(name);
    return true;
}

const ExportSkeleton::Joint *ExportSkeleton::find(const std::string &name) const
{
    const auto it = m_joints.find(name);
    return it == m_joints.end() ? nullptr : &it->second;
}
