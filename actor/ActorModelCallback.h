#pragma once

#include <QObject>

#include <osg/NodeCallback>
#include <osg/Quat>
#include <osg/Vec3d>

#include <cstdint>
#include <map>
#include <string>

class ActorModel;

// The per-frame update of one actor, nested under its animation manager. While disabled it
// only traverses.
class ActorModelCallback : public QObject, public osg::NodeCallback
{
    Q_OBJECT
public:
    ActorModelCallback(ActorModel *actor, std::map<std::string, osg::Quat> *targetQuats);

    void operator()(osg::Node *node, osg::NodeVisitor *nv) override;

    ActorModel *model;         // the actor owns the callback
    osg::Vec3d followOrigin;
    int recordFlag = 0;
    int disabled = 1;          // set at a calibration start, cleared by startNewAnimation
    std::map<std::string, osg::Quat> *boneQuatMap;
    uint32_t lastFrameNumber = 0;
};
