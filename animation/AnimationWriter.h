#pragma once

#include "animation/BoneSample.h"

#include <QString>

#include <string>
#include <vector>

class ExportSkeleton;

// One file format of the export. The driver opens a writer and describes the skeleton on the GUI
// thread, then hands it one frame per step and finishes or discards it on the export thread;
// after a failed step it discards. A file replaces an earlier one of its name only when finish
// succeeds, and the writer serves the next export after finish or discard.
class AnimationWriter
{
public:
    // Why a step failed: in the user's words, and in detail for the log.
    struct Failure
    {
        QString reason;
        std::string detail;
    };

    virtual ~AnimationWriter() = default;

    // Starts the file `path` plus the format's extension; an export still open is discarded first.
    [[nodiscard]] virtual bool open(const std::string &path, Failure &failure) = 0;
    // The skeleton's rest pose, and the samples at the export's begin as the file's first frame,
    // for a file of frameCount frames `step` seconds apart.
    [[nodiscard]] virtual bool describe(const ExportSkeleton &skeleton, const std::vector<boneSample> &begin,
                                        int frameCount, double step, Failure &failure) = 0;
    // The samples of one instant, in ExportSkeleton::jointNames() order.
    virtual void writeFrame(const std::vector<boneSample> &samples) = 0;
    // Writes what is left and puts the file in place; on failure nothing of it stays.
    [[nodiscard]] virtual bool finish(Failure &failure) = 0;
    // Abandons the export: nothing it wrote stays.
    virtual void discard() = 0;
    // The file being written, with its extension.
    virtual const std::string &path() const = 0;

protected:
    // The failures every format shares.
    static Failure cannotCreate(std::string detail);
    // `invalidJoint`: the joint whose value was not a number, when that was the cause.
    static Failure notFinished(const std::string &invalidJoint, std::string detail);
};
