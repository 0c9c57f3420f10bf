/*
 * Compares the live key container's own sampling with osgAnimation's spherical interpolator, which
 * must agree to the last bit. Keys are built from lists of times, then both samplers are asked for
 * the same moments on, beside, between and outside the keys. The container also reports whether
 * its times ascend, and the tests follow that answer through appending, trimming and changes made
 * behind its back. Results must match whether or not the keys are in order.
 */
#include "actor/LiveQuatKeys.h"

#include <osg/io_utils>
#include <osgAnimation/Interpolator>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

struct KeysCase
{
    const char *what;
    std::vector<double> keyTimes;
    bool inOrder;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KeysCase; a failure then shows the case's name.
void PrintTo(const KeysCase &c, std::ostream *os)
{
    *os << c.what;
}

std::vector<double> evenTimes(int count, double step)
{
    std::vector<double> times{0.0, 0.08};
    for (int i = 0; i < count; ++i)
        times.push_back(0.08 + step * (i + 1));
    return times;
}

// Angle and axis both change from key to key, so interpolating between the wrong pair gives a
// different value.
LiveQuatKeys makeKeys(const std::vector<double> &times)
{
    LiveQuatKeys keys;
    for (size_t i = 0; i < times.size(); ++i) {
        const double a = 0.1 * double(i);
        keys.append(osgAnimation::QuatKeyframe(times[i], osg::Quat(a, osg::Vec3d(std::sin(a), 0.5, std::cos(a)))));
    }
    return keys;
}

// Every key time, the midpoints between keys, and times outside the keys.
std::vector<double> sampleTimes(const std::vector<double> &keyTimes)
{
    std::vector<double> times{-1.0, 1e9, std::numeric_limits<double>::quiet_NaN()};
    for (size_t i = 0; i < keyTimes.size(); ++i) {
        times.push_back(keyTimes[i]);
        // The closest doubles on either side of a key, where the choice of the surrounding pair
        // changes.
        times.push_back(std::nextafter(keyTimes[i], -1e9));
        times.push_back(std::nextafter(keyTimes[i], 1e9));
        if (i + 1 < keyTimes.size())
            times.push_back(0.5 * (keyTimes[i] + keyTimes[i + 1]));
    }
    return times;
}

class LiveQuatKeysSample : public ::testing::TestWithParam<KeysCase>
{
};

TEST_P(LiveQuatKeysSample, GivesOsgAnimationsValueBitForBit)
{
    const KeysCase &c = GetParam();
    const LiveQuatKeys keys = makeKeys(c.keyTimes);
    ASSERT_EQ(keys.inOrder(), c.inOrder);
    const osgAnimation::QuatSphericalLinearInterpolator osgSampler;
    for (const double t : sampleTimes(c.keyTimes)) {
        osg::Quat want;
        osg::Quat got;
        osgSampler.getValue(keys, t, want);
        keys.sample(t, got);
        // Compares bytes because == would accept 0.0 for -0.0 and would reject a NaN equal to
        // itself.
        EXPECT_EQ(std::memcmp(want._v, got._v, sizeof want._v), 0)
            << "at " << t << ": " << got << " instead of " << want;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, LiveQuatKeysSample,
    ::testing::Values(KeysCase{"two keys", {0.0, 0.08}, true},
                      KeysCase{"a live channel, near its end", evenTimes(20, 0.01), true},
                      KeysCase{"past the backward scan", evenTimes(300, 0.013), true},
                      KeysCase{"repeated times", {0.0, 0.08, 0.1, 0.1, 0.1, 0.2, 0.2, 0.3}, true},
                      KeysCase{"a key stepping back", {0.0, 0.08, 0.1, 0.2, 0.15, 0.3, 0.4}, false},
                      KeysCase{"a first key after the second", {0.5, 0.08, 0.6, 0.7}, false}));
// clang-format on

TEST(LiveQuatKeys, TrimDroppingTheKeyOutOfOrderPutsTheKeysBackInOrder)
{
    std::vector<double> times = evenTimes(40, 0.01);
    // The time here was 0.17, so the step back is from 0.16 to 0.0.
    times[10] = 0.0; // steps back
    LiveQuatKeys keys = makeKeys(times);
    ASSERT_FALSE(keys.inOrder());
    // Removes indices 2 to 4, the end being exclusive. The odd key moves from index 10 to 7, so
    // the keys stay out of order.
    keys.trim(2, 5);
    EXPECT_FALSE(keys.inOrder());
    // Removes indices 2 to 9, the odd key at 7 among them. That makes 3 + 8 = 11 keys gone, and
    // the third key left is the original number 13.
    keys.trim(2, 10);
    EXPECT_TRUE(keys.inOrder());
    EXPECT_EQ(keys.size(), times.size() - 11);
    EXPECT_EQ(keys[2].getTime(), times[13]);
}

// osgAnimation's sampler hands the keys out as its own container, whose vector changes do not
// pass through append: such a change is noticed, and the keys sampled the safe way from then on.
TEST(LiveQuatKeys, ChangedThroughTheBaseContainerSamplesAsOsgAnimation)
{
    const std::vector<double> times = evenTimes(20, 0.01);
    LiveQuatKeys keys = makeKeys(times);
    osgAnimation::QuatKeyframeContainer &base = keys;
    // Its time, 0.1, comes after a last key at 0.28, so the keys really are out of order now.
    base.push_back(osgAnimation::QuatKeyframe(0.1, osg::Quat(0.5, osg::Vec3d(0, 1, 0))));
    EXPECT_FALSE(keys.inOrder());
    const osgAnimation::QuatSphericalLinearInterpolator osgSampler;
    for (const double t : sampleTimes(times)) {
        osg::Quat want;
        osg::Quat got;
        osgSampler.getValue(keys, t, want);
        keys.sample(t, got);
        EXPECT_EQ(std::memcmp(want._v, got._v, sizeof want._v), 0) << "at " << t;
    }
    // The next append looks at the keys again.
    keys.append(osgAnimation::QuatKeyframe(0.5, osg::Quat()));
    // The new key at 0.5 is later than all others, but the step from 0.28 back to 0.1 is still
    // inside.
    EXPECT_FALSE(keys.inOrder());
}

} // namespace
