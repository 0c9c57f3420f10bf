/*
 * Checks the shapes ToolkitDraw builds by reading their vertex arrays, primitive modes and colours
 * directly, so nothing has to be drawn. Two helpers unpack a drawable, and the tests compare the
 * numbers by index, which makes the order of drawables and vertices part of what is checked. Bones
 * go through one parameterised test, fed by a table of directions.
 */
#include "scene/ToolkitDraw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The cast is unchecked, so the drawable must be a geometry with a Vec3Array of vertices. The
// reference points into that geometry, which has to outlive it.
const osg::Vec3Array &verticesOf(const osg::Drawable *drawable)
{
    const auto *geometry = drawable->asGeometry();
    return *static_cast<const osg::Vec3Array *>(geometry->getVertexArray());
}

GLenum modeOf(const osg::Drawable *drawable)
{
    return drawable->asGeometry()->getPrimitiveSet(0)->getMode();
}

TEST(ToolkitDraw, FloorHasPlaneAxesGridAndTriangle)
{
    ToolkitDraw toolkit;
    osg::ref_ptr<osg::Geode> floor = toolkit.createFloor();
    EXPECT_EQ(floor->getName(), "Floor");
    ASSERT_EQ(floor->getNumDrawables(), 4u);
    EXPECT_EQ(toolkit.floorPlane, floor->getDrawable(0));
    EXPECT_EQ(modeOf(floor->getDrawable(0)), GLenum(GL_QUADS));
    EXPECT_EQ(modeOf(floor->getDrawable(1)), GLenum(GL_LINES));
    EXPECT_EQ(modeOf(floor->getDrawable(2)), GLenum(GL_LINES));
    EXPECT_EQ(modeOf(floor->getDrawable(3)), GLenum(GL_TRIANGLE_STRIP));

    const auto &plane = verticesOf(floor->getDrawable(0));
    ASSERT_EQ(plane.size(), 4u);
    EXPECT_EQ(plane[0], osg::Vec3(-20, -20, 0));
    EXPECT_EQ(plane[2], osg::Vec3(20, 20, 0));

    // 41 lines each way at whole metres; the outer lines lie on the plane's edges.
    const auto &grid = verticesOf(floor->getDrawable(2));
    // 41 lines in each of 2 directions with 2 ends each: 41 * 2 * 2 = 164 vertices.
    ASSERT_EQ(grid.size(), 164u);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_FLOAT_EQ(grid[i].z(), 0.001f);
        EXPECT_EQ(grid[i].x(), std::round(grid[i].x()));
        EXPECT_EQ(grid[i].y(), std::round(grid[i].y()));
    }
    EXPECT_EQ(grid[0], osg::Vec3(-20, -20, 0.001f));
    // The first direction fills indices 0 to 81, so 81 is the end of its last line and 163 the end
    // of the last line of the other direction. Both finish in the same corner.
    EXPECT_EQ(grid[81], osg::Vec3(20, 20, 0.001f));
    EXPECT_EQ(grid[163], osg::Vec3(20, 20, 0.001f));

    // The floor switch hides the plane only.
    toolkit.floorPlane->setNodeMask(0);
    for (unsigned i = 1; i < 4; ++i)
        EXPECT_NE(floor->getDrawable(i)->getNodeMask(), 0u);
}

// The axis is given by hand and must be the translation divided by its length; the test does not
// check that.
struct BoneCase
{
    osg::Vec3d translation;
    osg::Vec3d axis; // unit direction of the bone
};

class BoneGeometry : public testing::TestWithParam<BoneCase>
{
};

// The tip is the child joint; the four base corners lie L/16 along the bone and L/16 from its axis.
TEST_P(BoneGeometry, PyramidFromOriginToChild)
{
    const auto [translation, axis] = GetParam();
    osg::ref_ptr<osg::Geometry> bone = ToolkitDraw::createBoneGeometry(osg::Matrixd::translate(translation));
    EXPECT_EQ(modeOf(bone), GLenum(GL_TRIANGLE_FAN));
    const auto &v = verticesOf(bone);
    ASSERT_EQ(v.size(), 6u);
    // For the bone of length 0.5 this is 0.03125.
    const double w = translation.length() / 16.0;
    EXPECT_NEAR((osg::Vec3d(v[0]) - translation).length(), 0.0, 1e-6);
    // Vertex 0 is the tip. Indices 1 to 4 are the base corners and 5 repeats the first, giving the
    // fan its four side triangles.
    for (std::size_t i = 1; i < 6; ++i) {
        const osg::Vec3d corner(v[i]);
        // For two vectors `*` is the dot product, here the distance along the bone. Taking that
        // part away leaves the offset at right angles to the axis, whose length is checked next.
        const double along = corner * axis;
        EXPECT_NEAR(along, w, 1e-6);
        EXPECT_NEAR((corner - axis * along).length(), w, 1e-6);
    }
    EXPECT_EQ(v[1], v[5]); // the fan closes on its first corner
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, BoneGeometry,
                         testing::Values(BoneCase{{0, 0.5, 0}, {0, 1, 0}},
                                         BoneCase{{0.2, 0, 0}, {1, 0, 0}},
                                         BoneCase{{0, 0, -0.3}, {0, 0, -1}}));
// clang-format on

TEST(ToolkitDraw, BoneNodeIsATwentyCentimetreBoneAlongX)
{
    osg::ref_ptr<osg::Geode> node = ToolkitDraw::createBoneNode();
    ASSERT_EQ(node->getNumDrawables(), 1u);
    const auto &v = verticesOf(node->getDrawable(0));
    EXPECT_NEAR((osg::Vec3d(v[0]) - osg::Vec3d(0.2, 0, 0)).length(), 0.0, 1e-7);
    // A sixteenth of the length: 0.2 / 16 = 0.0125.
    EXPECT_NEAR(v[1].x(), 0.0125f, 1e-7);
}

TEST(ToolkitDraw, JointAxesAreColouredUnitLines)
{
    osg::ref_ptr<osg::Geode> axes = ToolkitDraw::createJointAxes();
    ASSERT_EQ(axes->getNumDrawables(), 1u);
    const auto *geometry = axes->getDrawable(0)->asGeometry();
    const auto &v = verticesOf(geometry);
    const auto &c = *static_cast<const osg::Vec4Array *>(geometry->getColorArray());
    ASSERT_EQ(v.size(), 6u);
    ASSERT_EQ(c.size(), 6u);
    // Odd indices are the far ends of the lines, each 0.1 from the origin.
    EXPECT_EQ(v[1], osg::Vec3(0.1f, 0, 0));
    EXPECT_EQ(v[3], osg::Vec3(0, 0.1f, 0));
    EXPECT_EQ(v[5], osg::Vec3(0, 0, 0.1f));
    EXPECT_EQ(c[0], osg::Vec4(1, 0, 0, 1));
    EXPECT_EQ(c[3], osg::Vec4(0, 1, 0, 1));
    EXPECT_EQ(c[5], osg::Vec4(0, 0, 1, 1));
}

} // namespace
