#pragma once

#include <QSharedPointer>
#include <QString>

#include <osg/FrameStamp>
#include <osg/Node>
#include <osg/NodeVisitor>
#include <osg/ref_ptr>

#include <cstdint>
#include <memory>

class ActorItem;
class ActorPublishers;
class ActorModel;
class ModelConnection;
class SkeletonPoser;

// One live actor: its copy of the template model, the suit's connection read from a connection
// file, and the device-list item that receives the suit's frames. The device list makes the
// program's live actors through it; the forwarding tool, the end-to-end checks and the
// benchmarks too, running update traversals on request since they have no view.
class LiveActor
{
public:
    // An actor on a deep copy of the template, named "Actor<suit number>(Live)", publishing its
    // updates to `publishers`. Null, with `error` set, when the connection file cannot be read.
    [[nodiscard]] static std::unique_ptr<LiveActor> create(const osg::Node &templateModel, uint32_t suitNumber,
                                                           const QString &connectionFile,
                                                           const ActorPublishers &publishers, QString *error);
    // An actor on `model`, a copy of the template the caller made (the 3D view's, already in
    // its scene). Null, with `error` set, when the connection file cannot be read.
    [[nodiscard]] static std::unique_ptr<LiveActor> adopt(osg::Node *model, uint32_t suitNumber, const QString &name,
                                                          const QString &connectionFile,
                                                          const ActorPublishers &publishers, QString *error);
    ~LiveActor();

    // What a finished calibration does: bone geometry measured, "MCQuaternion" elements on the
    // driven bones, the animation restarted and frames keyed as bone rotations.
    void start();
    // One update traversal of the actor's model as frame `frameNumber`; its skin is not
    // deformed, since no view shows an actor updated this way.
    void update(unsigned frameNumber);

    ActorItem &item() const { return *m_item; }
    QSharedPointer<ActorItem> sharedItem() const { return m_item; }
    QSharedPointer<ModelConnection> sharedConnection() const { return m_connection; }
    ActorModel &actor() const { return *m_actor; }
    ModelConnection &connection() const { return *m_connection; }

private:
    LiveActor() = default;

    QSharedPointer<ModelConnection> m_connection;
    osg::ref_ptr<ActorModel> m_actor;
    QSharedPointer<ActorItem> m_item;
    osg::ref_ptr<osg::FrameStamp> m_frameStamp;
    std::unique_ptr<SkeletonPoser> m_poser; // posing the skeleton in the update visitor
    osg::ref_ptr<osg::NodeVisitor> m_updateVisitor;
};
