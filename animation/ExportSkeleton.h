#pragma once

#include <osg/Quat>
#include <osg/Vec3f>

#include <array>
#include <map>
#include <string>

class ActorModel;

// The rest pose of the exported joints, copied from the actor before an export so that the
// export thread never reads the actor's maps: where each joint sits in skeleton space and how
// its frame is turned there and against its parent.
class ExportSkeleton
{
public:
    struct Joint
    {
        osg::Vec3f position;        // skeleton space, metres
        osg::Quat skeletonRotation; // rest rotation in skeleton space
        osg::Quat localRotation;    // rest rotation of its stacked transform
    };

    // "Hips", then the 23 rig bones in table order: the order of every export's samples.
    static const std::array<const char *, 24> &jointNames();
    // The bones whose rest positions end the five chains ("HeadNub" ...).
    static const std::array<const char *, 5> &endBoneNames();

    // Reads the exported joints and the end bones the model has; false, naming the first
    // exported joint the model lacks. A missing end bone is left for the writer that needs it.
    [[nodiscard]] bool capture(const ActorModel &model, std::string &error);
    // The joint or end bone of that name; null when the model had none.
    const Joint *find(const std::string &name) const;

private:
    std::map<std::string, Joint> m_joints;
};
