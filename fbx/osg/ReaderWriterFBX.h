#pragma once

#include <osgDB/ReaderWriter>

namespace fbx {

// OpenSceneGraph reader for ".fbx" files, written on our own FBX layer. It returns an
// osg::MatrixTransform root holding one osgAnimation::Skeleton whose bones are
// osgAnimation::Bone nodes named as the file's limb nodes, each with an UpdateBone and a
// stacked transform, and the skinned meshes as RigGeometry under the skeleton.
//
// Option "ZUp": the root matrix turns the file's axes into Z up and then adds a half turn
// about X, which the program's own half turn cancels; without it the root matrix only turns
// the file's axes into Z up. Units become metres either way. "UseFbxRoot" is accepted: the
// root is always the file's root as a MatrixTransform.
class ReaderWriterFBX : public osgDB::ReaderWriter
{
public:
    ReaderWriterFBX();
    const char *className() const override { return "FBX reader"; }
    ReadResult readNode(const std::string &file, const Options *options) const override;
    ReadResult readNode(std::istream &stream, const Options *options) const override;
};

// Adds one ReaderWriterFBX to osgDB's registry, so that osgDB::readNodeFile reads ".fbx"
// files; call once before the first read. Later calls do nothing.
void registerFbxReader();

} // namespace fbx
