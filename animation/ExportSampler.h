#pragma once

#include "animation/BoneSample.h"
#include "actor/ReplayKeys.h"

#include <osg/Quat>
#include <osg/Vec3f>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

class ExportSkeleton;
class Take;

// A replayed take, sampled for an export. capture takes hold of the take on the GUI thread; the
// export thread then reads its converted frames, so the take stays alive when it is unloaded,
// and nothing may change it while the export runs (the replay neither re-solves nor rebuilds a
// take that exportData::isExporting names).
class ExportSampler
{
public:
    // Number of samples of an export: the smallest k >= 1 for which begin plus k steps, added
    // one by one as the export loop adds them, reaches or passes end.
    static int sampleCount(double begin, double end, double step);

    // The take's frames turn into poses through `keys` (the actor's rest frames), as the replay
    // keys them; samples are timed from begin.
    void capture(std::shared_ptr<const Take> take, const ReplayKeys &keys, const ExportSkeleton &skeleton,
                 double begin);
    // The 24 exported joints at t in the order of ExportSkeleton::jointNames(). Between frames
    // the values are interpolated as the replay clock interpolates its keys (linear, spherical
    // linear), before the first and after the last frame held.
    void sampleAt(double t, std::vector<boneSample> &samples);
    // Lets go of the take.
    void release();
    // Whether the captured take has a frame to sample.
    bool hasFrames() const;

private:
    // The values of one frame, as the replay's keys hold them.
    struct FramePose
    {
        static constexpr std::size_t none = std::size_t(-1);
        std::size_t frame = none;
        std::array<osg::Quat, ReplayKeys::boneCount> bones;
        osg::Vec3f root;
    };
    // Frame k's values, computed once for the samples between the same two frames.
    const FramePose &poseOf(std::size_t k);

    std::shared_ptr<const Take> m_take;
    ReplayKeys m_keys;
    double m_begin = 0.0;
    osg::Vec3f m_hipsRest;
    osg::Quat m_hipsRestRotation;
    // The frame at or before the last sample; samples come in time order.
    std::size_t m_cursor = 0;
    std::array<FramePose, 2> m_poses;
};
