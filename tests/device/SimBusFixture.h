#pragma once

#include "UsbSim.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// A clean simulated bus for each test, with helpers to add routers and feed them.
class SimBusFixture : public testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    static int addRouter(uint8_t address, uint8_t port = 1, uint8_t bus = 1);
    // A generated suit whose nodes report at `rateHz` (0: one packet per poll).
    static void feedSuit(int id, uint32_t suitNumber, double rateHz = 0);
    static std::vector<uint8_t> longPacket(uint32_t packageWord, uint16_t counter = 0);

    // Processes events until `pred` holds; false after `ms`, which is generous: a loaded machine
    // must not fail a test that waits for something that does happen.
    template <typename Pred>
    static bool waitUntil(Pred pred, int ms = 30000)
    {
        return poll(pred, ms, true);
    }
    // The same without handling events, so queued device changes stay queued.
    template <typename Pred>
    static bool waitWithoutEvents(Pred pred, int ms = 30000)
    {
        return poll(pred, ms, false);
    }

    // Standard output from captureOutput on, once the diagnostic log has written it all. A test
    // that stops early leaves the capture to TearDown.
    static void captureOutput();
    static std::string capturedOutput();
    // Counts the lines of captured output that contain `needle`.
    static int countLines(const std::string &text, const std::string &needle);

private:
    template <typename Pred>
    static bool poll(Pred pred, int ms, bool handleEvents)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            if (handleEvents)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
};
