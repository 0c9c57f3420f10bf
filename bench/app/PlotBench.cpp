// Cost of one 16 ms tick of the plot dock with its four areas running at the live rates: a
// node area samples once per tick, a segment or joint area once per solved frame (100 frames a
// second, so 1.6 per tick); samples replot as the areas decide, and the plots are painted. Every
// area holds its 1000 points. The target is under 3 ms per tick for the four areas together.
// Run with QT_QPA_PLATFORM=offscreen, or under Xvfb with xcb.
#include "TestPlotSources.h"

#include "app/PlotAreaMgr.h"
#include "app/PlotShowerDock.h"
#include "setup/SelItem.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Standard output goes to /dev/null while it lives: the solver samples print a line each.
class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }

private:
    int saved;
};

struct LiveDock
{
    // `solverAreas` of the four areas show solver sources, the others sensor nodes.
    explicit LiveDock(int solverAreas) : solverAreas(solverAreas)
    {
        suit = &sources.addSuit(7);
        actor = &sources.addActor(7);
        frame = makeSolverOutputs();
        dock.resize(1280, 480);
        dock.onSetWinSplit(PlotShowerDock::Split2x2);
        for (int i = 0; i < PlotShowerDock::AreaCount; ++i) {
            PlotAreaMgr *area = dock.plotArea(i);
            area->setSelection(i < solverAreas
                                   ? SelItem::make(SelItem::Joint, uint8_t(3 * i), 7, QStringLiteral("A"))
                                   : SelItem::make(SelItem::SensorNode, uint8_t(i), 7, QStringLiteral("A")));
            area->setupPlotArea();
            area->setClock([this] { return nowMs; });
            if (i >= solverAreas)
                nodeDriven.push_back(area);
        }
        dock.show();
        if (!QTest::qWaitForWindowExposed(&dock))
            qWarning("The dock was never exposed: nothing will paint");
        dock.startPlot();
        for (int i = 0; i < 1100; ++i)
            tick();
    }

    // 16 ms of the live road: solved frames 10 ms apart and node samples on the 16 ms timer,
    // each at its own time on the areas' clock and followed by the repaints it queued.
    void tick()
    {
        const qint64 end = nowMs + PlotAreaMgr::NodeIntervalMs;
        while (nowMs < end) {
            const qint64 nextFrame = (nowMs / 10 + 1) * 10;
            nowMs = std::min(nextFrame, end);
            move();
            if (nowMs == nextFrame && solverAreas > 0)
                emit actor->algCalcPos(frame);
            if (nowMs == end) {
                for (PlotAreaMgr *area : nodeDriven)
                    area->realtimeDataSlot();
            }
            QCoreApplication::processEvents();
        }
    }

    // Every source turns a little between samples, so the curves are not flat.
    void move()
    {
        const float angle = float(nowMs) * 0.002f;
        const std::array<float, 4> q = {std::cos(angle / 2), std::sin(angle / 2), 0.3f * std::sin(angle), 0.0f};
        for (uint8_t node = 0; node < 17; ++node)
            TestPlotSources::report(*suit, node, q, {angle, 1.0f, 2.0f});
        for (boneOutput &segment : frame)
            segment.rotationA = {q[0], q[1], q[2], q[3]};
    }

    const int solverAreas;
    TestPlotSources sources;
    MotionCaptureSuit *suit;
    ActorModelCallback *actor;
    std::vector<boneOutput> frame;
    qint64 nowMs = 0;
    PlotShowerDock dock{nullptr, &sources};
    std::vector<PlotAreaMgr *> nodeDriven;
};

void BM_Tick(benchmark::State &state)
{
    QuietStdout quiet;
    LiveDock live(int(state.range(0)));
    int replots = 0;
    for (int i = 0; i < PlotShowerDock::AreaCount; ++i)
        QObject::connect(live.dock.plotArea(i)->plotWidget(), &QCustomPlot::afterReplot, [&replots] { ++replots; });
    for (auto _ : state)
        live.tick();
    state.counters["solverAreas"] = double(state.range(0));
    state.counters["replotsPerTick"] = benchmark::Counter(double(replots) / double(state.iterations()));
}
// Four node areas, two of each kind, four solver areas.
BENCHMARK(BM_Tick)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
