/*
 * Plays a device's two directions: receiveOut logs OUT frames, decodes commands and decides the
 * acknowledgement due, and generate builds one node's sensor packet when its time has come. The
 * two meet in calibrationEntered, which a matching calibrate command sets and which then raises a
 * flag in the generated packets. Both the log and the node order wrap around by modulo.
 */
#include "SimDevice.h"

#include "SensorPacketEncoder.h"

#include <cmath>
#include <cstring>

namespace {

// The command that tells all nodes of a suit to calibrate, and the flag bit of a node that has
// entered calibration.
constexpr uint8_t CalibrationKind = 0x10;
constexpr uint8_t CalibrateCommand = 0x01;
constexpr uint16_t CalibratingFlag = 0x0200;

} // namespace

const SimDevice::Frame *SimDevice::outFrame(unsigned back) const
{
    // After 3 frames, back 0 reads slot 2 and back 2 reads slot 0, while back 3 gives nullptr;
    // this also keeps the subtraction from wrapping.
    if (back >= outTotal || back >= OutLogSize)
        return nullptr;
    return &outLog[(outTotal - 1 - back) % OutLogSize];
}

void SimDevice::receiveOut(const uint8_t *data, int length)
{
    if (outLog.empty())
        outLog.resize(OutLogSize);
    Frame &frame = outLog[outTotal % OutLogSize];
    // The slot may hold an older frame, whose tail would otherwise show behind a shorter new one.
    frame.fill(0);
    std::memcpy(frame.data(), data, std::size_t(std::min<int>(length, int(frame.size()))));
    ++outTotal;

    if (frame[0] != 's' || frame[5] != 'F')
        return;
    ++commandTotal;
    lastCommand.kind = frame[6];
    lastCommand.command = frame[7];
    lastCommand.package_word =
        uint32_t(frame[8]) | uint32_t(frame[9]) << 8 | uint32_t(frame[10]) << 16 | uint32_t(frame[11]) << 24;
    std::memcpy(lastCommand.payload, frame.data() + 12, sizeof lastCommand.payload);
    // The suit number sits above the low byte: package word 0x0542 addresses suit 5.
    if (lastCommand.kind == CalibrationKind && lastCommand.command == CalibrateCommand
        && (lastCommand.package_word >> 8) == suit.suit_number && !suit.calibration_ignored)
        calibrationEntered = true;

    switch (ackPolicy) {
    case USBSIM_ACK_NOW:
        ackDue = 1;
        break;
    case USBSIM_ACK_AFTER_K:
        // With ackAfter at 3, the first two command frames leave ackDue alone and the third sets
        // it.
        if (++commandFramesSinceAck >= ackAfter) {
            commandFramesSinceAck = 0;
            ackDue = 1;
        }
        break;
    case USBSIM_ACK_REFUSE:
        ackDue = 0;
        break;
    default:
        break;
    }
}

std::size_t SimDevice::generate(Clock::time_point now, uint8_t *out)
{
    if (!generating || now < nextPacket)
        return 0;
    const uint32_t mask = suit.node_mask ? suit.node_mask & 0x1FFFFu : 0x1FFFFu;
    // A mask with only bits above 16 ends up empty, and the search below would never end.
    if (!mask)
        return 0;
    while (!(mask & (1u << nextNode)))
        nextNode = (nextNode + 1) % 17;
    const int node = nextNode;
    nextNode = (nextNode + 1) % 17;

    usbsim::PacketFields f;
    f.counter = counter++;
    f.packageWord = (suit.suit_number << 8) | (uint32_t(suit.kind & 3u) << 6) | uint32_t(node);
    f.flags = suit.flags;
    if (calibrationEntered)
        f.flags |= CalibratingFlag;
    // Fixed point with 13 or 30 fraction bits, so 1.0 becomes 8192 or 1073741824 and fits the
    // field's width.
    const double scale = suit.short_form ? 8192.0 : 1073741824.0;
    if (motion) {
        const double seconds = std::chrono::duration<double>(now - motionStart).count() - suit.stand_s;
        usbsim_node_sample sample;
        motion(suit.motion, node, seconds, &sample); // the kind was checked when the suit was set
        for (int i = 0; i < 4; ++i)
            f.quat[i] = int32_t(std::lround(sample.quat[i] * scale));
        if (sample.foot) {
            for (int i = 0; i < 3; ++i)
                f.location[i] = int32_t(std::lround(sample.location[i] * 65536.0));
            // A set bit 12 means the foot is on the ground.
            f.flags = sample.planted ? f.flags | 0x1000 : f.flags & ~0x1000;
        }
        // A heading of 180°: the calibration then turns the performer's facing direction by nothing.
        f.flags |= 0x0040;
        f.angle = 180 << 16;
    } else {
        const float *q = suit.quat[node];
        const bool identity = q[0] == 0 && q[1] == 0 && q[2] == 0 && q[3] == 0;
        for (int i = 0; i < 4; ++i)
            f.quat[i] = int32_t(std::lround((identity ? (i == 0 ? 1.0 : 0.0) : double(q[i])) * scale));
    }
    f.battery = suit.battery;

    if (suit.rate_hz > 0) {
        const int nodes = __builtin_popcount(mask);
        // The rate is per node: 100 Hz with 17 nodes gives 1700 packets a second, a step of 588235
        // ns.
        const auto step = std::chrono::nanoseconds(int64_t(1e9 / (suit.rate_hz * nodes)));
        // A poller that fell far behind does not get a backlog.
        nextPacket = std::max(nextPacket + step, now - std::chrono::milliseconds(100));
    }
    return usbsim::encodePacket(f, suit.short_form != 0, out);
}
