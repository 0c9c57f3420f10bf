/*
 * Builds the floor of the scene as one geode of four unlit drawables: a plane, two axis lines, a
 * grid and a small arrow. createFloor fills a vertex array for each and passes it to flatGeometry,
 * which wraps it with the one normal array they share. The lines and arrow lie slightly above the
 * plane, which is also kept in floorPlane.
 */
#include "scene/ToolkitDraw.h"

#include <osg/CullFace>
#include <osg/LineWidth>
#include <osg/Quat>

namespace {

// Half the side length: the floor runs from -20 to 20 in x and y.
constexpr float floorHalf = 20.0f;
constexpr float lineLift = 0.001f; // keeps the lines from being hidden by the plane

// The vertex count is read here, so the array must be filled before the call.
osg::ref_ptr<osg::Geometry> flatGeometry(osg::Vec3Array *normals, GLenum mode, osg::Vec3Array *vertices)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    geometry->setNormalArray(normals, osg::Array::BIND_OVERALL);
    geometry->addPrimitiveSet(new osg::DrawArrays(mode, 0, static_cast<GLsizei>(vertices->size())));
    geometry->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return geometry;
}

void cullBackFaces(osg::Geometry *geometry)
{
    osg::StateSet *state = geometry->getOrCreateStateSet();
    state->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
}

} // namespace

osg::Geode *ToolkitDraw::createFloor()
{
    osg::ref_ptr<osg::Geode> floor = new osg::Geode;
    floor->setName("Floor");
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(osg::Vec3(0, 0, 1));
    const float h = floorHalf;

    osg::ref_ptr<osg::Vec3Array> corners = new osg::Vec3Array;
    // Counter-clockwise seen from above, so the front faces +z; in the opposite order, culling
    // would hide the plane from above.
    corners->push_back(osg::Vec3(-h, -h, 0));
    corners->push_back(osg::Vec3(h, -h, 0));
    corners->push_back(osg::Vec3(h, h, 0));
    corners->push_back(osg::Vec3(-h, h, 0));
    osg::ref_ptr<osg::Geometry> plane = flatGeometry(normals, GL_QUADS, corners);
    setOverallColour(plane, osg::Vec4(0.2f, 0.21f, 0.21f, 0.3f));
    cullBackFaces(plane);
    floor->addDrawable(plane);
    floorPlane = plane.get();

    osg::ref_ptr<osg::Vec3Array> axisEnds = new osg::Vec3Array;
    axisEnds->push_back(osg::Vec3(-h, 0, lineLift));
    axisEnds->push_back(osg::Vec3(h, 0, lineLift));
    axisEnds->push_back(osg::Vec3(0, -h, lineLift));
    axisEnds->push_back(osg::Vec3(0, h, lineLift));
    osg::ref_ptr<osg::Geometry> axes = flatGeometry(normals, GL_LINES, axisEnds);
    // One colour per line end, in the order of axisEnds: the first pair for the x axis, the second
    // for y.
    osg::ref_ptr<osg::Vec4Array> axisColours = new osg::Vec4Array;
    axisColours->push_back(osg::Vec4(0.6f, 0.3f, 0.3f, 0.9f));
    axisColours->push_back(osg::Vec4(0.6f, 0.3f, 0.3f, 0.9f));
    axisColours->push_back(osg::Vec4(0.2f, 0.4f, 0.2f, 0.9f));
    axisColours->push_back(osg::Vec4(0.2f, 0.4f, 0.2f, 0.9f));
    axes->setColorArray(axisColours, osg::Array::BIND_PER_VERTEX);
    axes->getOrCreateStateSet()->setAttribute(new osg::LineWidth(1.0f));
    floor->addDrawable(axes);

    osg::ref_ptr<osg::Vec3Array> gridEnds = new osg::Vec3Array;
    const int lines = static_cast<int>(2 * h);
    // Both ends count: 40 steps of one unit give 41 lines, from y = -20 at i = 0 to y = 20 at i =
    // 40.
    for (int i = 0; i <= lines; ++i) {
        gridEnds->push_back(osg::Vec3(-h, -h + float(i), lineLift));
        gridEnds->push_back(osg::Vec3(h, -h + float(i), lineLift));
    }
    for (int j = 0; j <= lines; ++j) {
        gridEnds->push_back(osg::Vec3(-h + float(j), -h, lineLift));
        gridEnds->push_back(osg::Vec3(-h + float(j), h, lineLift));
    }
    osg::ref_ptr<osg::Geometry> grid = flatGeometry(normals, GL_LINES, gridEnds);
    setOverallColour(grid, osg::Vec4(0.35f, 0.35f, 0.35f, 0.9f));
    floor->addDrawable(grid);

    osg::ref_ptr<osg::Vec3Array> arrow = new osg::Vec3Array;
    // Also counter-clockwise from above, with its tip towards +y; three strip vertices make one
    // triangle.
    arrow->push_back(osg::Vec3(-0.2f, 0, lineLift));
    arrow->push_back(osg::Vec3(0.2f, 0, lineLift));
    arrow->push_back(osg::Vec3(0, 0.36f, lineLift));
    osg::ref_ptr<osg::Geometry> triangle = flatGeometry(normals, GL_TRIANGLE_STRIP, arrow);
    setOverallColour(triangle, osg::Vec4(213.0f / 255.0f, 28.0f / 255.0f, 26.0f / 255.0f, 1.0f));
    cullBackFaces(triangle);
    floor->addDrawable(triangle);

    // Gives up the local reference without deleting the geode, so the caller must take it into a
    // ref_ptr or a parent node.
    return floor.release();
}
