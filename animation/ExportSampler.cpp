/*
 * Turns a take's frames into joint samples at arbitrary times. capture stores the take, the keys
 * and the rest pose of the hips; sampleAt then finds the frames around a time and blends their
 * poses, which poseOf computes and keeps. The cursor and the two kept poses belong to one take, so
 * they are reset whenever the take changes. hasFrames must be true before sampleAt is called,
 * because that reads the first and last frame unchecked.
 */
#include "animation/ExportSampler.h"

#include "animation/ExportSkeleton.h"
#include "animation/Take.h"

#include <algorithm>

namespace {

osg::Vec3f interpolate(const osg::Vec3f &a, const osg::Vec3f &b, float blend)
{
    return a * (1.0f - blend) + b * blend;
}

osg::Quat interpolate(const osg::Quat &a, const osg::Quat &b, float blend)
{
    osg::Quat q;
    q.slerp(blend, a, b);
    return q;
}

} // namespace

// Counts by repeated addition, so rounding is included: 0 to 1 in steps of 0.1 gives 11, since ten
// additions reach only 0.9999999999999999. The step must be above zero when end lies after begin,
// or the loop would not end.
int ExportSampler::sampleCount(double begin, double end, double step)
{
    int count = 0;
    double t = begin;
    do {
        t += step;
        ++count;
    } while (t < end);
    return count;
}

void ExportSampler::capture(std::shared_ptr<const Take> take, const ReplayKeys &keys, const ExportSkeleton &skeleton,
                            double begin)
{
    // Kept poses are marked by frame number alone, so those of an earlier take have to go before
    // the new one is read.
    release();
    m_take = std::move(take);
    m_keys = keys;
    m_begin = begin;
    const ExportSkeleton::Joint *hips = skeleton.find("Hips");
    m_hipsRest = hips ? hips->position : osg::Vec3f();
    m_hipsRestRotation = hips ? hips->localRotation : osg::Quat();
}

void ExportSampler::release()
{
    m_take.reset();
    m_cursor = 0;
    m_poses = {};
}

bool ExportSampler::hasFrames() const
{
    return m_take && !m_take->convertedFrames().empty();
}

const ExportSampler::FramePose &ExportSampler::poseOf(std::size_t k)
{
    // Frames k and k + 1 never share a slot, so the two poses of an interpolation both stay.
    FramePose &pose = m_poses[k % m_poses.size()];
    // Between frames 7 and 8 the slots are 1 and 0; moving on to 8 and 9 reuses pose 8 and
    // overwrites only pose 7.
    if (pose.frame == k)
        return pose;
    const KeyFrameData &frame = m_take->convertedFrames()[k];
    for (std::size_t i = 0; i < pose.bones.size(); ++i)
        pose.bones[i] = m_keys.boneKey(i, frame);
    pose.root = m_keys.rootKey(frame);
    pose.frame = k;
    return pose;
}

void ExportSampler::sampleAt(double t, std::vector<boneSample> &samples)
{
    const auto &names = ExportSkeleton::jointNames();
    if (samples.size() != names.size()) {
        samples.resize(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            samples[i].name = names[i];
    }
    const double time = t - m_begin;
    const KeyFrameList &frames = m_take->convertedFrames();
    // The pose at t: a frame's own before the first and after the last frame, else between the
    // two frames around t.
    const FramePose *from = nullptr;
    const FramePose *to = nullptr;
    float blend = 0.0f;
    if (t >= frames.back().time) {
        from = &poseOf(frames.size() - 1);
    } else if (t <= frames.front().time) {
        from = &poseOf(0);
    } else {
        // The cursor only moves forward, unless asked for the past.
        if (m_cursor + 1 >= frames.size() || frames[m_cursor].time > t) {
            // The first frame later than t cannot be the first of the list here, so stepping back
            // by one is valid.
            const auto after =
                std::upper_bound(frames.begin(), frames.end(), t,
                                 [](double time, const KeyFrameData &frame) { return time < frame.time; });
            m_cursor = std::size_t(after - frames.begin()) - 1;
        }
        // Stays within the list because the last frame is later than t in this branch.
        while (frames[m_cursor + 1].time <= t)
            ++m_cursor;
        // With frames at 1.00 and 1.04 s, t = 1.01 gives 0.25. The divisor is above zero, as the
        // next frame is later than t.
        blend = float((t - frames[m_cursor].time) / (frames[m_cursor + 1].time - frames[m_cursor].time));
        from = &poseOf(m_cursor);
        to = &poseOf(m_cursor + 1);
    }
    const osg::Vec3f hips = to ? interpolate(from->root, to->root, blend) : from->root;
    samples[0].time = time;
    samples[0].rotation = osg::Quat();
    // The root value is an offset in the hips' rest frame, so it is turned by the rest rotation
    // before the rest position is added.
    samples[0].position = m_hipsRest + m_hipsRestRotation * hips;
    for (std::size_t i = 0; i < ReplayKeys::boneCount; ++i) {
        boneSample &sample = samples[i + 1];
        sample.time = time;
        sample.rotation = to ? interpolate(from->bones[i], to->bones[i], blend) : from->bones[i];
        sample.position = osg::Vec3f();
    }
}
