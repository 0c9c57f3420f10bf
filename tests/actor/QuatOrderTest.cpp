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

} // namespace
