/*
 * Carries an animated colour from a channel into a material: linking makes the channel write to
 * m_diffuse, and each update visit copies that value out.
 */
#include "actor/ColorUpdateCallBack.h"

#include <osg/NodeVisitor>
#include <osgAnimation/Channel>

ColorUpdateCallBack::ColorUpdateCallBack(const std::string &name)
    : osgAnimation::AnimationUpdateCallback<osg::StateAttributeCallback>(name),
      m_diffuse(new osgAnimation::Vec4Target(osg::Vec4(0.1f, 0.1f, 0.1f, 1.0f)))
{
}

bool ColorUpdateCallBack::link(osgAnimation::Channel *channel)
{
    // Fails for a channel whose values are not of the target's Vec4 type.
    return channel->setTarget(m_diffuse.get());
}

void ColorUpdateCallBack::operator()(osg::StateAttribute *attribute, osg::NodeVisitor *nv)
{
    auto *material = dynamic_cast<osg::Material *>(attribute);
    if (nv && nv->getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR && material)
        material->setDiffuse(osg::Material::FRONT_AND_BACK, m_diffuse->getValue());
}
