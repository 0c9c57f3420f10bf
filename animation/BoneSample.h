#pragma once

#include <osg/Quat>
#include <osg/Vec3f>

#include <string>

// One exported joint at one instant, handed from the export sampling to a writer.
struct boneSample
{
    std::string name;
    // Seconds since the export's begin.
    double time = 0.0;
    // The joint's animated rotation: its channel value, applied before its rest rotation
    // (identity for "Hips", which has no rotation channel).
    osg::Quat rotation;
    // "Hips" only: its translation in its parent's frame (model axes, metres).
    osg::Vec3f position;
};
