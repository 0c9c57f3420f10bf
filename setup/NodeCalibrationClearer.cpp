#include "setup/NodeCalibrationClearer.h"

#include "actor/AppContext.h"
#include "device/dvusb.h"
#include "platform/TickCount.h"

NodeCalibrationClearer::NodeCalibrationClearer(CalibratedProbe calibratedProbe, QObject *parent)
    : QObject(parent), calibrated(std::move(calibratedProbe)), send([](uint32_t packageWord) {
          if (dvusb *usb = AppContext::instance()->dvusb)
              usb->clearNodeCalibrationData(packageWord);
      })
{
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &NodeCalibrationClearer::step);
}

void NodeCalibrationClearer::clearNode(uint32_t suitNumber, int position)
{
    requests.push_back({suitNumber, position});
    if (requests.size() == 1)
        startFront();
}

void NodeCalibrationClearer::clearAll(uint32_t suitNumber)
{
    clearNode(suitNumber, -1);
}

void NodeCalibrationClearer::startFront()
{
    const Request request = requests.front();
    startTick = TickCount::nowMs();
    if (request.position >= 0) {
        sendFor(request, request.position);
        timer.start(RepeatMs);
    } else {
        passSent = false;
        continuePass(request, 0);
    }
}

void NodeCalibrationClearer::step()
{
    const Request request = requests.front();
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
    if (calibrated(request.position))
        sendFor(request, request.position);
    if (elapsed >= LimitMs) {
        finishFront();
        return;
    }
    timer.start(int(RepeatMs - elapsed % RepeatMs));
}

void NodeCalibrationClearer::stepAll(const Request &request)
{
    sendFor(request, passPosition);
    passSent = true;
    continuePass(request, passPosition + 1);
}

void NodeCalibrationClearer::continuePass(const Request &request, int position)
{
    while (position < NodeCount && !calibrated(position))
        ++position;
    if (position < NodeCount) {
        passPosition = position;
        timer.start(SpacingMs);
        return;
    }
    if (passSent && elapsedMs() < LimitMs) {
        passSent = false;
        continuePass(request, 0);
        return;
    }
    finishFront();
}

void NodeCalibrationClearer::finishFront()
{
    requests.pop_front();
    if (!requests.empty())
        startFront();
}

void NodeCalibrationClearer::sendFor(const Request &request, int position)
{
    send(request.suitNumber * 256 + uint32_t(position));
}

int64_t NodeCalibrationClearer::elapsedMs() const
{
    return int64_t(TickCount::nowMs() - startTick);
}
