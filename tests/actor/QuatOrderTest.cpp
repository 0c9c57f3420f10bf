#include "actor/QuatOrder.h"

#include <gtest/gtest.h>

namespace {

TEST(QuatOrder, WxyzRoundTripKeepsComponentsInPlace)
{
    const float wxyz[4] = {0.5f, -0.1f, 0.2f, 0.8f};
    const osg::Quat q = quatorder::fromWxyz(wxyz);
    EXPECT_FLOAT_EQ(static_cast<float>(q.w()), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(q.x()), -0.1f);
    EXPECT_FLOAT_EQ(static_cast<float>(q.y()), 0.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(q.z()), 0.8f);

    float back[4] = {};
    quatorder::toWxyz(q, back);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back[i], wxyz[i]);
    // The identity keeps its 1 in front in the solver's order.
    EXPECT_EQ(quatorder::toWxyz(osg::Quat()), (quatorder::Wxyz{1.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(QuatOrder, SolverRecordsKeepTheirComponents)
{
    const osg::Quat q(0.1, -0.2, 0.3, 0.9); // x, y, z, w
    const SolverQuat s = quatorder::toSolver(q);
    EXPECT_FLOAT_EQ(s.w, 0.9f);
    EXPECT_FLOAT_EQ(s.x, 0.1f);
    EXPECT_FLOAT_EQ(s.y, -0.2f);
    EXPECT_FLOAT_EQ(s.z, 0.3f);
    const osg::Quat back = quatorder::fromSolver(s);
    EXPECT_EQ(back, osg::Quat(0.1f, -0.2f, 0.3f, 0.9f));
    // A rotation survives the trip: both sides turn a vector the same way.
    const osg::Quat turn(0.7, osg::Vec3d(0.3, 0.5, 0.8));
    const osg::Vec3d v(1, 2, 3);
    EXPECT_NEAR((quatorder::fromSolver(quatorder::toSolver(turn)) * v - turn * v).length(), 0.0, 1e-6);
}

} // namespace
