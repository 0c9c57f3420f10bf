#pragma once

#include <QObject>
#include <QString>

#include <osg/Node>
#include <osg/ref_ptr>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class ActorItem;
class LiveActor;
class dvusb;
struct SensorFrame;

// A live actor for every suit the USB library reports, as the device list makes them but
// without a window: created from the template model and the connection file when the suit
// appears, its frames handled directly on the router's read thread, posed on updateAll.
// The suit's frames are hooked on the read thread itself, the moment the suit appears, and
// reach an actor through a table under a mutex, so the hand-over between the threads is plain
// to the race checker (Qt's own connection lock is not). Frames before the actor exists are
// dropped. Destroy the dvusb object first, so that no read thread still reaches an actor.
class LiveActorSet : public QObject
{
    Q_OBJECT
public:
    LiveActorSet(dvusb &usb, const osg::Node &templateModel, const QString &connectionFile);
    ~LiveActorSet() override;

    // One update traversal of every actor as frame `frameNumber` (GUI thread).
    void updateAll(unsigned frameNumber);
    size_t size() const { return actors.size(); }

signals:
    void actorAdded(uint32_t suitNumber);

private:
    void hookSuit(uint32_t suitNumber); // read thread
    void onFrame(const SensorFrame &frame); // read thread
    void addSuit(uint32_t suitNumber);

    dvusb &usb;
    osg::ref_ptr<const osg::Node> templateModel;
    QString connectionFile;
    std::map<uint32_t, std::unique_ptr<LiveActor>> actors;
    std::mutex itemsMutex;
    std::map<uint32_t, ActorItem *> items; // by suit number, for the read threads
};
