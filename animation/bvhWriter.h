#pragma once

#include "animation/BoneSample.h"
#include "animation/WriterBatches.h"
#include "platform/ReplacingFile.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class ExportSkeleton;

// Writes one exported take as a Biovision BVH text file: the 24-joint hierarchy at rest with
// five End Sites, then one MOTION line per sample. The file's Y axis is the model's Z axis and
// its unit the centimetre. Numbers are written the same whatever the user's locale, and the
// file only replaces an earlier one of its name once finish succeeds. From open to finish the
// MOTION lines are formatted and written on a thread of the writer's own, while the export samples.
class bvhWriter
{
public:
    bvhWriter();
    ~bvhWriter();
    bvhWriter(const bvhWriter &) = delete;
    bvhWriter &operator=(const bvhWriter &) = delete;

    // Starts the file `path` + ".bvh" (written beside it until finish); false with the reason
    // when the folder takes no file. An export still open is discarded first.
    [[nodiscard]] bool open(const std::string &path, std::string &error);
    // HIERARCHY with the skeleton's rest offsets, then the MOTION header for frameCount lines of
    // step seconds each; false naming a joint or end bone the skeleton lacks.
    [[nodiscard]] bool writeHeader(const ExportSkeleton &skeleton, int frameCount, double step, std::string &error);
    // One MOTION line from the samples of one instant, in ExportSkeleton::jointNames() order.
    void writeFrame(const std::vector<boneSample> &samples);
    // Closes the file and puts it in place; false with the reason when anything failed since
    // open (the file is then removed and an earlier file of the name kept).
    [[nodiscard]] bool finish(std::string &error);
    // Abandons the export: what was written is removed, an earlier file of the name kept.
    void discard();

    // Axis order of the rotation channels, 0 "XYZ" to 5 "ZYX"; other values change nothing.
    void setRotationOrder(int order);
    // The file being written, with its extension.
    const std::string &path() const { return path_; }
    // The joint whose rotation was not a number, when that failed the export since open.
    const std::string &invalidJoint() const { return invalidJoint_; }

private:
    // One MOTION line's numbers: the Hips position, then three angles per joint.
    struct Frame
    {
        std::array<float, 75> numbers;
        std::size_t count = 0;
    };

    // On the writer thread: the MOTION lines of the frames, written.
    void writeLines(const std::vector<Frame> &frames);
    void fail(const std::string &reason);
    void flushPending();

    std::string path_;
    std::unique_ptr<ReplacingFile> file_;
    // From open to finish: turns frames into text and writes it while the export samples on.
    // Between the two only it touches the file, the pending lines and the failure.
    std::unique_ptr<WriterBatches<Frame>> batches_;
    // Frame lines not yet written, with room for one more line past the flush size.
    std::unique_ptr<char[]> pending_;
    std::size_t pendingSize_ = 0;
    std::string failure_;
    std::string invalidJoint_;
    int rotationOrder_ = 4;
    std::string channelText_;
    // Rest rotation in skeleton space of each exported joint, in sample order.
    std::array<osg::Quat, 24> restRotations_{};
    std::array<osg::Quat, 24> restInverses_{};
};
