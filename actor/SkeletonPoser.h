#pragma once

#include "actor/BoneUpdate.h"

#include <osg/NodeVisitor>
#include <osg/ref_ptr>
#include <osgAnimation/Bone>
#include <osgAnimation/Skeleton>

#include <vector>

// Poses the bones of a skeleton from a list made once, in the order and with the results of an
// update traversal that leaves skins (rig geometries) alone, without its visits: at the update
// cadence the traversal's cost is mostly the memory it walks through. Only a skeleton whose
// update does nothing but pose bones is listed; anything else below it that the update runs
// (another callback, a state set's update, an unvalidated skeleton) leaves it to the traversal.
class SkeletonPoser
{
public:
    // Poses the bones below `skeleton` as `visitor` would, and returns true; returns false and
    // poses nothing when the skeleton cannot be posed from a list.
    bool pose(osgAnimation::Skeleton &skeleton, const osg::NodeVisitor &visitor);
    // Asks for the memory the next pose touches, all of it at once. After a pause (an update
    // every 10 ms, the caches and address translations taken by everything else meanwhile) the
    // pose would otherwise wait for its misses one after the other, bone by bone; called well
    // before pose(), they arrive while other work runs. A stale list costs only time.
    void prefetch() const;

private:
    // A bone, or a skin's geode, which is only checked.
    struct Entry
    {
        osg::ref_ptr<osg::Group> node;
        osgAnimation::Bone *bone; // null for a skin
        BoneUpdate *update;
        osgAnimation::Bone *parent;
        unsigned children;
        unsigned childrenUpdating;
    };

    // What a skeleton shows of itself without a walk through its bones.
    struct Outline
    {
        const osgAnimation::Skeleton *skeleton = nullptr;
        const osg::Callback *update = nullptr;
        bool validated = false;
        unsigned children = 0;
        unsigned childrenUpdating = 0;
        bool operator==(const Outline &other) const;
    };
    static Outline outlineOf(const osgAnimation::Skeleton &skeleton);

    // True when the list still describes the skeleton: every node the update would run is as
    // it was listed.
    bool unchanged(const osgAnimation::Skeleton &skeleton, const osg::NodeVisitor &visitor) const;
    bool list(osgAnimation::Skeleton &skeleton, const osg::NodeVisitor &visitor);
    bool listChildren(osg::Group &group, const osg::NodeVisitor &visitor);
    // The cache lines of the skeleton and of the listed nodes, callbacks and stacked transforms.
    void listLines();

    osg::ref_ptr<osgAnimation::Skeleton> m_listedSkeleton; // null: no list
    Outline m_listed;
    // The skeleton as it was when it last could not be listed: not tried again until it changes
    // or a number of updates have passed.
    Outline m_unlistable;
    unsigned m_updatesUnlisted = 0;
    std::vector<Entry> m_entries;
    std::vector<const char *> m_lines; // for prefetch(), never read through
};
