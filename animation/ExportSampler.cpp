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

// The keys of `keys` from the last one at or before begin to the first one at or after last.
template <typename Container, typename Value>
void copyRange(const Container &keys, double begin, double last, std::vector<double> &times,
               std::vector<Value> &values)
{
    times.clear();
    values.clear();
    const auto before = [](const auto &key, double t) { return key.getTime() < t; };
    auto first = std::lower_bound(keys.begin(), keys.end(), begin, before);
    if (first != keys.begin() && (first == keys.end() || first->getTime() > begin))
        --first;
    auto end = std::lower_bound(first, keys.end(), last, before);
    if (end != keys.end())
        ++end;
    times.reserve(std::size_t(end - first));
    values.reserve(std::size_t(end - first));
    for (auto key = first; key != end; ++key) {
        times.push_back(key->getTime());
        values.push_back(key->getValue());
    }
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

void ExportSampler::capture(const ActorModel &model, const ExportSkeleton &skeleton, double begin, double last)
{
    begin_ = begin;
    const ExportSkeleton::Joint *hips = skeleton.find("Hips");
    hipsRest_ = hips ? hips->position : osg::Vec3f();
    hipsRestRotation_ = hips ? hips->localRotation : osg::Quat();
    hips_ = {};
    bones_ = {};
    AnimationFinder finder;
    model.model->accept(finder);
    auto *manager = dynamic_cast<osgAnimation::BasicAnimationManager *>(finder.getManager());
    if (!manager)
        return;
    for (const osg::ref_ptr<osgAnimation::Animation> &animation : manager->getAnimationList()) {
        for (const osg::ref_ptr<osgAnimation::Channel> &channel : animation->getChannels()) {
            const std::string &target = channel->getTargetName();
            if (target == "Hips") {
                if (auto *c = dynamic_cast<osgAnimation::Vec3LinearChannel *>(channel.get()))
                    copyRange(*c->getOrCreateSampler()->getOrCreateKeyframeContainer(), begin, last, hips_.times,
                              hips_.values);
            } else if (const auto index = names::modelBoneIndex(target)) {
                if (auto *c = dynamic_cast<osgAnimation::QuatSphericalLinearChannel *>(channel.get())) {
                    Track<osg::Quat> &track = bones_[std::size_t(*index)];
                    copyRange(*c->getOrCreateSampler()->getOrCreateKeyframeContainer(), begin, last, track.times,
                              track.values);
                }
            }
        }
    }
}

template <typename Value>
Value ExportSampler::Track<Value>::at(double t)
{
    if (times.empty())
        return Value();
    if (t >= times.back())
        return values.back();
    if (t <= times.front())
        return values.front();
    // Samples come in time order: the cursor only moves forward, unless asked for the past.
    if (times[cursor] > t)
        cursor = std::size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    while (times[cursor + 1] <= t)
        ++cursor;
    const float blend = float((t - times[cursor]) / (times[cursor + 1] - times[cursor]));
    return interpolate(values[cursor], values[cursor + 1], blend);
}

void ExportSampler::sampleAt(double t, std::vector<boneSample> &samples)
{
    const auto &names = ExportSkeleton::jointNames();
    samples.resize(names.size());
    const double time = t - begin_;
    samples[0].name = names[0];
    samples[0].time = time;
    samples[0].rotation = osg::Quat();
    samples[0].position = hipsRest_ + hipsRestRotation_ * hips_.at(t);
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        boneSample &sample = samples[i + 1];
        sample.name = names[i + 1];
        sample.time = time;
        sample.rotation = bones_[i].at(t);
        sample.position = osg::Vec3f();
    }
}
