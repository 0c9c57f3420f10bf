#pragma once

#include <osgAnimation/Keyframe>
#include <osg/Quat>

// The rotation keys of one live channel. The read thread appends a key per frame, stamped by
// arrival, so the keys almost always stay in time order; while they do, a sample near the newest
// key is found from the end, touching a few keys instead of a binary search through thousands.
// The value is always the one osgAnimation's spherical linear sampler gives.
class LiveQuatKeys : public osgAnimation::QuatKeyframeContainer
{
public:
    void append(const osgAnimation::QuatKeyframe &key);
    // Drops the keys [from, to), as a full container does before its next append.
    void trim(std::size_t from, std::size_t to);
    bool inOrder() const { return ordered; }

    // The rotation at `time`. The container holds at least one key.
    void sample(double time, osg::Quat &result) const;
    // Asks for the newest keys, where a live sample reads, without waiting for them.
    void prefetchNewest() const;

private:
    bool ordered = true; // every key's time at or after the one before
};
