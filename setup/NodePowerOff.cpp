#include "setup/NodePowerOff.h"

NodePowerOff::NodePowerOff(Send send, QObject *parent) : QObject(parent), send(std::move(send))
{
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &NodePowerOff::onTick);
}

void NodePowerOff::request(const Target &target)
{
    waiting.push_back(target);
    if (!running)
        startNext();
}

void NodePowerOff::startNext()
{
    if (waiting.empty())
        return;
    running = waiting.front();
    waiting.pop_front();
    timer.start(running->node == AllNodes ? SuitIntervalMs : NodeIntervalMs);
    started.start();
}

void NodePowerOff::onTick()
{
    const Target target = *running;
    send(target);
    const int duration = target.node == AllNodes ? SuitDurationMs : NodeDurationMs;
    if (started.elapsed() < duration)
        return;
    timer.stop();
    running.reset();
    emit sequenceEnded(target);
    startNext();
}
