#pragma once

#include "MotionSample.h"
#include "UsbSim.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

struct libusb_device;

// One simulated device and its router behaviour. Guarded by the bus lock.
struct SimDevice
{
    using Clock = std::chrono::steady_clock;
    using Frame = std::array<uint8_t, 512>;
    static constexpr std::size_t OutLogSize = 1024;

    int id = 0;
    uint16_t vendor = 0, product = 0;
    uint8_t bus = 0, port = 0, address = 0;
    bool plugged = false;
    libusb_device *device = nullptr; // the bus's reference while plugged

    int openError = 0, claimError = 0;
    int openHandles = 0;
    uint64_t openTotal = 0; // libusb_open calls while plugged, failed ones included
    bool claimed = false;

    std::deque<std::vector<uint8_t>> inQueue;
    std::deque<int> inErrors, outErrors;
    int idleMode = USBSIM_IDLE_TIMEOUT;

    bool generating = false;
    usbsim_suit suit{};
    usbsim_motion_sample_fn motion = nullptr; // moves the nodes instead of suit.quat
    Clock::time_point motionStart{};          // when the performer took the calibration pose
    Clock::time_point nextPacket{};
    uint16_t counter = 0;
    bool calibrationEntered = false; // the suit's nodes were told to calibrate and report it
    int nextNode = 0;

    int ackPolicy = USBSIM_ACK_NOW;
    int ackAfter = 1;
    int commandFramesSinceAck = 0;
    int ackDue = -1; // byte 1 of the acknowledgement to send next, -1 for none

    std::vector<Frame> outLog; // ring of the last OutLogSize frames, oldest at outTotal % size
    uint64_t outTotal = 0, inTotal = 0, commandTotal = 0;
    usbsim_command lastCommand{};

    // The OUT frame `back` frames before the latest, or nullptr.
    const Frame *outFrame(unsigned back) const;
    // Takes a received OUT frame: logs it and decodes a command frame.
    void receiveOut(const uint8_t *data, int length);
    // Writes the next generated packet into `out` when one is due at `now`; returns its length.
    std::size_t generate(Clock::time_point now, uint8_t *out);
    // When the generator has its next packet ready.
    Clock::time_point nextDue() const { return nextPacket; }
};
