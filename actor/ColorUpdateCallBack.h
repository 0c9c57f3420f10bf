#pragma once

#include <osg/Material>
#include <osg/StateAttributeCallback>
#include <osgAnimation/AnimationUpdateCallback>
#include <osgAnimation/Target>

#include <string>

// Animated diffuse colour of a material (the foot reporter spheres): links to any channel whose
// target name equals the callback's name and copies the channel's value into the material at
// every update.
class ColorUpdateCallBack : public osgAnimation::AnimationUpdateCallback<osg::StateAttributeCallback>
{
public:
    explicit ColorUpdateCallBack(const std::string &name);

    bool link(osgAnimation::Channel *channel) override;
    using osgAnimation::AnimationUpdateCallback<osg::StateAttributeCallback>::link;
    void operator()(osg::StateAttribute *attribute, osg::NodeVisitor *nv) override;

    osgAnimation::Vec4Target *diffuse() const { return m_diffuse.get(); }

private:
    osg::ref_ptr<osgAnimation::Vec4Target> m_diffuse;
};
