#pragma once

#include "animation/HFileBufferInputStream.h"
#include "animation/LoadedTake.h"
#include "scene/SceneReplay.h"

#include <osg/ref_ptr>

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QWeakPointer>

#include <functional>
#include <map>
#include <string>
#include <vector>

class ActorModel;
class ModelConnection;

// Replay of recorded takes: each loaded take becomes a replay actor, a copy of the template
// model with the animation "newAnimation" built from the take's solved frames, played by the
// replay clock. Keeps the loaded takes by recording path, one of them current (its name label
// blinks when it is selected), and switches the 3D view between the live actors and the takes.
//
// Every operation runs on the GUI thread, whatever thread the object was moved to; a take is
// read on a short-lived worker thread while the GUI thread waits.
class AnimationReplay : public QObject, public SceneReplay
{
    Q_OBJECT
public:
    explicit AnimationReplay(QObject *parent = nullptr);
    // Unloads every take.
    ~AnimationReplay() override;

    void addConnection(const QSharedPointer<ModelConnection> &connection);
    void removeConnection(const QSharedPointer<ModelConnection> &connection);

    // Real-time display (live true): live frames are keyed again and the live actors with
    // their trajectories and markers are shown, the replayed ones hidden; replay display the
    // other way round, with live frames ignored. Replay display is refused while a recording
    // runs, since the recorded actors would stand still.
    bool setReplayMode(bool live) override;
    std::vector<const ActorModel *> replayedActors() const override;

    // Reads the take and makes it a replay actor, the current one; false (the user told why)
    // when it cannot be read or a recording runs.
    bool loadAnimationFile(const QString &path);
    // The replay animation "newAnimation" of `actor` from its load's converted frames, which
    // move into the actor.
    void buildAnimation(ActorModel *actor, const QString &path);
    // Unloading refuses (false, the user told) a take that is being exported.
    bool removeReplayFile(const QString &path);
    bool clearReplayModels();
    void renameReplayFile(const QString &oldPath, const QString &newPath);
    // Makes the take's actor current and lets its name label blink.
    void selectReplayFile(const QString &path);
    void setCurrentByPath(const QString &path);
    ActorModel *currentActor() const { return current; }
    void showBone(bool show);
    void showSkin(bool show);

    // Whether the export is sampling an actor's take, asked from the GUI thread. Such a take is
    // neither unloaded nor re-solved (its keys rebuilt) until the export ends; the program hands
    // over the exporter's answer.
    using ExportCheck = std::function<bool(const ActorModel *actor)>;
    void setExportCheck(ExportCheck check) { exportCheck = std::move(check); }
    bool isExporting(const ActorModel *actor) const { return exportCheck && exportCheck(actor); }

    // Live actors' connections; weak, the device list owns them.
    QList<QWeakPointer<ModelConnection>> connections;
    // Loaded takes: recording path (UTF-8) to the take's actor.
    std::map<std::string, osg::ref_ptr<ActorModel>> replayModels;

    // What a load reads into before it hands the take to its actor. Kept from load to load and
    // refilled from the takes unloaded, so that later loads reuse memory instead of touching new
    // memory.
    LoadedTake stores;

signals:
    // The duration (seconds) of the take just loaded; -1 when the last one was unloaded.
    void currentAnimationTotalTime(double seconds);

public slots:
    // Loads a take; unless `IsAddList`, every other take is unloaded first. A take already
    // loaded is left as it is.
    void setSelectAnimation(bool IsAddList, QString filePath);
    // One step of the name label's blink.
    void onSetModelLightTimer();

private:
    static std::string key(const QString &path);
    // True, with the user told, while the actor's take is being exported.
    bool refuseWhileExporting(const ActorModel *actor) const;
    // Takes a take out of the clock and the scene.
    void unload(ActorModel *actor);
    // Gives the unloaded actor's take memory back to the load stores when they hold none.
    void recycle(ActorModel &actor);

    // Lives on the GUI thread, where the blink changes the scene, even when the object has
    // been moved to another thread; hence no parent.
    QTimer blinkTimer;
    ActorModel *current = nullptr;
    int blinkCount = 0;
    ExportCheck exportCheck;
};
