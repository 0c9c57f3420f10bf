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
    return osg::Vec3d(v.x() * 100, v.z() * 100, -v.y() * 100);
}

} // namespace

bvhWriter::bvhWriter() : pending_(new char[flushSize + maxFrameChars])
{
    setRotationOrder(rotationOrder_);
}

bvhWriter::~bvhWriter()
{
    discard();
}

void bvhWriter::setRotationOrder(int order)
{
    if (order < 0 || order > 5)
        return;
    rotationOrder_ = order;
    channelText_ = channelTexts[order];
}

bool bvhWriter::open(const std::string &path, std::string &error)
{
    discard();
    invalidJoint_.clear();
    path_ = path + ".bvh";
    file_ = std::make_unique<ReplacingFile>(path_);
    if (!file_->error().empty()) {
        error = file_->error();
        file_.reset();
        return false;
    }
    batches_ = std::make_unique<WriterBatches<Frame>>([this](const std::vector<Frame> &frames) { writeLines(frames); });
    return true;
}

bool bvhWriter::writeHeader(const ExportSkeleton &skeleton, int frameCount, double step, std::string &error)
{
    const auto &joints = ExportSkeleton::jointNames();
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const ExportSkeleton::Joint *joint = skeleton.find(joints[i]);
        restRotations_[i] = joint ? joint->skeletonRotation : osg::Quat();
        restInverses_[i] = restRotations_[i].inverse();
    }
    std::string header = "HIERARCHY\n";
    for (const BvhRecord &record : hierarchy) {
        const ExportSkeleton::Joint *joint = skeleton.find(record.name);
        if (!joint) {
            error = std::string("the actor has no bone ") + record.name;
            fail(error);
            return false;
        }
        const ExportSkeleton::Joint *parent = record.parent ? skeleton.find(record.parent) : nullptr;
        const osg::Vec3d offset = toFile(osg::Vec3d(joint->position) - (parent ? osg::Vec3d(parent->position)
                                                                                : osg::Vec3d()));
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
            header += channelText_;
            header += '\n';
        }
    }
    header += "MOTION\nFrames: " + std::to_string(frameCount) + "\nFrame Time: ";
    appendNumber(header, step);
    if (file_ && !file_->write(header.data(), header.size()))
        fail(file_->error());
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    return true;
}

void bvhWriter::writeFrame(const std::vector<boneSample> &samples)
{
    if (!batches_)
        return;
    Frame frame;
    const std::size_t joints = std::min(samples.size(), restRotations_.size());
    for (std::size_t i = 0; i < joints; ++i) {
        if (i == 0) {
            const osg::Vec3d p = toFile(osg::Vec3d(samples[0].position));
            for (double v : {p.x(), p.y(), p.z()})
                frame.numbers[frame.count++] = float(v);
        }
        // The rotation that turns the joint's rest frame into its pose, seen from skeleton
        // space: rest ⊗ sample ⊗ rest⁻¹ (osg's products apply left to right).
        const osg::Quat q = (restInverses_[i] * samples[i].rotation) * restRotations_[i];
        for (float angle : quatToEulerDegrees(osg::Quat(q.x(), q.z(), -q.y(), q.w()), rotationOrder_))
            frame.numbers[frame.count++] = angle;
    }
    batches_->add(frame);
}

void bvhWriter::writeLines(const std::vector<Frame> &frames)
{
    for (const Frame &frame : frames) {
        if (!failure_.empty())
            return;
        // The line is written in place after what is pending; the buffer has room for one more.
        char *out = pending_.get() + pendingSize_;
        *out++ = '\n';
        for (std::size_t k = 0; k < frame.count; ++k) {
            // The three numbers of the Hips position come first, then three angles per joint.
            if (k >= 3 && !std::isfinite(frame.numbers[k])) {
                invalidJoint_ = ExportSkeleton::jointNames()[(k - 3) / 3];
                fail("a rotation of " + invalidJoint_ + " is not a number");
                return;
            }
            out = writeBvhNumber(out, double(frame.numbers[k]));
            *out++ = ' ';
        }
        pendingSize_ = std::size_t(out - pending_.get());
        if (pendingSize_ >= flushSize)
            flushPending();
    }
}

void bvhWriter::flushPending()
{
    if (file_ && pendingSize_ > 0 && !file_->write(pending_.get(), pendingSize_))
        fail(file_->error());
    pendingSize_ = 0;
}

void bvhWriter::fail(const std::string &reason)
{
    if (failure_.empty())
        failure_ = reason;
}

bool bvhWriter::finish(std::string &error)
{
    if (batches_) {
        batches_->flush();
        batches_.reset(); // every line written, the thread ended
    }
    if (!file_ && failure_.empty())
        failure_ = "no file was open";
    flushPending();
    if (failure_.empty() && file_->commit()) {
        file_.reset();
        return true;
    }
    error = failure_.empty() ? file_->error() : failure_;
    discard();
    return false;
}

void bvhWriter::discard()
{
    batches_.reset(); // before the file: the lines handed over are still being written to it
    file_.reset();    // an uncommitted file removes what it wrote
    pendingSize_ = 0;
    failure_.clear();
}
