#pragma once

#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <mutex>

class MotionCaptureSuit;

// A suit's status thread: a status cycle every interval, a frame-rate cycle every rate period.
class DVK7_SuitStatusProber : public QThread
{
    Q_OBJECT
public:
    static constexpr unsigned MaxRateHz = 10;
    static constexpr unsigned MinRateHz = 1;
    static constexpr unsigned RatePeriodMs = 1000;

    explicit DVK7_SuitStatusProber(MotionCaptureSuit *suit, QObject *parent = nullptr);
    // Wakes and stops the thread and waits for it.
    ~DVK7_SuitStatusProber() override;

    void setFrequency(unsigned rateHz);

protected:
    void run() override;

private:
    MotionCaptureSuit *m_suit;
    unsigned m_rateHz = MaxRateHz;
    unsigned m_intervalMs = 1000 / MaxRateHz;
    unsigned m_elapsedMs = 0;
    std::mutex m_wakeLock; // lets the destructor cut the interval short
    std::condition_variable m_wake;
    bool m_stop = false;
};
