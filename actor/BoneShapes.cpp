/*
 * Builds the small geometries that mark bones and joints, each with its own vertex, colour and
 * lighting settings. Geometry is held in ref_ptrs while it is put together and handed out with
 * release(), so the caller receives an object nobody owns yet and must attach it to a node or hold
 * it in a ref_ptr.
 */
#include "actor/BoneShapes.h"

#include <osg/Quat>

osg::Geometry *BoneShapes::createBoneGeometry(const osg::Matrixd &m)
{
    const osg::Vec3d tip = m.getTrans();
    // The half-width grows with the bone: a length of 0.32 gives 0.02.
    const double w = tip.length() / 16.0;
    osg::Quat q;
    // The corners are laid out for a bone along +x; this rotation turns them towards the real tip.
    q.makeRotate(osg::Vec3d(1, 0, 0), tip);

    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->push_back(tip);
    // Four corners around the x axis at distance w from the origin; the first comes again at the
    // end to close the fan.
    for (const osg::Vec3d &corner :
         {osg::Vec3d(w, 0, w), osg::Vec3d(w, w, 0), osg::Vec3d(w, 0, -w), osg::Vec3d(w, -w, 0), osg::Vec3d(w, 0, w)})
        vertices->push_back(q * corner);

    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    // The tip and five corner entries make six vertices, hence four side triangles; the base stays
    // open.
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_FAN, 0, 6));
    setOverallColour(geometry, osg::Vec4(0.8f, 0.8f, 0.8f, 1.0f));
    geometry->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::ON);
    return geometry.release();
}

osg::Geode *BoneShapes::createJointAxes()
{
    osg::ref_ptr<osg::Vec3Array> ends = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    const osg::Vec3 axes[3] = {{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}};
    const osg::Vec4 axisColours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        // Each line has its own start vertex at the origin, so both ends carry one colour and the
        // line does not blend.
        ends->push_back(osg::Vec3());
        ends->push_back(axes[i]);
        colours->push_back(axisColours[i]);
        colours->push_back(axisColours[i]);
    }
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(ends);
    geometry->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 6));
    geometry->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode.release();
}

osg::Geode *BoneShapes::createBoneNode()
{
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    // A length of 0.2 gives a half-width of 0.0125.
    geode->addDrawable(createBoneGeometry(osg::Matrixd::translate(0.2, 0, 0)));
    return geode.release();
}

void BoneShapes::setOverallColour(osg::Geometry *geometry, const osg::Vec4 &colour)
{
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(colour);
    // BIND_OVERALL reads a single element, so the array holds one colour whatever the vertex
    // count.
    geometry->setColorArray(colours, osg::Array::BIND_OVERALL);
}
