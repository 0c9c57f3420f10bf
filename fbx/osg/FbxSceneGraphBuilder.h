#pragma once

#include "fbx/FbxScene.h"

#include <osg/Material>
#include <osg/Matrixd>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>
#include <osgAnimation/Skeleton>

namespace fbx {

// Turns an FBX document into the scene graph that ReaderWriterFBX returns.
class FbxSceneGraphBuilder
{
public:
    explicit FbxSceneGraphBuilder(FbxDocument document);
    // Null with a reason in `error` when the file holds nothing to show.
    osg::ref_ptr<osg::MatrixTransform> build(bool zUp, std::string &error);

    // The matrix that turns the file's axes into Z up (front -Y) and its units into metres.
    osg::Matrixd axisConversion() const;
    // A model's local matrix from its translation, rotations and scaling.
    osg::Matrixd localMatrix(FbxScene::ObjectId model) const;

private:
    using ObjectId = FbxScene::ObjectId;

    void addBones(osg::Group &parent, ObjectId model, const osg::Matrixd &parentInSkeleton);
    osg::ref_ptr<osg::Node> buildMesh(ObjectId model, bool &skinned) const;
    // The model's first material: its diffuse and ambient colours; null without one.
    osg::ref_ptr<osg::Material> buildMaterial(ObjectId model) const;
    osg::Matrixd globalMatrix(ObjectId model) const;
    bool isLimb(ObjectId model) const;
    double globalSetting(const std::string &name, double fallback) const;

    FbxScene m_scene;
    osg::ref_ptr<osgAnimation::Skeleton> m_skeleton;
    int m_boneCount = 0;
};

} // namespace fbx
