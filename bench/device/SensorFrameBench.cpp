// Parse cost per packet, the transfer's tick read by the read loop; target under 100 ns.
#include "device/SensorFrame.h"

#include "SensorPacketEncoder.h"

#include <benchmark/benchmark.h>

namespace {

// The packet is encoded once, before the timed loop, so an iteration covers only the length check
// and the parse into one reused frame. DoNotOptimize keeps the compiler from dropping either
// result as unused.
void parsePacket(benchmark::State &state, bool shortForm, uint16_t flags)
{
    usbsim::PacketFields f;
    f.flags = flags;
    f.packageWord = 0x705;
    f.quat[0] = 1 << 30;
    uint8_t packet[SensorFrame::MaxPacketSize];
    const std::size_t length = usbsim::encodePacket(f, shortForm, packet);
    const char form = shortForm ? SensorFrame::ShortForm : SensorFrame::LongForm;
    SensorFrame frame;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SensorFrame::checkedLength(packet, length, form));
        frame.parse(packet, form, 0);
        benchmark::DoNotOptimize(frame);
    }
}

void BM_ParseTypicalLong(benchmark::State &state)
{
    // 0x2C81 sets five flag bits: 0, 7, 10, 11 and 13.
    parsePacket(state, false, 0x2C81);
}
void BM_ParseEveryFieldLong(benchmark::State &state)
{
    // 0x7FFF sets bits 0 to 14, fifteen flags against the typical five.
    parsePacket(state, false, 0x7FFF);
}
void BM_ParseTypicalShort(benchmark::State &state)
{
    parsePacket(state, true, 0x2C81);
}

BENCHMARK(BM_ParseTypicalLong);
BENCHMARK(BM_ParseEveryFieldLong);
BENCHMARK(BM_ParseTypicalShort);

} // namespace
