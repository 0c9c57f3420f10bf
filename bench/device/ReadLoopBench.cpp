// One router's read loop against the simulated bus with no transfer latency and a receiver that
// does nothing: frames per second (target at least 20,000) and heap allocations per steady cycle
// (target 0).
#include "UsbSim.h"
#include "device/DVUSBDeviceHierarchy.h"
#include "device/SensorFrame.h"
#include "device/USBReadWorker.h"
#include "device/UsbDeviceList.h"
#include "device/UsbDeviceTable.h"

#include <benchmark/benchmark.h>
#include <libusb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

namespace {
// Watches one router's read worker over a fixed stretch of real time. Router prepares the
// simulated bus, opens the device, connects the frame counter and starts the worker; the
// benchmarks then sleep and divide counter differences. This counter is fed by the replaced global
// operator new, so it takes in allocations from every thread, not just the worker's.
std::atomic<uint64_t> allocations{0};
}

// Counts C++ allocations only; direct calls to malloc pass by it. The array form reaches it
// through the default operator new[].
void *operator new(std::size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

struct Router
{
    int id = 0;
    std::atomic<uint64_t> frames{0};
    DVUSBDeviceHierarchy hierarchy; // after the counter: its worker writes it until it stops
    // Not owned: the hierarchy holds the worker once setReadWorker() has taken it.
    USBReadWorker *worker = nullptr;

    Router()
    {
        usbsim_reset();
        (void)libusb_init(nullptr);
        usbsim_set_latency_us(0);
        id = usbsim_add_device(USBSIM_VENDOR, USBSIM_PRODUCT_ROUTER, 1, 1, 5);
        usbsim_suit suit;
        usbsim_default_suit(&suit, 7, 0);
        usbsim_set_suit(id, &suit);
        std::string error;
        // The device must be on the simulated bus by now, as the first list entry is dereferenced
        // unchecked. The temporary list lives until the full expression ends, so the entry stays
        // valid throughout the call.
        libusb_device_handle *handle = UsbDeviceTable::openRouter(*UsbDeviceList().begin(), error);
        // Connected before the worker starts, and direct, so frames are counted on the emitting
        // thread without an event loop.
        QObject::connect(
            &hierarchy, &DVUSBDeviceHierarchy::newDatafromRWorker, &hierarchy,
            [this](const SensorFrame &, DVUSBDeviceHierarchy *) { frames.fetch_add(1, std::memory_order_relaxed); },
            Qt::DirectConnection);
        auto w = std::make_unique<USBReadWorker>(handle, &hierarchy);
        // Taken before the move, which leaves w null.
        worker = w.get();
        hierarchy.setReadWorker(std::move(w));
        worker->start();
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // past the first cycles
    }
};

void BM_ReadLoopFramesPerSecond(benchmark::State &state)
{
    Router router;
    const auto start = std::chrono::steady_clock::now();
    const uint64_t before = router.frames;
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frames_per_s"] = double(router.frames - before) / seconds;
}

void BM_SteadyCycleAllocations(benchmark::State &state)
{
    Router router;
    // The baselines are read after Router's warm-up, so its set-up allocations are left out.
    const uint64_t cyclesBefore = usbsim_in_total(router.id);
    const uint64_t allocationsBefore = allocations.load();
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const uint64_t cycles = usbsim_in_total(router.id) - cyclesBefore;
    // With no cycles the divisor becomes 1, which avoids a division by zero. 10 allocations over
    // 20,000 cycles give 0.0005.
    state.counters["allocs_per_cycle"] = double(allocations.load() - allocationsBefore) / double(cycles ? cycles : 1);
    state.counters["cycles"] = double(cycles);
}

BENCHMARK(BM_ReadLoopFramesPerSecond)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SteadyCycleAllocations)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
