#pragma once

#include "animation/BoneSample.h"

#include <array>
#include <vector>

class ActorModel;
class ExportSkeleton;

// The replayed take's channels over an export's range. capture copies the keys on the GUI
// thread; the export thread then samples the copy, so the actor can be played, re-solved or
// unloaded meanwhile without touching what is being exported.
class ExportSampler
{
public:
    // Number of samples of an export: the smallest k >= 1 for which begin plus k steps, added
    // one by one as the export loop adds them, reaches or passes end.
    static int sampleCount(double begin, double end, double step);

    // Copies the keys that samples from begin to last read: the "Hips" translation channel and
    // one rotation channel per rig bone of every animation of the actor's manager.
    void capture(const ActorModel &model, const ExportSkeleton &skeleton, double begin, double last);
    // The 24 exported joints at t in the order of ExportSkeleton::jointNames(), times counted
    // from begin. Between keys values are interpolated as the replay does (linear, spherical
    // linear), before the first and after the last key held; a bone without keys keeps its rest.
    void sampleAt(double t, std::vector<boneSample> &samples);

private:
    template <typename Value>
    struct Track
    {
        std::vector<double> times;
        std::vector<Value> values;
        std::size_t cursor = 0;
        Value at(double t);
    };

    double begin_ = 0.0;
    osg::Vec3f hipsRest_;
    osg::Quat hipsRestRotation_;
    Track<osg::Vec3f> hips_;
    std::array<Track<osg::Quat>, 23> bones_;
};
