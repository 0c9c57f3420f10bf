/*
 * Builds small OSG scenes in memory and writes them to files the viewer tests can load. Installing
 * the axes also changes the process-wide search path, so it has to run before a viewer looks that
 * file up by name.
 */
#include "SceneFixtures.h"

#include "TestRig.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osgDB/Registry>
#include <osgDB/WriteFile>

#include <iterator>

namespace scenefixtures {

osg::ref_ptr<osg::Node> makeAxesModel()
{
    // GL_LINES takes the points in pairs. The origin is repeated because colours are bound per
    // vertex: one shared origin could not be red, green and blue at once.
    const osg::Vec3 ends[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}};
    const osg::Vec4 tints[] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array(std::begin(ends), std::end(ends));
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array(std::begin(tints), std::end(tints));
    osg::ref_ptr<osg::Geometry> lines = new osg::Geometry;
    lines->setVertexArray(vertices);
    lines->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    lines->addPrimitiveSet(new osg::DrawArrays(GL_LINES, 0, 6));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(lines);
    osg::StateSet *state = geode->getOrCreateStateSet();
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setAttributeAndModes(new osg::LineWidth(5.0f));
    return geode;
}

void installAxesFile(const QString &dir)
{
    const std::string path = (dir + "/axes.osgt").toStdString();
    osgDB::writeNodeFile(*makeAxesModel(), path);
    // Taken by reference, so the push changes the registry's own list; a copy would leave the
    // search path as it was.
    osgDB::FilePathList &paths = osgDB::Registry::instance()->getDataFilePathList();
    paths.push_front(dir.toStdString());
}

QString writeActorTemplate(const QString &dir)
{
    const QString path = dir + "/actor.osgt";
    osgDB::writeNodeFile(*testrig::buildTemplate(), path.toStdString());
    return path;
}

} // namespace scenefixtures
