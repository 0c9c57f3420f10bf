#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>

// Clears the magnetic calibration of a suit's nodes, one node or every calibrated node, by
// repeating the clear command while the node table still shows a node calibrated. The
// repetitions run on a timer of the GUI thread, so the table keeps updating between them, and
// end by the system tick, however late a busy GUI thread runs them; one clear runs at a time
// and later requests wait their turn.
class NodeCalibrationClearer : public QObject
{
    Q_OBJECT
public:
    // Sends the clear command for suit number × 256 + node position.
    using Sender = std::function<void(uint32_t packageWord)>;
    // Whether the node at a position shows itself calibrated right now.
    using CalibratedProbe = std::function<bool(int position)>;

    static constexpr int NodeCount = 17;
    // A single node is checked this often after the first send...
    static constexpr int RepeatMs = 20;
    // ...and every clear stops repeating this long after it began.
    static constexpr int LimitMs = 1000;
    // The spacing of the commands of a clear of every node.
    static constexpr int SpacingMs = 5;

    NodeCalibrationClearer(CalibratedProbe calibrated, QObject *parent = nullptr);

    // The USB library's sender unless replaced.
    void setSender(Sender sender) { m_send = std::move(sender); }
    void clearNode(uint32_t suitNumber, int position);
    void clearAll(uint32_t suitNumber);
    bool isRunning() const { return !m_requests.empty(); }

private:
    struct Request
    {
        uint32_t suitNumber;
        int position; // -1: every calibrated node
    };

    void startFront();
    void step();
    void stepNode(const Request &request);
    void stepAll(const Request &request);
    // Schedules the next step of a pass from `position` on, or ends the pass.
    void continuePass(const Request &request, int position);
    void finishFront();
    void sendFor(const Request &request, int position);
    // Milliseconds of the system tick since the running clear began.
    int64_t elapsedMs() const;

    CalibratedProbe m_calibrated;
    Sender m_send;
    std::deque<Request> m_requests; // the front one is running
    QTimer m_timer;
    uint64_t m_startTick = 0; // when the running clear began
    int m_passPosition = 0;   // the node a pass sends for when its timer fires
    bool m_passSent = false;
};
