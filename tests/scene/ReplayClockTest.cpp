#include "scene/PlaybackControls.h"
#include "scene/SceneAnimationManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// The time line as the clock reads it.
struct FakeTimeLine : PlaybackControls
{
    float speed = 1.0f;
    float fps = 60.0f;
    float first = 0.0f;
    float last = 600.0f;
    bool loop = false;

    float currentSpeed() const override { return speed; }
    float currentFps() const override { return fps; }
    float playRangeStart() const override { return first; }
    float playRangeEnd() const override { return last; }
    bool isLoopPlay() const override { return loop; }
};

// A clock reading the fake time line, with the positions it reports.
struct ClockOnTimeLine
{
    FakeTimeLine timeLine;
    osg::ref_ptr<SceneAnimationManager> clock = new SceneAnimationManager;
    std::vector<double> reports;

    ClockOnTimeLine()
    {
        clock->setPlaybackControls(&timeLine);
        QObject::connect(clock.get(), &SceneAnimationManager::currentUpdateTime,
                         [this](double t) { reports.push_back(t); });
    }
    ClockOnTimeLine(const ClockOnTimeLine &) = delete;
    ClockOnTimeLine &operator=(const ClockOnTimeLine &) = delete;
};

struct Step
{
    double sceneTime;
    std::optional<double> reported; // the position the update reports, if it counts
};

struct ClockCase
{
    const char *name;
    int mode;
    float speed, fps, first, last; // range in frames
    bool loop;
    double start, end; // setPlayData, at scene time 0
    std::vector<Step> steps;
    bool playingAfter;
};

void PrintTo(const ClockCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplayClock : public testing::TestWithParam<ClockCase>
{
};

TEST_P(ReplayClock, AdvancesReportsAndStopsAsTheTimeLineSays)
{
    const ClockCase &c = GetParam();
    ClockOnTimeLine fixture;
    fixture.timeLine.speed = c.speed;
    fixture.timeLine.fps = c.fps;
    fixture.timeLine.first = c.first;
    fixture.timeLine.last = c.last;
    fixture.timeLine.loop = c.loop;
    SceneAnimationManager *clock = fixture.clock.get();
    std::vector<double> &reports = fixture.reports;

    clock->update(0.0);
    clock->setPlayData(c.start, c.end);
    clock->setPlayModel(c.mode);
    for (const Step &step : c.steps) {
        reports.clear();
        clock->update(step.sceneTime);
        if (step.reported) {
            ASSERT_EQ(reports.size(), 1u) << "at scene time " << step.sceneTime;
            EXPECT_NEAR(reports.front(), *step.reported, 1e-9) << "at scene time " << step.sceneTime;
        } else {
            EXPECT_TRUE(reports.empty()) << "at scene time " << step.sceneTime << " reported " << reports.front();
        }
    }
    EXPECT_EQ(clock->m_playing, c.playingAfter);
}

constexpr int Fwd = SceneAnimationManager::Forward;
constexpr int Back = SceneAnimationManager::Backward;
constexpr int FwdFrames = SceneAnimationManager::ForwardByFrame;
constexpr int BackFrames = SceneAnimationManager::BackwardByFrame;
constexpr std::nullopt_t none = std::nullopt;

// The table keeps a case to a line or two, as it reads best.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayClock,
    testing::Values(
        // Continuous play moves by the scene time since the last counting update; an update 0.01 s
        // or closer to it does not count, and its time goes to the next one.
        ClockCase{"ForwardBySceneTime", Fwd, 1.0f, 60.0f, 0.0f, 600.0f, false, 1.0, 10.0,
                  {{0.5, 1.5}, {0.5078125, none}, {0.515625, 1.515625}, {0.5234375, none}, {0.53125, 1.53125},
                   {0.541, none}, {0.5415, 1.5415}},
                  true},
        ClockCase{"ForwardAtDoubleSpeed", Fwd, 2.0f, 60.0f, 0.0f, 600.0f, false, 0.0, 10.0, {{0.25, 0.5}, {1.0, 2.0}},
                  true},
        ClockCase{"ForwardStopsAtTheRangeEnd", Fwd, 1.0f, 60.0f, 30.0f, 120.0f, false, 1.5, 2.0,
                  {{0.4, 1.9}, {0.7, 2.0}, {0.9, none}}, false},
        ClockCase{"ForwardLoopsToTheRangeStart", Fwd, 1.0f, 60.0f, 30.0f, 120.0f, true, 1.5, 2.0,
                  {{0.4, 1.9}, {0.7, 0.5}, {0.9, 0.7}}, true},
        ClockCase{"BackwardBySceneTime", Back, 0.5f, 60.0f, 0.0f, 600.0f, false, 0.0, 4.0,
                  {{1.0, 3.5}, {1.005, none}, {1.012, 3.494}, {2.012, 2.994}}, true},
        ClockCase{"BackwardStopsAtTheRangeStart", Back, 1.0f, 60.0f, 30.0f, 120.0f, false, 0.5, 0.8,
                  {{0.2, 0.6}, {0.5, 0.5}, {0.9, none}}, false},
        ClockCase{"BackwardLoopsToTheRangeEnd", Back, 1.0f, 60.0f, 30.0f, 120.0f, true, 0.5, 0.8,
                  {{0.2, 0.6}, {0.5, 2.0}, {0.6, 1.9}}, true},
        // The time line starts backward play at the current frame minus one, which may lie below
        // the range start.
        ClockCase{"BackwardFromBeforeTheRangeStopsThere", Back, 1.0f, 60.0f, 60.0f, 120.0f, false, 1.0, 59.0 / 60.0,
                  {{0.02, 1.0}}, false},
        ClockCase{"BackwardFromBeforeTheRangeLoops", Back, 1.0f, 60.0f, 60.0f, 120.0f, true, 1.0, 59.0 / 60.0,
                  {{0.02, 2.0}}, true},
        // Frame modes: an update moves by the whole frames that speed × the time since the frames
        // last played holds; the part of a frame left over waits for the next update.
        // Times in 1/1024 s and 64 fps, so that the frame counts are exact.
        ClockCase{"FramesWaitForAWholeFrame", FwdFrames, 1.0f, 64.0f, 0.0f, 640.0f, false, 0.0, 10.0,
                  {{8 / 1024.0, none}, {24 / 1024.0, 1 / 64.0}, {48 / 1024.0, 3 / 64.0}, {71 / 1024.0, 4 / 64.0},
                   {79 / 1024.0, none}, {119 / 1024.0, 7 / 64.0}, {128 / 1024.0, 8 / 64.0}},
                  true},
        ClockCase{"FramesAtSlowSpeedGatherTheirTime", FwdFrames, 0.2f, 60.0f, 0.0f, 600.0f, false, 0.0, 10.0,
                  {{0.05, none}, {0.1, 1 / 60.0}, {0.15, none}, {0.2, 2 / 60.0}}, true},
        ClockCase{"FramesBackward", BackFrames, 2.0f, 64.0f, 0.0f, 640.0f, false, 0.0, 2.0,
                  {{8 / 1024.0, 2.0 - 1 / 64.0}, {28 / 1024.0, 2.0 - 3 / 64.0}, {30 / 1024.0, none},
                   {32 / 1024.0, 2.0 - 4 / 64.0}},
                  true},
        ClockCase{"FramesForwardStopAtTheRangeEnd", FwdFrames, 1.0f, 60.0f, 0.0f, 60.0f, false, 58.0 / 60, 1.0,
                  {{0.05, 1.0}}, false},
        ClockCase{"FramesBackwardLoop", BackFrames, 1.0f, 60.0f, 6.0f, 60.0f, true, 0.1, 7.0 / 60,
                  {{0.05, 1.0}}, true},
        ClockCase{"AnyOtherModeStands", 4, 1.0f, 60.0f, 0.0f, 600.0f, false, 0.0, 10.0, {{0.5, none}, {1.0, none}},
                  true}),
    [](const testing::TestParamInfo<ClockCase> &info) { return std::string(info.param.name); });
// clang-format on

// A view that keeps up with its 10 ms timer updates the scene every 10 ms, give or take the
// timer's jitter: play must keep the take's pace, whichever mode.
struct PaceCase
{
    const char *name;
    int mode;
    float fps;
    double tolerance; // seconds of play after 5 s
};

void PrintTo(const PaceCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplayPace : public testing::TestWithParam<PaceCase>
{
};

TEST_P(ReplayPace, TenMillisecondUpdatesPlayFiveSecondsInFive)
{
    const PaceCase &c = GetParam();
    ClockOnTimeLine fixture;
    fixture.timeLine.fps = c.fps;
    fixture.timeLine.last = 600.0f * c.fps;
    SceneAnimationManager *clock = fixture.clock.get();
    const std::vector<double> &reports = fixture.reports;

    const bool forward = c.mode == SceneAnimationManager::Forward || c.mode == SceneAnimationManager::ForwardByFrame;
    const double start = forward ? 0.0 : 300.0;
    clock->update(0.0);
    clock->setPlayData(forward ? start : 0.0, forward ? 600.0 : start);
    clock->setPlayModel(c.mode);
    // Up to 0.8 ms early or late, spread over the range by the golden angle.
    double scene = 0.0;
    for (int k = 1; scene < 5.0 - 0.015; ++k) {
        scene = 0.01 * k + 0.0008 * std::sin(2.399963 * k);
        clock->update(scene);
    }
    ASSERT_FALSE(reports.empty());
    const double played = forward ? reports.back() - start : start - reports.back();
    EXPECT_NEAR(played, scene, c.tolerance) << "after " << scene << " s of updates";
    // Every update that plays moves on, and never past the time that passed.
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_NE(reports[i], reports[i - 1]) << "report " << i;
    EXPECT_LE(played, scene + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplayPace,
                         testing::Values(PaceCase{"Forward", Fwd, 60.0f, 0.03 * 5.0},
                                         PaceCase{"Backward", Back, 60.0f, 0.03 * 5.0},
                                         PaceCase{"ForwardByFrameAt60", FwdFrames, 60.0f, 1 / 60.0},
                                         PaceCase{"ForwardByFrameAt30", FwdFrames, 30.0f, 1 / 30.0},
                                         PaceCase{"BackwardByFrameAt60", BackFrames, 60.0f, 1 / 60.0}),
                         [](const testing::TestParamInfo<PaceCase> &info) { return std::string(info.param.name); });

TEST(ReplayClockState, StoppedClockAndSeeksDoNotAdvance)
{
    FakeTimeLine timeLine;
    osg::ref_ptr<SceneAnimationManager> clock = new SceneAnimationManager;
    clock->setPlaybackControls(&timeLine);
    int reports = 0;
    QObject::connect(clock.get(), &SceneAnimationManager::currentUpdateTime, [&](double) { ++reports; });

    clock->update(1.0);
    clock->setPlayData(0.0, 5.0);
    EXPECT_DOUBLE_EQ(clock->m_lastUpdateTime, 1.0); // counted from the latest scene update
    clock->stopPlayAnimation();
    clock->update(2.0);
    EXPECT_EQ(reports, 0);
    EXPECT_DOUBLE_EQ(clock->m_low, 0.0);

    // A seek poses only: play flag and interval stay.
    clock->setPlayData(0.5, 5.0);
    clock->setAnimationAtTime(3.0);
    EXPECT_TRUE(clock->m_playing);
    EXPECT_DOUBLE_EQ(clock->m_low, 0.5);
    EXPECT_DOUBLE_EQ(clock->m_high, 5.0);
}

} // namespace
