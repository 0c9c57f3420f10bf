#pragma once

#include "actor/ActorRecorder.h"
#include "actor/FrameRingBuffer.h"

#include <QList>
#include <QObject>
#include <QWeakPointer>

#include <mutex>

#include <map>
#include <memory>

class ActorModel;
class ModelConnection;

// The recorder: one FrameRingBuffer per recorded actor, filled by the actors' update callbacks
// and drained on the record thread. The actor table and the connection list each have their
// own mutex.
class AnimationRecordManage : public QObject, public ActorRecorder
{
    Q_OBJECT
public:
    explicit AnimationRecordManage(QObject *parent = nullptr);
    ~AnimationRecordManage() override;

    // The ring of `actor`, or null when it is not being recorded. Only waits for the table lock.
    [[nodiscard]] FrameRingBuffer *getActorBuffer(ActorModel *actor) override;

    // Creates (or replaces) the ring of `actor` when a recording starts.
    FrameRingBuffer *createActorBuffer(ActorModel *actor);
    // Frees every ring when a recording has been finished.
    void destroyActorBuffers();

    // The live actors' connections, in registration order; the device list owns them.
    void addConnection(const QWeakPointer<ModelConnection> &connection);
    // Removes the first entry holding the same connection.
    void removeConnection(const QWeakPointer<ModelConnection> &connection);
    QList<QWeakPointer<ModelConnection>> connections() const;

private:
    mutable std::mutex connectionsMutex_;
    QList<QWeakPointer<ModelConnection>> connections_;
    std::mutex ringsMutex_;
    std::map<ActorModel *, std::unique_ptr<FrameRingBuffer>> rings_;
};
