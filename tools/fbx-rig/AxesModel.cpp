/*
 * Builds three line segments from the origin along X, Y and Z as one unlit line geometry inside a
 * geode, with an unindexed colour for each line end.
 */
#include "AxesModel.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>

namespace rig {

osg::ref_ptr<osg::Node> buildAxesModel()
{
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    const osg::Vec3 axes[] = {osg::X_AXIS, osg::Y_AXIS, osg::Z_AXIS};
    const osg::Vec4 axisColours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        vertices->push_back(osg::Vec3());
        vertices->push_back(axes[i]);
        // One colour per vertex, so it goes in twice, once for each end; each line then keeps a
        // single colour instead of blending.
        colours->push_back(axisColours[i]);
        colours->push_back(axisColours[i]);
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setName("axes");
    geometry->setVertexArray(vertices.get());
    geometry->setColorArray(colours.get(), osg::Array::BIND_PER_VERTEX);
    // Three axes with two ends each make the 6 vertices.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 6));
    osg::StateSet *state = geometry->getOrCreateStateSet();
    state->setAttributeAndModes(new osg::LineWidth(3.0f));
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("axes");
    geode->addDrawable(geometry.get());
    return geode;
}

} // namespace rig
