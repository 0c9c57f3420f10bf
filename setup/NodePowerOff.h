#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

// Switches a suit's nodes off by repeating the command until they must have heard it: a whole
// suit every 25 ms for a second, one node every 30 ms for 600 ms, the first command one interval
// after the sequence starts and the last the first one sent once the time is up. One sequence
// runs at a time; a request made meanwhile starts when it has ended. Driven by a timer on the
// GUI thread, which stays responsive meanwhile.
class NodePowerOff : public QObject
{
    Q_OBJECT
public:
    static constexpr int AllNodes = -1;
    static constexpr int SuitIntervalMs = 25;
    static constexpr int SuitDurationMs = 1000;
    static constexpr int NodeIntervalMs = 30;
    static constexpr int NodeDurationMs = 600;

    // The suit, and the node position or AllNodes.
    struct Target
    {
        uint32_t suitNumber = 0;
        int node = AllNodes;
    };
    using Send = std::function<void(const Target &)>;

    explicit NodePowerOff(Send send, QObject *parent = nullptr);

    void request(const Target &target);
    bool isIdle() const { return !m_running && m_waiting.empty(); }

signals:
    // A sequence sent its last command.
    void sequenceEnded(const NodePowerOff::Target &target);

private:
    void startNext();
    void onTick();

    Send m_send;
    std::deque<Target> m_waiting;
    std::optional<Target> m_running;
    QTimer m_timer;
    QElapsedTimer m_started;
};
