#pragma once

#include <osg/Node>
#include <osg/ref_ptr>

#include <QString>

namespace scenefixtures {

// Three unlit axis lines of length 1 from the origin: x red, y green, z blue, 5 pixels wide.
osg::ref_ptr<osg::Node> makeAxesModel();

// Writes the axes model as "axes.osgt" into `dir` and puts `dir` first on the reader's data
// path, so the viewer finds it as it finds the shipped file.
void installAxesFile(const QString &dir);

// Writes the actor template of the actor tests (a skeleton with every named bone and a box of
// skin around the hips) as "actor.osgt" into `dir`; returns its path.
QString writeActorTemplate(const QString &dir);

} // namespace scenefixtures
