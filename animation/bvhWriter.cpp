/*
 * Turns poses into BVH text in two stages. The caller's thread writes the header straight to the
 * file, then converts each pose to file axes and Euler angles and adds it to a batch; the batch
 * thread formats the numbers into a pending buffer and writes that out in large blocks. The calls
 * go open, describe, writeFrame, then finish or discard. An error while lines are written is kept
 * in m_failure, stops further lines and comes out at finish, which ends the batch thread before it
 * touches the shared buffer, failure and file.
 */
#include "animation/bvhWriter.h"

#include "actor/QuatToEuler.h"
#include "animation/BvhNumber.h"
#include "animation/ExportSkeleton.h"

#include <algorithm>
#include <cmath>

namespace {

// The hierarchy as the file nests it: legs under Spine1, End Sites after the joint they end.
struct BvhRecord
{
    const char *name;
    const char *parent; // null for the root
    int depth;
    bool endSite;
    int closingCount; // "}" lines after an End Site: it and every level up to the next record
};

// A reader assigns MOTION numbers to channels in hierarchy order, so the joints here must stand in
// sample order, each parent before its children. closingCount is the End Site's depth minus the
// next record's depth, plus one: LeftHandMiddle1 at depth 11 before RightUpLeg at depth 3 gives 9,
// closing depths 11 down to 3 and leaving Spine1 open. The last record closes down to depth 0.
constexpr BvhRecord hierarchy[] = {
    {"Hips", nullptr, 0, false, 0},
    {"Spine", "Hips", 1, false, 0},
    {"Spine1", "Spine", 2, false, 0},
    {"Spine2", "Spine1", 3, false, 0},
    {"Spine3", "Spine2", 4, false, 0},
    {"Spine4", "Spine3", 5, false, 0},
    {"Neck", "Spine4", 6, false, 0},
    {"Head", "Neck", 7, false, 0},
    {"HeadNub", "Head", 8, true, 2},
    {"RightShoulder", "Neck", 7, false, 0},
    {"RightArm", "RightShoulder", 8, false, 0},
    {"RightForeArm", "RightArm", 9, false, 0},
    {"RightHand", "RightForeArm", 10, false, 0},
    {"RightHandMiddle1", "RightHand", 11, true, 5},
    {"LeftShoulder", "Neck", 7, false, 0},
    {"LeftArm", "LeftShoulder", 8, false, 0},
    {"LeftForeArm", "LeftArm", 9, false, 0},
    {"LeftHand", "LeftForeArm", 10, false, 0},
    {"LeftHandMiddle1", "LeftHand", 11, true, 9},
    {"RightUpLeg", "Spine1", 3, false, 0},
    {"RightLeg", "RightUpLeg", 4, false, 0},
    {"RightFoot", "RightLeg", 5, false, 0},
    {"RightToeBase", "RightFoot", 6, false, 0},
    {"RightToeBaseNub", "RightToeBase", 7, true, 5},
    {"LeftUpLeg", "Spine1", 3, false, 0},
    {"LeftLeg", "LeftUpLeg", 4, false, 0},
    {"LeftFoot", "LeftLeg", 5, false, 0},
    {"LeftToeBase", "LeftFoot", 6, false, 0},
    {"LeftToeBaseNub", "LeftToeBase", 7, true, 8},
};

// Indexed by the same order number that writeFrame passes to quatToEulerDegrees; the two must
// agree, or readers apply the angles to the wrong axes.
const char *const channelTexts[] = {"Xrotation Yrotation Zrotation", "Xrotation Zrotation Yrotation",
                                    "Yrotation Xrotation Zrotation", "Yrotation Zrotation Xrotation",
                                    "Zrotation Xrotation Yrotation", "Zrotation Yrotation Xrotation"};

// Frame lines are gathered and written once this much is pending.
constexpr std::size_t flushSize = 1 << 16;
// The longest frame line: its line end and 75 numbers, each followed by a space.
constexpr std::size_t maxFrameChars = 1 + 75 * (maxBvhNumberChars + 1);

void appendNumber(std::string &text, double value)
{
    char buffer[maxBvhNumberChars];
    text.append(buffer, writeBvhNumber(buffer, value));
}

void appendTabs(std::string &text, int count)
{
    text.append(std::size_t(count), '\t');
}

// Model axes and metres to the file's: Y up, centimetres.
osg::Vec3d toFile(const osg::Vec3d &v)
{
    // A model point (1, 2, 3) in metres becomes (100, 300, -200) in the file.
    return osg::Vec3d(v.x() * 100, v.z() * 100, -v.y() * 100);
}

} // namespace

bvhWriter::bvhWriter() : m_pending(new char[flushSize + maxFrameChars])
{
    setRotationOrder(m_rotationOrder);
}

bvhWriter::~bvhWriter()
{
    discard();
}

void bvhWriter::setRotationOrder(int order)
{
    if (order < 0 || order > 5)
        return;
    // To be set before describe: the header fixes the channel text once, while writeFrame reads
    // the order for each frame, so a later change would make the lines disagree with the header.
    m_rotationOrder = order;
    m_channelText = channelTexts[order];
}

bool bvhWriter::open(const std::string &path, Failure &failure)
{
    discard();
    // discard leaves this name alone, so one from an earlier export would otherwise be reported
    // with a later failure.
    m_invalidJoint.clear();
    m_path = path + ".bvh";
    m_file = std::make_unique<ReplacingFile>(m_path);
    if (!m_file->error().empty()) {
        failure = cannotCreate(m_file->error());
        m_file.reset();
        return false;
    }
    m_batches =
        std::make_unique<WriterBatches<Frame>>([this](const std::vector<Frame> &frames) { writeLines(frames); });
    return true;
}

bool bvhWriter::describe(const ExportSkeleton &skeleton, const std::vector<boneSample> &begin, int frameCount,
                         double step, Failure &failure)
{
    // The header bypasses the batches and the pending buffer, so it has to be written before the
    // first frame is added; until then the batch thread has nothing to do and the file is this
    // thread's.
    if (!writeHeader(skeleton, frameCount, step, failure.detail)) {
        failure.reason = QStringLiteral("无法写入骨骼结构（模型缺少骨骼，或文件无法写入）");
        return false;
    }
    writeFrame(begin);
    return true;
}

bool bvhWriter::writeHeader(const ExportSkeleton &skeleton, int frameCount, double step, std::string &error)
{
    const auto &joints = ExportSkeleton::jointNames();
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const ExportSkeleton::Joint *joint = skeleton.find(joints[i]);
        m_restRotations[i] = joint ? joint->skeletonRotation : osg::Quat();
        m_restInverses[i] = m_restRotations[i].inverse();
    }
    std::string header = "HIERARCHY\n";
    for (const BvhRecord &record : hierarchy) {
        const ExportSkeleton::Joint *joint = skeleton.find(record.name);
        if (!joint) {
            error = std::string("the actor has no bone ") + record.name;
            fail(error);
            return false;
        }
        // Parents precede their children in the table, so a missing one has already ended the
        // loop. Null means the root, whose offset is its whole position.
        const ExportSkeleton::Joint *parent = record.parent ? skeleton.find(record.parent) : nullptr;
        const osg::Vec3d offset =
            toFile(osg::Vec3d(joint->position) - (parent ? osg::Vec3d(parent->position) : osg::Vec3d()));
        if (!record.parent) {
            header += "ROOT ";
            header += record.name;
        } else {
            appendTabs(header, record.depth);
            header += record.endSite ? "End Site" : std::string("JOINT ") + record.name;
        }
        header += '\n';
        appendTabs(header, record.depth);
        header += "{\n";
        appendTabs(header, record.depth + 1);
        header += "OFFSET";
        for (double v : {offset.x(), offset.y(), offset.z()}) {
            header += ' ';
            appendNumber(header, double(float(v)));
        }
        header += '\n';
        if (record.endSite) {
            for (int level = 0; level < record.closingCount; ++level) {
                appendTabs(header, record.depth - level);
                header += "}\n";
            }
        } else {
            appendTabs(header, record.depth + 1);
            header += record.parent ? "CHANNELS 3 " : "CHANNELS 6 Xposition Yposition Zposition ";
            header += m_channelText;
            header += '\n';
        }
    }
    // No line end follows the frame time: each MOTION line starts with its own, so the first one
    // completes this line.
    header += "MOTION\nFrames: " + std::to_string(frameCount) + "\nFrame Time: ";
    appendNumber(header, step);
    if (m_file && !m_file->write(header.data(), header.size()))
        fail(m_file->error());
    if (!m_failure.empty()) {
        error = m_failure;
        return false;
    }
    return true;
}

void bvhWriter::writeFrame(const std::vector<boneSample> &samples)
{
    if (!m_batches)
        return;
    Frame frame;
    // Frame has room for 3 + 24 * 3 = 75 numbers; samples beyond the 24 joints are ignored rather
    // than written past the array.
    const std::size_t joints = std::min(samples.size(), m_restRotations.size());
    for (std::size_t i = 0; i < joints; ++i) {
        if (i == 0) {
            const osg::Vec3d p = toFile(osg::Vec3d(samples[0].position));
            for (double v : {p.x(), p.y(), p.z()})
                frame.numbers[frame.count++] = float(v);
        }
        // The rotation that turns the joint's rest frame into its pose, seen from skeleton
        // space: rest ⊗ sample ⊗ rest⁻¹ (osg's products apply left to right).
        const osg::Quat q = (m_restInverses[i] * samples[i].rotation) * m_restRotations[i];
        // The vector part gets the axis change of toFile without its scale: a turn about the
        // model's Z axis becomes one about the file's Y axis.
        for (float angle : quatToEulerDegrees(osg::Quat(q.x(), q.z(), -q.y(), q.w()), m_rotationOrder))
            frame.numbers[frame.count++] = angle;
    }
    m_batches->add(frame);
}

void bvhWriter::writeLines(const std::vector<Frame> &frames)
{
    for (const Frame &frame : frames) {
        if (!m_failure.empty())
            return;
        // The line is written in place after what is pending; the buffer has room for one more.
        char *out = m_pending.get() + m_pendingSize;
        *out++ = '\n';
        for (std::size_t k = 0; k < frame.count; ++k) {
            // The three numbers of the Hips position come first, then three angles per joint.
            if (k >= 3 && !std::isfinite(frame.numbers[k])) {
                // Number 25, for example, gives (25 - 3) / 3 = 7, the joint at index 7. Returning
                // before m_pendingSize is updated drops the half-written line.
                m_invalidJoint = ExportSkeleton::jointNames()[(k - 3) / 3];
                fail("a rotation of " + m_invalidJoint + " is not a number");
                return;
            }
            out = writeBvhNumber(out, double(frame.numbers[k]));
            *out++ = ' ';
        }
        m_pendingSize = std::size_t(out - m_pending.get());
        // Flushing here keeps the start of each line below flushSize, at most 65535, so the
        // longest line still fits in the allocated buffer.
        if (m_pendingSize >= flushSize)
            flushPending();
    }
}

void bvhWriter::flushPending()
{
    if (m_file && m_pendingSize > 0 && !m_file->write(m_pending.get(), m_pendingSize))
        fail(m_file->error());
    m_pendingSize = 0;
}

void bvhWriter::fail(const std::string &reason)
{
    // The first reason is kept, since later errors may only follow from it.
    if (m_failure.empty())
        m_failure = reason;
}

bool bvhWriter::finish(Failure &failure)
{
    if (m_batches) {
        // Resetting alone would drop the frames of a batch not yet full. Once the thread has
        // ended, the pending text and the failure can be used here without a lock.
        m_batches->flush();
        m_batches.reset(); // every line written, the thread ended
    }
    if (!m_file && m_failure.empty())
        m_failure = "no file was open";
    flushPending();
    if (m_failure.empty() && m_file->commit()) {
        m_file.reset();
        return true;
    }
    // The message is built before discard, which clears m_failure and lets go of the file.
    failure = notFinished(m_invalidJoint, m_failure.empty() ? m_file->error() : m_failure);
    discard();
    return false;
}

void bvhWriter::discard()
{
    m_batches.reset(); // before the file: the lines handed over are still being written to it
    m_file.reset();    // an uncommitted file removes what it wrote
    m_pendingSize = 0;
    m_failure.clear();
}
