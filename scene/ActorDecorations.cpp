/*
 * Builds small OSG subgraphs for an actor and later changes them in place. The create functions
 * give the transforms and their parts fixed names, and strip and placeGravityMarker find the parts
 * again by those names, so a name changed on one side only breaks the link silently. Foot tracks
 * grow through extendStrip and empty through clearStrip; both end in syncCount, which brings the
 * draw call into line with the vertex array. Nothing here locks, so the caller must keep these
 * changes apart from a traversal that draws the same nodes.
 */
#include "scene/ActorDecorations.h"

#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osgText/Text>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// Points of a foot track closer than this to its last vertex add nothing to it.
constexpr float trackStep = 0.02f;

const osg::Vec4 gravityColour(237.0f / 255.0f, 28.0f / 255.0f, 36.0f / 255.0f, 1.0f);

// Wraps `points` without copying them, so the strip shares the caller's array, which must not be
// null. Points already in it are drawn from the start. Colour and normal are bound once for the
// whole strip and so need no change as it grows.
osg::ref_ptr<osg::Geometry> makeStrip(const char *name, osg::Vec3Array *points, const osg::Vec4 &colour,
                                      osg::Vec3Array *normals)
{
    osg::ref_ptr<osg::Geometry> strip = new osg::Geometry;
    strip->setName(name);
    strip->setVertexArray(points);
    strip->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, GLsizei(points->size())));
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(colour);
    strip->setColorArray(colours, osg::Array::BIND_OVERALL);
    strip->setNormalArray(normals, osg::Array::BIND_OVERALL);
    strip->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    return strip;
}

// The vertex count of a strip and of its draw-arrays always agree.
void syncCount(osg::Geometry *strip, osg::Vec3Array *vertices)
{
    // The count is kept in the DrawArrays, apart from the array: left alone, added points would
    // not be drawn, and after a clear the draw would read vertices that are gone.
    if (auto *draw = dynamic_cast<osg::DrawArrays *>(strip->getPrimitiveSet(0)))
        draw->setCount(GLsizei(vertices->size()));
    vertices->dirty();
    strip->setVertexArray(vertices);
    // The cached bound still encloses the old points; without this, culling could drop a track
    // that has grown out of it.
    strip->dirtyBound();
}

osg::ref_ptr<osg::Geode> makeGroundDisk()
{
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    float angle = 0.0f;
    // Ten corners, 0.6283 rad (36 degrees) apart, on a circle of radius 0.1; the last lies at 324
    // degrees and the polygon closes itself. They run counter-clockwise seen from above, so the
    // culling of back faces below hides the disk from underneath. The height of 0.02 keeps it
    // clear of a floor at zero.
    for (int i = 0; i < 10; ++i) {
        vertices->push_back(osg::Vec3(0.1f * std::cos(angle), 0.1f * std::sin(angle), 0.02f));
        angle += 0.6283185307179586f;
    }
    osg::ref_ptr<osg::Geometry> disk = new osg::Geometry;
    disk->setVertexArray(vertices);
    disk->addPrimitiveSet(new osg::DrawArrays(GL_POLYGON, 0, 10));
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(osg::Vec3(0.0f, 0.0f, 1.0f));
    disk->setNormalArray(normals, osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(gravityColour);
    disk->setColorArray(colours, osg::Array::BIND_OVERALL);
    osg::StateSet *state = disk->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(disk);
    return geode;
}

} // namespace

std::string ActorDecorations::nameOf(const osgAnimation::Skeleton *skeleton, const char *suffix)
{
    // Two digits for each byte of the address and one place for the terminator: 17 characters with
    // 8-byte pointers. Zero padding keeps the key's width fixed, so address 0x7f00 with suffix
    // "track" gives "0000000000007f00track".
    char key[2 * sizeof(std::uintptr_t) + 1];
    std::snprintf(key, sizeof key, "%0*" PRIxPTR, int(2 * sizeof(std::uintptr_t)),
                  reinterpret_cast<std::uintptr_t>(skeleton));
    return key + std::string(suffix);
}

osg::ref_ptr<osg::AutoTransform> ActorDecorations::createNameText(const osg::Vec3f &position, const std::wstring &text,
                                                                  float characterSize, const std::string &fontFile)
{
    osg::ref_ptr<osgText::Text> label = new osgText::Text;
    label->setName("text");
    label->setFont(fontFile);
    label->setCharacterSize(characterSize);
    label->setColor(osg::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    label->setAlignment(osgText::Text::CENTER_CENTER);
    label->setText(text.c_str());

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("geodetext");
    // The label is drawn even where the actor's body or another object stands in front of it.
    geode->getOrCreateStateSet()->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    geode->addDrawable(label);

    osg::ref_ptr<osg::AutoTransform> transform = new osg::AutoTransform;
    transform->setPosition(position);
    transform->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_SCREEN);
    // With scaling to the screen, the character size counts in pixels, and the label stays equally
    // large at every distance; the two limits below leave that scale unrestricted.
    transform->setAutoScaleToScreen(true);
    transform->setMinimumScale(0.0);
    transform->setMaximumScale(FLT_MAX);
    transform->addChild(geode);
    return transform;
}

osg::ref_ptr<osg::MatrixTransform> ActorDecorations::createTrack(const osgAnimation::Skeleton *skeleton,
                                                                 osg::Vec3Array *left, osg::Vec3Array *right,
                                                                 unsigned int visible)
{
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(osg::Vec3(0.0f, 0.0f, 1.0f));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("geodetrack");
    geode->addDrawable(makeStrip("geomLeftTrack", left, osg::Vec4(0.54f, 0.02f, 0.74f, 1.0f), normals));
    geode->addDrawable(makeStrip("geomRightTrack", right, osg::Vec4(0.43f, 0.66f, 0.71f, 1.0f), normals));

    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
    transform->setName(nameOf(skeleton, trackSuffix));
    // `visible` is the node mask itself, not a flag: 0 hides the track from every traversal, and
    // other values are matched bit by bit against the visitor's mask.
    transform->setNodeMask(visible);
    transform->addChild(geode);
    return transform;
}

osg::ref_ptr<osg::MatrixTransform> ActorDecorations::createGravityPoint(const osgAnimation::Skeleton *skeleton)
{
    osg::ref_ptr<osg::ShapeDrawable> sphere =
        new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0.0f, 0.0f, 0.0f), 0.07f));
    sphere->setColor(gravityColour);
    osg::ref_ptr<osg::Geode> ballGeode = new osg::Geode;
    ballGeode->addDrawable(sphere);
    // Neither auto-rotation nor auto-scaling is switched on, so this node serves only as a
    // position that placeGravityMarker can set. The height of 1.02 is where the ball stays until
    // then.
    osg::ref_ptr<osg::AutoTransform> ball = new osg::AutoTransform;
    ball->setName("gravity");
    ball->setPosition(osg::Vec3d(0.0, 0.0, 1.02));
    ball->addChild(ballGeode);

    osg::ref_ptr<osg::AutoTransform> ground = new osg::AutoTransform;
    ground->setName("gravityPt");
    ground->setPosition(osg::Vec3d(0.0, 0.0, 0.0));
    ground->addChild(makeGroundDisk());

    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform;
    transform->setName(nameOf(skeleton, markerSuffix));
    transform->addChild(ball);
    transform->addChild(ground);
    return transform;
}

void ActorDecorations::placeGravityMarker(osg::MatrixTransform &marker, const osg::Vec3d &centre)
{
    // Parts are matched by type and name, so the order of the children does not matter and unknown
    // ones are passed over. A centre of (1, 2, 0.9) puts the ball there and the disk's node at (1,
    // 2, 0).
    for (unsigned int i = 0; i < marker.getNumChildren(); ++i) {
        auto *part = dynamic_cast<osg::AutoTransform *>(marker.getChild(i));
        if (!part)
            continue;
        if (part->getName() == "gravity")
            part->setPosition(centre);
        else if (part->getName() == "gravityPt")
            part->setPosition(osg::Vec3d(centre.x(), centre.y(), 0.0));
    }
}

osg::Geometry *ActorDecorations::strip(osg::MatrixTransform *track, Foot foot)
{
    // Relies on createTrack having made the geode the first child; a null or empty track ends in a
    // null result.
    osg::Geode *geode = track && track->getNumChildren() > 0 ? track->getChild(0)->asGeode() : nullptr;
    if (!geode)
        return nullptr;
    const char *name = foot == Foot::Left ? "geomLeftTrack" : "geomRightTrack";
    for (unsigned int i = 0; i < geode->getNumDrawables(); ++i) {
        osg::Geometry *geometry = geode->getDrawable(i)->asGeometry();
        // A geometry without primitive sets is refused because syncCount reads set 0 unchecked.
        if (geometry && geometry->getName() == name && geometry->getNumPrimitiveSets() > 0)
            return geometry;
    }
    return nullptr;
}

void ActorDecorations::extendStrip(osg::Geometry *strip, const osg::Vec3f *points, std::size_t count)
{
    auto *vertices = strip ? dynamic_cast<osg::Vec3Array *>(strip->getVertexArray()) : nullptr;
    if (!vertices)
        return;
    const std::size_t before = vertices->size();
    for (std::size_t i = 0; i < count; ++i) {
        // The distance is taken from the last point kept, not the last one offered, so slow
        // movement still adds up: of x = 0, 0.015 and 0.03, the second is dropped and the third
        // kept, being 0.03 from the first.
        if (vertices->empty() || (points[i] - vertices->back()).length() > trackStep)
            vertices->push_back(points[i]);
    }
    // When every point was dropped, the strip is left untouched, which spares a new upload and
    // bound for a standing foot.
    if (vertices->size() != before)
        syncCount(strip, vertices);
}

void ActorDecorations::clearStrip(osg::Geometry *strip)
{
    // Unlike extendStrip, this needs a strip that is not null.
    auto *vertices = dynamic_cast<osg::Vec3Array *>(strip->getVertexArray());
    if (!vertices)
        return;
    vertices->clear();
    // Sets the draw count to 0; the array object stays in place, so the next extendStrip starts
    // the track afresh with its first point.
    syncCount(strip, vertices);
}
