#include "actor/LiveQuatKeys.h"

#include <osgAnimation/Interpolator>

#include <algorithm>

namespace {

// Keys searched one by one from the end before a binary search takes over; a live sample lies
// about eight keys back (the key delay over the frame period).
constexpr std::size_t backwardScan = 32;

// The newest keys prefetched: those a live sample reads, back to the key delay and one more.
constexpr std::size_t newestKeys = 10;
constexpr std::size_t cacheLine = 64;

bool sorted(const osgAnimation::QuatKeyframeContainer &keys)
{
    return std::is_sorted(keys.begin(), keys.end(),
                          [](const osgAnimation::QuatKeyframe &a, const osgAnimation::QuatKeyframe &b) {
                              return a.getTime() < b.getTime();
                          });
}

} // namespace

void LiveQuatKeys::append(const osgAnimation::QuatKeyframe &key)
{
    if (Keys::size() != m_knownSize)
        m_ordered = sorted(*this); // changed through the base container since
    if (!empty() && key.getTime() < back().getTime())
        m_ordered = false;
    push_back(key);
    m_knownSize = Keys::size();
}

void LiveQuatKeys::trim(std::size_t from, std::size_t to)
{
    const bool checked = inOrder();
    erase(begin() + std::ptrdiff_t(from), begin() + std::ptrdiff_t(to));
    if (!checked)
        m_ordered = sorted(*this);
    m_knownSize = Keys::size();
}

void LiveQuatKeys::prefetchNewest() const
{
    if (empty())
        return;
    const osgAnimation::QuatKeyframe *keys = &front();
    const char *first = reinterpret_cast<const char *>(keys + (size() > newestKeys ? size() - newestKeys : 0));
    const char *end = reinterpret_cast<const char *>(keys + size());
    for (const char *line = first; line < end; line += cacheLine)
        __builtin_prefetch(line);
    __builtin_prefetch(end - 1);
}

void LiveQuatKeys::sample(double time, osg::Quat &result) const
{
    if (!inOrder()) {
        osgAnimation::QuatSphericalLinearInterpolator().getValue(*this, time, result);
        return;
    }
    // As the interpolator: the end keys outside their range, otherwise a blend of the last key
    // before `time` and the one after it. In ordered keys that pair is the only one, however it
    // is found.
    const osgAnimation::QuatKeyframeContainer &keys = *this;
    if (keys.size() < 2 || time >= keys.back().getTime()) {
        result = keys.back().getValue();
        return;
    }
    std::size_t i = keys.size() - 2;
    const std::size_t scanEnd = i > backwardScan ? i - backwardScan : 0;
    while (i > scanEnd && !(keys[i].getTime() < time))
        --i;
    if (!(keys[i].getTime() < time)) {
        // Only here the first key, far from the newest in memory: a live sample never needs it.
        if (time <= keys.front().getTime()) {
            result = keys.front().getValue();
            return;
        }
        const auto after =
            std::partition_point(keys.begin(), keys.begin() + std::ptrdiff_t(i),
                                 [time](const osgAnimation::QuatKeyframe &key) { return key.getTime() < time; });
        i = std::size_t(std::max<std::ptrdiff_t>(after - keys.begin(), 1) - 1);
    }
    const float blend = (time - keys[i].getTime()) / (keys[i + 1].getTime() - keys[i].getTime());
    result.slerp(blend, keys[i].getValue(), keys[i + 1].getValue());
}
