/*
 * Turns the suit library's signals into JSON lines. A new suit is recorded on this object's
 * thread, which then connects to its status and, if asked, its frames. Frames are written at once
 * on the thread that emits them, while node status is only stored, and a one-second timer prints
 * the latest and repeats the node commands. The constructor makes the connections and start()
 * begins the USB work, so no suit is announced before there is a listener. Output from all threads
 * meets in writeLine(), under its lock.
 */
#include "DvusbMonitor.h"

#include "platform/TickCount.h"

namespace {

// Nine significant digits are enough to read a float back exactly.
QByteArray number(double v)
{
    return QByteArray::number(v, 'g', 9);
}

template <typename T, typename F>
QByteArray list(const std::vector<T> &values, F format)
{
    QByteArray out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += format(values[i]);
    }
    return out + ']';
}

const char *kindName(MotionCaptureSuit_Property kind)
{
    switch (kind) {
    case DARVETH_K7:
        return "DARVETH_K7";
    case DARVETH_ORX:
        return "DARVETH_ORX";
    default:
        return "UNSET";
    }
}

} // namespace

DvusbMonitor::DvusbMonitor(FILE *out, const Options &options, QObject *parent)
    : QObject(parent), m_out(out), m_options(options)
{
    // Queued, so onSuit() runs in this object's event loop and the suit map needs no lock.
    connect(&m_usb, &dvusb::newSuitCreated, this, &DvusbMonitor::onSuit, Qt::QueuedConnection);
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, [this] {
        printStatus();
        sendCommands();
    });
}

void DvusbMonitor::start()
{
    m_usb.initUSB();
    m_statusTimer.start();
}

void DvusbMonitor::onSuit(MotionCaptureSuit_Property kind, uint32_t suitNumber)
{
    MotionCaptureSuit *suit = m_usb.getMotionCaptureSuit(suitNumber);
    // A suit announced again is ignored; connecting it twice would write each of its frames twice.
    if (!suit || m_suits.count(suitNumber))
        return;
    m_suits[suitNumber] = suit;
    writeLine("{\"event\":\"suit\",\"suit\":" + QByteArray::number(suitNumber) + ",\"kind\":\"" + kindName(kind)
              + "\"}");
    // With `this` as context, a signal from another thread is queued to this one, so the status
    // map needs no lock either.
    connect(suit, &MotionCaptureSuit::sensorStatusChanged, this,
            [this, suitNumber](std::vector<MotionCaptureSuit::DVK7SensorStatus> records) {
                m_status[suitNumber] = std::move(records);
            });
    // Direct, so onFrame() runs on the emitting thread and must not touch the maps.
    if (m_options.frames)
        connect(suit, &MotionCaptureSuit::newDatafromSuit, this, &DvusbMonitor::onFrame, Qt::DirectConnection);
    sendCommands();
}

void DvusbMonitor::onFrame(const SensorFrame &frame)
{
    const auto q = frame.quaternion();
    writeLine("{\"event\":\"frame\",\"suit\":" + QByteArray::number(frame.suitNumber()) + ",\"node\":"
              + QByteArray::number(frame.nodePosition()) + ",\"counter\":" + QByteArray::number(frame.packetCounter)
              + ",\"quat\":" + list(std::vector<float>(q.begin(), q.end()), [](float v) { return number(v); })
              + ",\"battery\":" + QByteArray::number(frame.battery) + ",\"flags\":" + QByteArray::number(frame.flags)
              + "}");
}

// A suit that has not reported its nodes yet gets no line.
void DvusbMonitor::printStatus()
{
    for (const auto &[n, suit] : m_suits) {
        const auto it = m_status.find(n);
        if (it == m_status.end())
            continue;
        const auto &r = it->second;
        std::vector<int> linked, battery, calibration;
        for (const auto &s : r) {
            linked.push_back(s.link);
            battery.push_back(s.battery);
            calibration.push_back(s.calibration);
        }
        const auto rates = suit->getFrameRates();
        writeLine("{\"event\":\"status\",\"suit\":" + QByteArray::number(n)
                  + ",\"linked\":" + list(linked, [](int v) { return QByteArray(v ? "true" : "false"); })
                  + ",\"battery\":" + list(battery, [](int v) { return QByteArray::number(v); })
                  + ",\"calibration\":" + list(calibration, [](int v) { return QByteArray::number(v); })
                  + ",\"fps\":" + list(rates, [](uint16_t v) { return QByteArray::number(v); }) + "}");
    }
}

// The program repeats its node commands too: a router takes them only once it has reported
// the suit, and the nodes may miss one.
void DvusbMonitor::sendCommands()
{
    // The default of -1 means no command; a suit number has to be in the map first.
    if (m_options.closeAllSuit >= 0 && m_suits.count(uint32_t(m_options.closeAllSuit)))
        m_usb.closeAllNodes(uint(m_options.closeAllSuit));
    if (m_options.calibrateSuit >= 0 && m_suits.count(uint32_t(m_options.calibrateSuit))) {
        const uint64_t now = TickCount::nowMs();
        // One millisecond tick is passed as its low 16 and low 32 bits: 70000 goes in as 4464 and
        // as 70000.
        _cali_TypeDef cali{uint16_t(now), 0, 1000, 6000, uint32_t(now), uint32_t(now)};
        const int rc = m_usb.allNodes2Calibration(uint(m_options.calibrateSuit), cali);
        writeLine("{\"event\":\"command\",\"name\":\"calibrate\",\"suit\":"
                  + QByteArray::number(qlonglong(m_options.calibrateSuit)) + ",\"result\":" + QByteArray::number(rc)
                  + "}");
    }
}

void DvusbMonitor::writeLine(const QByteArray &line)
{
    // Held until the newline is out, so lines from different threads can't mix; the flush lets a
    // reader on a pipe see each line at once.
    std::lock_guard<std::mutex> lock(m_outLock);
    std::fwrite(line.constData(), 1, std::size_t(line.size()), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}
