#pragma once

#include "animation/AnimationWriter.h"
#include "animation/BoneSample.h"
#include "animation/ExportSampler.h"
#include "animation/ExportSkeleton.h"
#include "animation/bvhWriter.h"
#include "animation/fbxWriter.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ActorModel;
class Take;

// Exports a replayed take, whole or over a range, to a BVH or FBX file. The main window moves it
// to the export thread. exportAnimation prepares on the GUI thread: it copies the rest pose of
// the take's actor, takes hold of the take, opens the writer and hands it the pose at the begin,
// its first frame; the loop then samples the take on the export thread, one step at a time, and
// reports progress. The file takes its name only when complete: a failed or cancelled export
// leaves an earlier file of that name as it was.
class exportData : public QObject
{
    Q_OBJECT
public:
    explicit exportData(QObject *parent = nullptr);
    // Completes an export that was prepared but whose loop never ran (the export thread ended
    // first), so that closing the program finishes what it writes.
    ~exportData() override;

    // GUI thread: the export type, the dialog's type text up to its last space ("Biovision
    // BVH", "FBX binary", "FBX ascii"): FBX when it contains "FBX". `path` is the output path
    // without extension.
    void setTarget(const QString &type, const QString &path);
    // GUI thread: prepares the export of `take`, replayed by `model`, from begin to end seconds,
    // one sample every `step` seconds, and starts the loop on the export thread. False, with
    // exportFailed, when there is no take, an export is under way, the file cannot be started,
    // or a joint or the FBX template is missing; no file is then touched.
    bool exportAnimation(const ActorModel *model, std::shared_ptr<const Take> take, double begin, double end,
                         double step);
    // GUI thread: stops an export that is prepared or running, waits for its loop to return and
    // removes the partial file; nothing happens when no export is under way.
    void cancel();

    // Any thread: true from a successful exportAnimation of `take` until its export ends. The
    // export reads the take as it is: while this holds, the replay must not re-solve it
    // (unloading it is safe).
    bool isExporting(const Take *take);

    void setFbxTemplatePath(const std::string &path) { m_fbxWriter.setTemplatePath(path); }

signals:
    // Carries the export from the GUI thread to the loop; the third value is the step.
    void startExportData(double beginTime, const double &engTime, const double &frameRate);
    // Percent of the end time reached; 100 only once the file is in place.
    void onSendProgressBarValue(int value);
    // The export ended without writing its file; the reason in the user's words.
    void exportFailed(const QString &reason);

public slots:
    // The export loop (export thread): steps from beginTime to engTime by frameRate seconds.
    void onExportData(double beginTime, const double &engTime, const double &frameRate);

private:
    enum class State { Idle, Prepared, Running };

    // The writer of the chosen type, ready for it.
    AnimationWriter &writerFor(const std::string &type);
    [[nodiscard]] bool prepare(const ActorModel &model, std::shared_ptr<const Take> take,
                               AnimationWriter::Failure &failure);
    void discard();
    void report(const QString &summary, const std::string &detail);

    std::mutex m_mutex;
    std::condition_variable m_idle;
    State m_state = State::Idle;
    const Take *m_exported = nullptr;
    std::atomic<bool> m_stopRequested{false};

    // Chosen in the dialog (GUI thread).
    std::string m_targetType = "Biovision BVH";
    std::string m_targetPath;

    // One writer per format, kept from one export to the next: a long FBX export leaves its
    // key memory to the next one.
    bvhWriter m_bvhWriter;
    fbxWriter m_fbxWriter;

    // The export under way: fixed by exportAnimation, then used by the loop alone.
    AnimationWriter *m_writer = nullptr;
    double m_begin = 0.0;
    double m_end = 0.0;
    double m_step = 0.0;
    ExportSkeleton m_skeleton;
    ExportSampler m_sampler;
    std::vector<boneSample> m_samples;
};
