/*
 * Queues power-off targets and repeats the command for one of them at a time on an interval timer.
 * The waiting queue excludes the running target, which startNext moves into m_running.
 */
#include "setup/NodePowerOff.h"

NodePowerOff::NodePowerOff(Send send, QObject *parent) : QObject(parent), m_send(std::move(send))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &NodePowerOff::onTick);
}

void NodePowerOff::request(const Target &target)
{
    m_waiting.push_back(target);
    if (!m_running)
        startNext();
}

void NodePowerOff::startNext()
{
    if (m_waiting.empty())
        return;
    m_running = m_waiting.front();
    m_waiting.pop_front();
    m_timer.start(m_running->node == AllNodes ? SuitIntervalMs : NodeIntervalMs);
    m_started.start();
}

void NodePowerOff::onTick()
{
    // Copied, since m_running is emptied before the signal reports the target.
    const Target target = *m_running;
    m_send(target);
    const int duration = target.node == AllNodes ? SuitDurationMs : NodeDurationMs;
    // Tested after sending, so the tick that reaches the duration still sends.
    if (m_started.elapsed() < duration)
        return;
    m_timer.stop();
    m_running.reset();
    emit sequenceEnded(target);
    startNext();
}
