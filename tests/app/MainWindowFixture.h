#pragma once

#include "EventLoopWait.h"
#include "RecordingPrompter.h"
#include "UsbSim.h"
#include "WorkingDirectory.h"

#include "app/Torvane.h"

#include <QAction>

#include <gtest/gtest.h>

#include <memory>

// The main window built as the program builds it, in a scratch working directory, with the
// simulated USB bus in libusb's place (empty unless a test plugs a router in).
class MainWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        usbsim_reset();
        RecordingPrompter::current().prompts.clear();
    }
    void TearDown() override
    {
        window.reset();
        usbsim_reset();
    }

    Torvane &open()
    {
        window = std::make_unique<Torvane>();
        return *window;
    }
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    template <typename T>
    T *child() const
    {
        return window->findChild<T *>();
    }

    WorkingDirectory work;
    std::unique_ptr<Torvane> window;
};
