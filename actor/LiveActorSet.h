#pragma once

#include "actor/ActorPublishers.h"
#include "actor/SuitFrameFeed.h"

#include <QObject>
#include <QString>

#include <osg/Node>
#include <osg/ref_ptr>

#include <cstdint>
#include <map>
#include <memory>

class LiveActor;
class dvusb;

// A live actor for every suit the USB library reports, as the device list makes them but
// without a window: created from the template model and the connection file when the suit
// appears and, with no calibration page to calibrate it, keyed at once as a finished
// calibration leaves an actor; its frames handled directly on the router's read thread
// (SuitFrameFeed), posed on updateAll, publishing to `publishers`. Frames before the actor
// exists are dropped. Destroy the dvusb object first, so that no read thread still reaches an
// actor.
class LiveActorSet : public QObject
{
    Q_OBJECT
public:
    LiveActorSet(dvusb &usb, const osg::Node &templateModel, const QString &connectionFile,
                 const ActorPublishers &publishers);
    ~LiveActorSet() override;

    // One update traversal of every actor as frame `frameNumber` (GUI thread).
    void updateAll(unsigned frameNumber);
    size_t size() const { return m_actors.size(); }
    // The actor of suit `suitNumber`, null before the suit has appeared.
    const LiveActor *actorOf(uint32_t suitNumber) const;

signals:
    void actorAdded(uint32_t suitNumber);

private:
    void addSuit(uint32_t suitNumber);

    SuitFrameFeed m_frames;
    osg::ref_ptr<const osg::Node> m_templateModel;
    QString m_connectionFile;
    ActorPublishers m_publishers;
    std::map<uint32_t, std::unique_ptr<LiveActor>> m_actors;
};
