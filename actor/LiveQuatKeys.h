#pragma once

#include <osgAnimation/Keyframe>
#include <osg/Quat>

#include <cstddef>

// The rotation keys of one live channel. The read thread appends a key per frame, stamped by
// arrival, so the keys almost always stay in time order; while they do, a sample near the newest
// key is found from the end, touching a few keys instead of a binary search through thousands.
// The value is always the one osgAnimation's spherical linear sampler gives.
//
// The fast search relies on the order flag being right, so keys change only through append and
// trim: the vector's own mutators are not reachable through this type, and a change made
// through the base container (which osgAnimation's sampler hands out) is noticed by its size and
// sampled the safe way.
class LiveQuatKeys : public osgAnimation::QuatKeyframeContainer
{
    using Keys = osgAnimation::QuatKeyframeContainer::VectorType;

public:
    void append(const osgAnimation::QuatKeyframe &key);
    // Drops the keys [from, to), as a full container does before its next append.
    void trim(std::size_t from, std::size_t to);
    // Every key's time at or after the one before, as far as append and trim know.
    bool inOrder() const { return m_ordered && Keys::size() == m_knownSize; }

    // The rotation at `time`. The container holds at least one key.
    void sample(double time, osg::Quat &result) const;
    // Asks for the newest keys, where a live sample reads, without waiting for them.
    void prefetchNewest() const;

private:
    using Keys::assign;
    using Keys::asVector;
    using Keys::clear;
    using Keys::erase;
    using Keys::insert;
    using Keys::pop_back;
    using Keys::push_back;
    using Keys::resize;
    using Keys::swap;

    bool m_ordered = true;       // every key's time at or after the one before
    std::size_t m_knownSize = 0; // the size append and trim left
};
