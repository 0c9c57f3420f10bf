// The library as the program uses it.
//  - Status cycle cost per suit (17 nodes, one emission).
//  - Four routers, each carrying its own suit at 2,000 frames/s, through the whole library
//    against the simulated bus: frames per second per suit (target at least 2,000) and the
//    process's CPU share (target under one core).
#include "UsbSim.h"
#include "device/dvusb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Measures the library at two depths: the status cycle of a single suit fed by hand, and the whole
// path from four simulated routers to the suits' data signals. Both benchmarks first call
// application(), which builds the one Qt application on first use and keeps it. The router
// benchmark only sleeps while other threads deliver frames, then works from counter differences.
QCoreApplication &application()
{
    // QCoreApplication keeps references to argc and argv, so they need static storage to last as
    // long as app.
    static int argc = 1;
    static char name[] = "device_library_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// User plus system time of every thread in the process, the simulated bus and the benchmark thread
// included.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void BM_StatusCyclePerSuit(benchmark::State &state)
{
    application();
    MotionCaptureSuit suit(7, DARVETH_K7, nullptr, false);
    SensorFrame f{};
    for (uint32_t node = 0; node < 17; ++node) {
        // The suit's number goes above the low byte and the node into it: node 3 gives 0x703.
        f.packageWord = (7u << 8) | node;
        suit.distributeSF(f);
    }
    for (auto _ : state)
        suit.calcUpdateSensorsStat(true, true);
}

void BM_FourRoutersFourSuits(benchmark::State &state)
{
    application();
    usbsim_reset();
    constexpr int routers = 4;
    constexpr double framesPerSuit = 2000;
    int ids[routers];
    for (int i = 0; i < routers; ++i)
        ids[i] = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, uint8_t(i + 1), uint8_t(10 + i));
    // Declared before usb, so it outlives the connections that write to it.
    std::atomic<uint64_t> frames{0};
    dvusb usb;
    // Connected before initUSB() so that suits found during start-up are not missed. Both
    // connections are direct because this thread sleeps without running an event loop, and queued
    // calls would never be delivered.
    QObject::connect(
        &usb, &dvusb::newSuitCreated, &usb,
        [&](MotionCaptureSuit_Property, uint32_t n) {
            QObject::connect(
                usb.getMotionCaptureSuit(n), &MotionCaptureSuit::newDatafromSuit, &usb,
                [&](const SensorFrame &) { frames.fetch_add(1, std::memory_order_relaxed); }, Qt::DirectConnection);
        },
        Qt::DirectConnection);
    usb.initUSB();
    for (int i = 0; i < routers; ++i) {
        usbsim_suit suit;
        // 2000 / 17 is about 117.6 for each node, which adds up to 2,000 frames over the 17 nodes.
        usbsim_default_suit(&suit, uint32_t(i + 1), framesPerSuit / 17);
        usbsim_set_suit(ids[i], &suit);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const uint64_t before = frames;
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 16,000 frames in 2 s over 4 routers give 2,000.
    state.counters["frames_per_s_per_suit"] = double(frames - before) / wall / routers;
    state.counters["cpu_share"] = (cpuSeconds() - cpuBefore) / wall;
}

BENCHMARK(BM_StatusCyclePerSuit);
// Real time is needed because the timed thread sleeps and uses almost no CPU itself.
BENCHMARK(BM_FourRoutersFourSuits)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
