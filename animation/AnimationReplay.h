#pragma once

#include "scene/SceneReplay.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QWeakPointer>

#include <osg/ref_ptr>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ActorModel;
class AnimationRecordManage;
class FrameAmendDock;
class ModelConnection;
class ReplayedTake;
class SceneAnimationManager;
class Take;
class ViewerWidget;

// Replay of recorded takes: each loaded take gets a replay actor, a copy of the template model
// whose animation "newAnimation" is keyed from the take, played by the replay clock. Keeps the
// loaded takes by recording path, one of them current (its name label blinks when it is
// selected), and switches the 3D view between the live actors and the takes.
//
// Every operation runs on the GUI thread, whatever thread the object was moved to; a take is
// read on a short-lived worker thread while the GUI thread waits.
class AnimationReplay : public QObject, public SceneReplay
{
    Q_OBJECT
public:
    // Loaded takes by recording path (UTF-8).
    using TakeMap = std::map<std::string, std::shared_ptr<ReplayedTake>>;

    // The replay actors go into `viewer`'s scene and onto its clock; `recorder` is asked whether
    // a recording runs. Without a viewer no take is shown, without a recorder none is recorded.
    explicit AnimationReplay(ViewerWidget *viewer = nullptr, const AnimationRecordManage *recorder = nullptr,
                             QObject *parent = nullptr);
    // Unloads every take.
    ~AnimationReplay() override;

    void addConnection(const QSharedPointer<ModelConnection> &connection);
    void removeConnection(const QSharedPointer<ModelConnection> &connection);
    // Live actors' connections; weak, the device list owns them.
    const QList<QWeakPointer<ModelConnection>> &connections() const { return m_connections; }

    // Real-time display (live true): live frames are keyed again and the live actors with
    // their trajectories and markers are shown, the replayed ones hidden; replay display the
    // other way round, with live frames ignored. Replay display is refused while a recording
    // runs, since the recorded actors would stand still.
    bool setReplayMode(bool live) override;
    std::vector<const ActorModel *> replayedActors() const override;

    // Reads the take and gives it a replay actor, the current one; false (the user told why)
    // when it cannot be read or a recording runs.
    bool loadAnimationFile(const QString &path);
    // Unloading refuses (false, the user told) a take that is being exported.
    bool removeReplayFile(const QString &path);
    bool clearReplayModels();
    void renameReplayFile(const QString &oldPath, const QString &newPath);
    // Makes the take current and lets its actor's name label blink.
    void selectReplayFile(const QString &path);
    void setCurrentByPath(const QString &path);
    ReplayedTake *currentTake() const { return m_current; }
    const TakeMap &loadedTakes() const { return m_takes; }
    void showBone(bool show);
    void showSkin(bool show);

    // Whether the export is sampling a take, asked from the GUI thread. Such a take is neither
    // unloaded nor re-solved until the export ends; the program hands over the exporter's answer.
    using ExportCheck = std::function<bool(const Take *take)>;
    void setExportCheck(ExportCheck check) { m_exportCheck = std::move(check); }
    bool isExporting(const Take *take) const { return m_exportCheck && m_exportCheck(take); }
    // The foot-contact editor follows the current take; made after the replay, it is handed over
    // once it exists.
    void setFootContactEditor(FrameAmendDock *editor) { m_footContactEditor = editor; }

signals:
    // The duration (seconds) of the take just loaded; -1 when the last one was unloaded.
    void currentAnimationTotalTime(double seconds);
    // A load of the take at `path` was refused (the user was told why); the loaded takes are
    // as they were.
    void takeRefused(const QString &path);
    // The view switched to the live actors (true) or to the takes (false).
    void displayModeChanged(bool live);

public slots:
    // Loads a take; unless `IsAddList`, every other take is unloaded once it has been read. A
    // take already loaded is left as it is; a take that cannot be read unloads nothing.
    void setSelectAnimation(bool IsAddList, QString filePath);
    // One step of the name label's blink.
    void onSetModelLightTimer();

private:
    static std::string key(const QString &path);
    bool recording() const;
    SceneAnimationManager *replayClock() const;
    // Shows the actor with its centre-of-gravity marker and foot tracks, or hides them.
    void showActor(ActorModel &actor, bool show) const;
    // The paths of the toes over the take, for the 3D view's foot tracks.
    void showToeTracks(const ReplayedTake &replayed) const;
    void tellFootContactEditor(const std::shared_ptr<ReplayedTake> &take, const QString &path) const;
    // The take read from `path`; null, with the user told why, when it cannot be read or a
    // recording runs.
    std::shared_ptr<Take> readTake(const QString &path);
    // Gives the take read from `path` a replay actor, the current one, and shows it.
    void install(std::shared_ptr<Take> take, const QString &path);
    // The take replayed by `actor`, whose animation "newAnimation" is keyed from it: loaded under
    // `path` and current, its toes' tracks shown and its duration told to the time line.
    void buildAnimation(const osg::ref_ptr<ActorModel> &actor, std::shared_ptr<Take> take, const QString &path);
    // True, with the user told, while the take is being exported.
    bool refuseWhileExporting(const ReplayedTake &replayed) const;
    // Takes a take's actor out of the clock and the scene.
    void unload(ReplayedTake &replayed);
    // Keeps an unloaded take for the next load to read into, when nothing else holds it.
    void recycle(std::shared_ptr<Take> take);

    ViewerWidget *m_viewer;
    const AnimationRecordManage *m_recorder;
    FrameAmendDock *m_footContactEditor = nullptr;
    QList<QWeakPointer<ModelConnection>> m_connections;
    TakeMap m_takes;
    // What the next load reads into: a take unloaded or refused earlier, whose memory the load
    // reuses instead of touching new memory.
    std::shared_ptr<Take> m_spareTake;
    // Lives on the GUI thread, where the blink changes the scene, even when the object has
    // been moved to another thread; hence no parent.
    QTimer m_blinkTimer;
    ReplayedTake *m_current = nullptr;
    int m_blinkCount = 0;
    ExportCheck m_exportCheck;
};
