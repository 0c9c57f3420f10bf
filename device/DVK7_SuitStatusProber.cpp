#include "device/DVK7_SuitStatusProber.h"

#include "device/DvPrint.h"
#include "device/MotionCaptureSuit.h"

#include <algorithm>

DVK7_SuitStatusProber::DVK7_SuitStatusProber(MotionCaptureSuit *suit, QObject *parent) : QThread(parent), m_suit(suit)
{
}

DVK7_SuitStatusProber::~DVK7_SuitStatusProber()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_stop = true;
    }
    m_wake.notify_all();
    requestInterruption();
    wait();
    // The thread's last look at this object was under the lock; taking it once more orders that
    // look before the object goes, for checkers that cannot see inside QThread::wait.
    std::lock_guard<std::mutex> lock(m_wakeLock);
}

void DVK7_SuitStatusProber::setFrequency(unsigned rateHz)
{
    m_rateHz = std::clamp(rateHz, MinRateHz, MaxRateHz);
    m_intervalMs = 1000 / m_rateHz;
    dvPrint("Set freq to %02uHz\r\n", m_rateHz);
    dvPrint("Set interval to %02u ms.\r\n", m_intervalMs);
}

void DVK7_SuitStatusProber::run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_wakeLock);
            if (m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs), [this] { return m_stop; }))
                return;
        }
        if (!m_suit)
            continue;
        m_elapsedMs += m_intervalMs;
        const bool rateCycle = m_elapsedMs >= RatePeriodMs;
        if (rateCycle)
            m_elapsedMs = 0;
        m_suit->calcUpdateSensorsStat(true, rateCycle);
    }
}
