#pragma once

#include "device/dvusb.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

// Watches the library and writes one JSON object per line: suits as they appear, frames when
// asked, and each suit's node status once a second.
class DvusbMonitor : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool frames = false;
        long closeAllSuit = -1;  // suit whose nodes are switched off, -1 for none
        long calibrateSuit = -1; // suit whose nodes are told to calibrate, -1 for none
    };

    DvusbMonitor(FILE *out, const Options &options, QObject *parent = nullptr);

    void start();

private:
    void onSuit(MotionCaptureSuit_Property kind, uint32_t suitNumber);
    void onFrame(const SensorFrame &frame);
    void printStatus();
    void sendCommands();
    void writeLine(const QByteArray &line);

    FILE *m_out;
    Options m_options;
    QTimer m_statusTimer;
    std::mutex m_outLock; // frames arrive on read threads
    std::map<uint32_t, MotionCaptureSuit *> m_suits;
    std::map<uint32_t, std::vector<MotionCaptureSuit::DVK7SensorStatus>> m_status;
    // Last, so it goes first: its read threads deliver frames until it is gone, and those reach
    // the members above.
    dvusb m_usb;
};
