#pragma once

#include <osg/Quat>
#include <osg/Vec3d>

#include <string>
#include <vector>

// A BVH reader for the tests, written apart from the writer: it accepts only what the format
// allows and says where a file departs from it.
namespace bvhcheck {

struct Joint
{
    std::string name; // "End Site" records are named after their parent with "/End Site"
    int parent = -1;
    bool endSite = false;
    osg::Vec3d offset;
    std::vector<std::string> channels;
};

struct File
{
    std::vector<Joint> joints; // in file order, parents first
    int frameCount = 0;
    double frameTime = 0.0;
    std::vector<std::vector<double>> frames;
};

// Reads a whole file: HIERARCHY with one ROOT, balanced braces, OFFSET with three numbers,
// CHANNELS whose count matches its names (six with three positions at the root, three
// rotations elsewhere), End Sites without channels or children; MOTION, "Frames:" equal to the
// number of motion lines, "Frame Time:" above 0, every line with one finite number per channel,
// numbers written with a decimal point only. False with the line of the first fault.
bool read(const std::string &text, File &file, std::string &error);

struct Pose
{
    osg::Quat rotation; // world rotation of the joint (rest frames are the file's axes)
    osg::Vec3d position;
};
// Every joint's world pose at a frame, channels applied in their listed order.
std::vector<Pose> evaluate(const File &file, int frame);
// Index of the joint of that name, -1 when none.
int jointIndex(const File &file, const std::string &name);

} // namespace bvhcheck
