#pragma once

#include "actor/ActorScene.h"

class ViewerWidget;

// What the actors' per-frame update reaches of the 3D view: its track and centre-of-gravity
// groups, the trajectory switch and the followed main camera.
class ViewerActorScene : public ActorScene
{
public:
    explicit ViewerActorScene(ViewerWidget *viewer) : m_viewer(viewer) {}

    osg::Group *gravityGroup() override;
    osg::Group *trackGroup() override;
    bool trajectoryOn() const override;
    void followActor(const osg::Vec3f &displacement) override;

private:
    ViewerWidget *m_viewer;
};
