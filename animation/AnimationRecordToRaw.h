#pragma once

#include "actor/KeyFrameData.h"
#include "actor/solver/BoneRecords.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ActorModel;
class RawTakeFile;

// The open takes of a recording, one ".RAW" file per actor in "./ExportAnimation/". The
// recorder creates them on the GUI thread and writes them on the record thread; the two maps
// are guarded by one mutex. A write that fails stops that take only: the frames already on
// disk stay readable, and the failure is reported by recordWarning.
class AnimationRecordToRaw : public QObject
{
    Q_OBJECT
public:
    explicit AnimationRecordToRaw(QObject *parent = nullptr);
    // Finishes the takes still open: they are kept, never deleted.
    ~AnimationRecordToRaw() override;

    // Opens a new take for `actor` under a name no file has yet ("yyyyMMdd_hhmmss_" + name, then
    // "_2", "_3", ... when a take of the actor was made in the same second) and writes its
    // header. False, reported, when it cannot be created.
    bool createRawFile(ActorModel *actor);
    // Record thread: the solver state block, the forced-contact record at offset 0, one frame.
    void onWriteConvertBasicDataToFile(ActorModel *actor, const std::vector<float> &values,
                                       const std::vector<bool> &flags);
    void onWriteFrameAmendDataToFile(ActorModel *actor, const ifDerivation &bytes);
    void onWriteBoneDataToFile(ActorModel *actor, const KeyFrameData &frame);
    // Writes what the takes gathered when a second has passed since the last time.
    void flushRawFiles();
    // Ends every take with the duration of the last frame written to any of them (0 for a take
    // that got none), closes it and announces it.
    void finishRawFiles();
    // The path of the actor's open take, empty when it has none.
    QString pathOf(ActorModel *actor) const;
    // Whether any take is still open: false once every take was finished or stopped by a failure.
    bool hasOpenTakes() const;

signals:
    // A finished take: its path and its duration in seconds.
    void sendAnimationName(QString name, double time);
    void recordWarning(QString message);

private:
    using Clock = std::chrono::steady_clock;
    struct Announcement
    {
        QString path;
        double duration;
        QString warning;
    };

    RawTakeFile *fileOf(ActorModel *actor) const;
    // Runs `write` on the actor's take, if it has one; a failed write stops the take.
    template <typename Write>
    void writeTake(ActorModel *actor, Write write);
    // After a failed write of the actor's take: keeps what is on disk and drops the take.
    Announcement stopTake(ActorModel *actor);
    void announce(const std::vector<Announcement> &done);

    mutable std::mutex mutex;
    std::map<ActorModel *, std::string> paths;
    std::map<std::string, std::unique_ptr<RawTakeFile>> files;
    double lastFrameTime = 0.0; // of the last frame written to any take; never reset
    Clock::time_point lastFlush = Clock::now();
};
