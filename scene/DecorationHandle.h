#pragma once

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/observer_ptr>

#include <string>

namespace osgAnimation {
class Skeleton;
}

// One of an actor's decorations in the 3D view (its centre-of-gravity marker or its foot
// track), held from frame to frame: found by name in its group the first time, and again only
// once it has left the group.
class DecorationHandle
{
public:
    // `suffix` follows the actor's key in the decoration's name (ActorDecorations).
    explicit DecorationHandle(const char *suffix) : m_suffix(suffix) {}

    // The actor's decoration among the children of `group`; null when it has none there.
    osg::MatrixTransform *in(osg::Group *group, const osgAnimation::Skeleton *skeleton);

    // The first direct child of `group` that is a transform named `name` (with a child of its
    // own when `needsChild`); null when there is none.
    static osg::MatrixTransform *find(osg::Group *group, const std::string &name, bool needsChild);

private:
    const char *m_suffix;
    osg::observer_ptr<osg::MatrixTransform> m_node;
};
