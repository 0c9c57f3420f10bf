#pragma once

#include "scene/SceneReplay.h"

#include <osg/ref_ptr>

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QWeakPointer>

#include <map>
#include <string>
#include <vector>

class ActorModel;
class ModelConnection;

// Replay of recorded takes. So far it holds what the mode switch of the view panel needs: the
// live actors' connections and the loaded takes' actors, and shows one kind or the other.
class AnimationReplay : public QObject, public SceneReplay
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AnimationReplay() override;

    void addConnection(const QSharedPointer<ModelConnection> &connection);
    void removeConnection(const QSharedPointer<ModelConnection> &connection);

    // Real-time display (live true): live frames are keyed again and the live actors with
    // their trajectories and markers are shown, the replayed ones hidden; replay display the
    // other way round, with live frames ignored.
    void setReplayMode(bool live) override;
    std::vector<const ActorModel *> replayedActors() const override;

    // Live actors' connections; weak, the device list owns them.
    QList<QWeakPointer<ModelConnection>> connections;
    // Loaded takes: recording path (UTF-8) to the take's actor.
    std::map<std::string, osg::ref_ptr<ActorModel>> replayModels;

signals:
    // The duration (seconds) of the take just loaded; -1 when the last one was unloaded.
    void currentAnimationTotalTime(double seconds);
};
