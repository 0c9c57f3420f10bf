#pragma once

#include <QSharedPointer>
#include <QString>

#include <osg/FrameStamp>
#include <osg/Node>
#include <osg/ref_ptr>

#include <cstdint>
#include <memory>

class ActorItem;
class ActorModel;
class ModelConnection;

// One live actor without a window: the template model's copy, the suit's connection read from
// a connection file, the device-list item that receives the suit's frames, and update
// traversals run on request. The forwarding tool, the end-to-end checks and the benchmarks
// drive actors through it.
class LiveActor
{
public:
    // Null, with `error` set, when the connection file cannot be read.
    [[nodiscard]] static std::unique_ptr<LiveActor> create(const osg::Node &templateModel, uint32_t suitNumber,
                                                           const QString &connectionFile, QString *error);
    ~LiveActor();

    // What a finished calibration does: bone geometry measured, "MCQuaternion" elements on the
    // driven bones, the animation restarted and frames keyed as bone rotations.
    void start();
    // One update traversal of the actor's model as frame `frameNumber`.
    void update(unsigned frameNumber);

    ActorItem &item() const { return *actorItem; }
    ActorModel &actor() const { return *actorModel; }
    ModelConnection &connection() const { return *modelConnection; }

private:
    LiveActor() = default;

    QSharedPointer<ModelConnection> modelConnection;
    osg::ref_ptr<ActorModel> actorModel;
    std::unique_ptr<ActorItem> actorItem;
    osg::ref_ptr<osg::FrameStamp> frameStamp;
};
