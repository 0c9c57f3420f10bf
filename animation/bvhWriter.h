#pragma once

#include "animation/AnimationWriter.h"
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
class bvhWriter : public AnimationWriter
{
public:
    bvhWriter();
    ~bvhWriter() override;
    bvhWriter(const bvhWriter &) = delete;
    bvhWriter &operator=(const bvhWriter &) = delete;

    // Starts the file `path` + ".bvh", written beside it until finish.
    [[nodiscard]] bool open(const std::string &path, Failure &failure) override;
    // HIERARCHY with the skeleton's rest offsets, the MOTION header and the first MOTION line;
    // fails naming a joint or end bone the skeleton lacks.
    [[nodiscard]] bool describe(const ExportSkeleton &skeleton, const std::vector<boneSample> &begin, int frameCount,
                                double step, Failure &failure) override;
    // One MOTION line.
    void writeFrame(const std::vector<boneSample> &samples) override;
    [[nodiscard]] bool finish(Failure &failure) override;
    void discard() override;
    const std::string &path() const override { return m_path; }

    // Axis order of the rotation channels, 0 "XYZ" to 5 "ZYX"; other values change nothing.
    void setRotationOrder(int order);

private:
    // One MOTION line's numbers: the Hips position, then three angles per joint.
    struct Frame
    {
        std::array<float, 75> numbers;
        std::size_t count = 0;
    };

    // HIERARCHY and the MOTION header for frameCount lines of step seconds each.
    [[nodiscard]] bool writeHeader(const ExportSkeleton &skeleton, int frameCount, double step, std::string &error);
    // On the writer thread: the MOTION lines of the frames, written.
    void writeLines(const std::vector<Frame> &frames);
    void fail(const std::string &reason);
    void flushPending();

    std::string m_path;
    std::unique_ptr<ReplacingFile> m_file;
    // From open to finish: turns frames into text and writes it while the export samples on.
    // Between the two only it touches the file, the pending lines and the failure.
    std::unique_ptr<WriterBatches<Frame>> m_batches;
    // Frame lines not yet written, with room for one more line past the flush size.
    std::unique_ptr<char[]> m_pending;
    std::size_t m_pendingSize = 0;
    std::string m_failure;
    std::string m_invalidJoint;
    int m_rotationOrder = 4;
    std::string m_channelText;
    // Rest rotation in skeleton space of each exported joint, in sample order.
    std::array<osg::Quat, 24> m_restRotations{};
    std::array<osg::Quat, 24> m_restInverses{};
};
