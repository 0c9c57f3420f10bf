// Cost of painting the time line's frame slider with its ruler over a 1 s take at 60 fps, a
// 600 s take at 60 fps and a 600 s take at 1000 fps. The replay clock repaints it at every
// tick, so each paint must stay well under the 10 ms of a frame (target: under 2 ms).
#include "app/Slider.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

namespace {

void BM_RulerPaint(benchmark::State &state)
{
    Slider slider;
    slider.setTickPosition(QSlider::TicksBelow);
    slider.setRange(0, slider.positionCount);
    slider.resize(1800, slider.height());
    slider.frameMin = 0.0f;
    slider.frameMax = float(state.range(0));
    slider.setCurrentFrame(slider.frameMax / 2.0f);
    QImage image(slider.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        slider.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["ticks"] =
        double(Slider::rulerTicks(slider.frameMin, slider.frameMax, slider.width(), slider.pageStep()).size());
}
BENCHMARK(BM_RulerPaint)->Arg(60)->Arg(36000)->Arg(600000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
