#pragma once

#include "animation/BoneSample.h"

#include <osg/ref_ptr>
#include <osgAnimation/Keyframe>

#include <array>
#include <vector>

class ActorModel;
class ExportSkeleton;

// The replayed take's channels, sampled for an export. capture takes hold of the key lists on
// the GUI thread; the export thread then reads them, so they stay alive when the take is
// unloaded, and nothing may change them while the export runs (the replay neither re-solves
// nor rebuilds an actor that exportData::isExporting names).
class ExportSampler
{
public:
    // Number of samples of an export: the smallest k >= 1 for which begin plus k steps, added
    // one by one as the export loop adds them, reaches or passes end.
    static int sampleCount(double begin, double end, double step);

    // Takes the "Hips" translation keys and the rotation keys of each rig bone from every
    // animation of the actor's manager; samples are timed from begin.
    void capture(const ActorModel &model, const ExportSkeleton &skeleton, double begin);
    // The 24 exported joints at t in the order of ExportSkeleton::jointNames(). Between keys
    // values are interpolated as the replay does (linear, spherical linear), before the first
    // and after the last key held; a bone without keys keeps its rest.
    void sampleAt(double t, std::vector<boneSample> &samples);
    // Lets go of the key lists.
    void release();
    // Whether the captured take has a key to sample: a take without frames has none.
    bool hasKeys() const;

private:
    template <typename Value>
    struct Track
    {
        osg::ref_ptr<const osgAnimation::TemplateKeyframeContainer<Value>> keys;
        std::size_t cursor = 0;
        Value at(double t);
        bool hasKeys() const { return keys && !keys->empty(); }
    };

    double begin_ = 0.0;
    osg::Vec3f hipsRest_;
    osg::Quat hipsRestRotation_;
    Track<osg::Vec3f> hips_;
    std::array<Track<osg::Quat>, 23> bones_;
};
