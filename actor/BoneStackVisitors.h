#pragma once

#include "actor/FinderVisitors.h"

#include <osg/Matrixd>
#include <osg/NodeVisitor>
#include <osg/Transform>

#include <map>
#include <string>

// Visitors that append elements to bones' stacked transforms. Every run appends; earlier
// elements stay, so the effects of successive runs multiply.

// Scales each bone by its factor and compensates its child bones (except the hands' fingers,
// which scale with the hand); "Hips" without a positive factor is raised by the hips offset.
class UpdateBoneLength : public osg::NodeVisitor
{
public:
    UpdateBoneLength(std::map<std::string, float> *factors, float hipsOffset);
    void apply(osg::Node &node) override;

private:
    std::map<std::string, float> *m_factors;
    float m_hipsOffset;
};

// Prepares the named bone for a rotation channel: its update callback takes the bone's name
// and gets an identity "MCQuaternion" element. Keeps the bone's stacked-transform matrix and
// skeleton-space matrix as they were before (identity when no such bone).
class getBoneStackVisitor : public NamedTransformVisitor
{
public:
    explicit getBoneStackVisitor(std::string name);

    osg::Matrixd stackMatrix;
    osg::Matrixd skeletonMatrix;
};

// Prepares the named bone for a translation channel with a zero "MCTranslate" element.
class getBoneTranslateVisitor : public NamedTransformVisitor
{
public:
    explicit getBoneTranslateVisitor(std::string name);
};
