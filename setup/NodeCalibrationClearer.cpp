/*
 * Works through a queue of clear requests whose front entry is the running one, driven by a
 * single-shot timer that each step arms again. A single node is sent for at once and then again on
 * 20 ms marks while it still shows calibrated. A clear of all nodes makes passes over the
 * positions, one command per timer shot, until a pass finds nothing to send or the time is up.
 * finishFront then removes the entry and starts the next.
 */
#include "setup/NodeCalibrationClearer.h"

#include "actor/AppContext.h"
#include "device/dvusb.h"
#include "platform/TickCount.h"

NodeCalibrationClearer::NodeCalibrationClearer(CalibratedProbe calibratedProbe, QObject *parent)
    : QObject(parent), m_calibrated(std::move(calibratedProbe)), m_send([](uint32_t packageWord) {
          if (dvusb *usb = AppContext::instance()->dvusb)
              usb->clearNodeCalibrationData(packageWord);
      })
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &NodeCalibrationClearer::step);
}

void NodeCalibrationClearer::clearNode(uint32_t suitNumber, int position)
{
    m_requests.push_back({suitNumber, position});
    // The running request stays in the queue, so a size of 1 means that nothing was running
    // before.
    if (m_requests.size() == 1)
        startFront();
}

void NodeCalibrationClearer::clearAll(uint32_t suitNumber)
{
    clearNode(suitNumber, -1);
}

void NodeCalibrationClearer::startFront()
{
    const Request request = m_requests.front();
    m_startTick = TickCount::nowMs();
    if (request.position >= 0) {
        sendFor(request, request.position);
        m_timer.start(RepeatMs);
    } else {
        m_passSent = false;
        continuePass(request, 0);
    }
}

void NodeCalibrationClearer::step()
{
    // A copy, because finishFront removes the queue entry while the callers up the stack still
    // hold their reference.
    const Request request = m_requests.front();
    if (request.position >= 0)
        stepNode(request);
    else
        stepAll(request);
}

void NodeCalibrationClearer::stepNode(const Request &request)
{
    // Checks fall on the 20 ms marks after the first send; a late one skips the marks it
    // missed rather than sending them all at once. The check at or after the limit still sends.
    const int64_t elapsed = elapsedMs();
    if (m_calibrated(request.position))
        sendFor(request, request.position);
    if (elapsed >= LimitMs) {
        finishFront();
        return;
    }
    // At 47 ms elapsed this waits 20 - 7 = 13 ms, up to the 60 ms mark.
    m_timer.start(int(RepeatMs - elapsed % RepeatMs));
}

void NodeCalibrationClearer::stepAll(const Request &request)
{
    sendFor(request, m_passPosition);
    m_passSent = true;
    continuePass(request, m_passPosition + 1);
}

void NodeCalibrationClearer::continuePass(const Request &request, int position)
{
    while (position < NodeCount && !m_calibrated(position))
        ++position;
    if (position < NodeCount) {
        m_passPosition = position;
        m_timer.start(SpacingMs);
        return;
    }
    // The limit is tested only between passes, so a pass under way is completed. Clearing
    // m_passSent keeps the recursion one level deep: the new pass either arms the timer or
    // finishes.
    if (m_passSent && elapsedMs() < LimitMs) {
        m_passSent = false;
        continuePass(request, 0);
        return;
    }
    finishFront();
}

void NodeCalibrationClearer::finishFront()
{
    m_requests.pop_front();
    if (!m_requests.empty())
        startFront();
}

void NodeCalibrationClearer::sendFor(const Request &request, int position)
{
    // Suit 3 and position 5 give 3 × 256 + 5 = 773.
    m_send(request.suitNumber * 256 + uint32_t(position));
}

int64_t NodeCalibrationClearer::elapsedMs() const
{
    return int64_t(TickCount::nowMs() - m_startTick);
}
