#include "animation/ExportSampler.h"

#include "actor/ActorModel.h"
#include "actor/FinderVisitors.h"
#include "actor/NameTables.h"
#include "animation/ExportSkeleton.h"

#include <osgAnimation/Channel>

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

void ExportSampler::capture(const ActorModel &model, const ExportSkeleton &skeleton, double begin)
{
    release();
    begin_ = begin;
    const ExportSkeleton::Joint *hips = skeleton.find("Hips");
    hipsRest_ = hips ? hips->position : osg::Vec3f();
    hipsRestRotation_ = hips ? hips->localRotation : osg::Quat();
    AnimationFinder finder;
    model.model()->accept(finder);
    auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager());
    if (!manager)
        return;
    for (const osg::ref_ptr<osgAnimation::Animation> &animation : manager->getAnimationList()) {
        for (const osg::ref_ptr<osgAnimation::Channel> &channel : animation->getChannels()) {
            const std::string &target = channel->getTargetName();
            if (target == "Hips") {
                if (auto *c = dynamic_cast<osgAnimation::Vec3LinearChannel *>(channel.get()))
                    hips_.keys = c->getOrCreateSampler()->getOrCreateKeyframeContainer();
            } else if (const auto index = names::modelBoneIndex(target)) {
                if (auto *c = dynamic_cast<osgAnimation::QuatSphericalLinearChannel *>(channel.get()))
                    bones_[std::size_t(*index)].keys = c->getOrCreateSampler()->getOrCreateKeyframeContainer();
            }
        }
    }
}

void ExportSampler::release()
{
    hips_ = {};
    bones_ = {};
}

bool ExportSampler::hasKeys() const
{
    return hips_.hasKeys() ||
           std::any_of(bones_.begin(), bones_.end(), [](const Track<osg::Quat> &bone) { return bone.hasKeys(); });
}

template <typename Value>
Value ExportSampler::Track<Value>::at(double t)
{
    if (!keys || keys->empty())
        return Value();
    const auto &k = *keys;
    if (t >= k.back().getTime())
        return k.back().getValue();
    if (t <= k.front().getTime())
        return k.front().getValue();
    // Samples come in time order: the cursor only moves forward, unless asked for the past.
    if (cursor + 1 >= k.size() || k[cursor].getTime() > t) {
        const auto after = std::upper_bound(k.begin(), k.end(), t,
                                            [](double time, const auto &key) { return time < key.getTime(); });
        cursor = std::size_t(after - k.begin()) - 1;
    }
    while (k[cursor + 1].getTime() <= t)
        ++cursor;
    const float blend = float((t - k[cursor].getTime()) / (k[cursor + 1].getTime() - k[cursor].getTime()));
    return interpolate(k[cursor].getValue(), k[cursor + 1].getValue(), blend);
}

void ExportSampler::sampleAt(double t, std::vector<boneSample> &samples)
{
    const auto &names = ExportSkeleton::jointNames();
    if (samples.size() != names.size()) {
        samples.resize(names.size());
        for (std::size_t i = 0; i < names.size(); ++i)
            samples[i].name = names[i];
    }
    const double time = t - begin_;
    samples[0].time = time;
    samples[0].rotation = osg::Quat();
    samples[0].position = hipsRest_ + hipsRestRotation_ * hips_.at(t);
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        boneSample &sample = samples[i + 1];
        sample.time = time;
        sample.rotation = bones_[i].at(t);
        sample.position = osg::Vec3f();
    }
}
