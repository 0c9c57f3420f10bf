/*
 * Keeps the latest state of each sensor node in a suit and reports it to receivers. Incoming
 * frames enter through distributeSF, which passes them on and then updates the node they belong
 * to. A status thread calls calcUpdateSensorsStat periodically to derive link, frame rate and
 * change marks from those nodes and emit the records. One mutex guards nodes and records between
 * the two paths and the getters; it is never held while a signal is emitted.
 */
#include "device/MotionCaptureSuit.h"

#include "device/DVK7_SuitStatusProber.h"
#include "device/DvPrint.h"
#include "device/SensorNodeState.h"
#include "platform/TickCount.h"

#include <cinttypes>

namespace {

// Stores `value` in the record field and marks whether it changed.
void track(uint8_t &field, uint8_t &changed, uint8_t value)
{
    // The comparison must come before the store. A mark lasts for one update: battery 80 to 79
    // sets it, and a second 79 clears it.
    changed = field != value;
    field = value;
}

} // namespace

// Creates the status records but fills in no nodes and starts no status thread.
MotionCaptureSuit::MotionCaptureSuit() : m_status(NodeCount, DVK7SensorStatus{}) {}

MotionCaptureSuit::MotionCaptureSuit(uint suitNumber, MotionCaptureSuit_Property prop, DVUSBDeviceHierarchy *hier,
                                     bool extended)
    : m_suitNumber(suitNumber),
      m_property(prop),
      m_extended(extended),
      m_router(hier),
      // Receivers read 17 records whatever the suit, so every suit emits 17; only those of a
      // K7 suit outside extended mode ever change.
      m_status(NodeCount, DVK7SensorStatus{})
{
    // Other suit types get no nodes, so their frames are passed on but not recorded, and the index
    // getters return zeros.
    if (prop == DARVETH_K7) {
        const uint8_t count = extended ? ExtendedNodeCount : NodeCount;
        m_nodes.resize(count);
        for (uint8_t i = 0; i < count; ++i) {
            m_nodes[i].suitNumber = suitNumber;
            m_nodes[i].nodePosition = i;
        }
    }
    // The thread starts last because it walks the node list, which is filled above without the
    // lock.
    m_prober = new DVK7_SuitStatusProber(this, this);
    m_prober->setFrequency(DVK7_SuitStatusProber::MaxRateHz);
    m_prober->start(QThread::InheritPriority);
}

MotionCaptureSuit::~MotionCaptureSuit()
{
    // The status thread reads the node states; it ends before they do.
    delete m_prober;
}

// Emits before taking the lock, so a directly connected receiver can call the getters without
// deadlocking on the non-recursive mutex. A frame whose position lies outside the node list still
// reaches receivers but changes no state.
void MotionCaptureSuit::distributeSF(const SensorFrame &sf)
{
    // Receivers run first: during the emission the getters still give the previous frame.
    emit newDatafromSuit(sf);
    const uint8_t position = sf.nodePosition();
    std::lock_guard<std::mutex> lock(m_lock);
    if (position >= m_nodes.size())
        return;
    SensorNodeState &node = m_nodes[position];
    ++node.framesReceived;
    node.lastFrame = sf;
    // A battery value of 0 leaves the last known level in place, while the magnetic and
    // calibration values are overwritten by every frame.
    if (sf.battery != 0)
        node.battery = sf.battery;
    node.magnetic = sf.magnetic;
    node.calibration = sf.calibrationState();
    node.lastReceiveMs = uint64_t(sf.receiveTimeMs);
}

// The two flags choose which derived values are refreshed; the records are compared and emitted on
// each call, even when nothing changed.
void MotionCaptureSuit::calcUpdateSensorsStat(bool linkCycle, bool rateCycle)
{
    std::vector<DVK7SensorStatus> copy;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const uint64_t now = TickCount::nowMs();
        for (SensorNodeState &node : m_nodes) {
            // A node that never delivered a frame has no link, whatever the clock reads.
            if (linkCycle)
                node.link = node.framesReceived > 0 && now - node.lastReceiveMs < LinkTimeoutMs;
            if (rateCycle) {
                // Frames since the previous rate cycle: a count going from 1000 to 1096 gives 96.
                // The prober asks for this every 1000 ms of summed intervals, so the figure is
                // roughly frames per second.
                node.frameRate = uint16_t(node.framesReceived - node.framesAtRateTick);
                node.framesAtRateTick = node.framesReceived;
            }
        }
        // An extended suit skips this step, so its records keep their initial values although its
        // nodes are still updated above.
        if (!m_extended) {
            for (std::size_t i = 0; i < m_nodes.size() && i < m_status.size(); ++i) {
                const SensorNodeState &node = m_nodes[i];
                DVK7SensorStatus &s = m_status[i];
                track(s.link, s.linkChanged, node.link ? 1 : 0);
                track(s.battery, s.batteryChanged, node.battery);
                track(s.magnetic, s.magneticChanged, node.magnetic);
                track(s.calibration, s.calibrationChanged, uint8_t(node.calibration));
            }
        }
        // The copy is taken under the lock and emitted after it is released, so receivers get a
        // consistent set and may call back into the suit.
        copy = m_status;
    }
    emit sensorStatusChanged(std::move(copy));
}

std::string MotionCaptureSuit::getSuitName() const
{
    char number[16];
    // Suit 0x2a yields "_0x0000002a": 11 characters and the terminator, within the 16 available,
    // as a 32-bit number never needs more than eight hex digits.
    std::snprintf(number, sizeof number, "_0x%08x", m_suitNumber);
    return m_name + number;
}

// Returns four values whatever the index; one beyond the node list gives four zeros, which is not
// a valid rotation, so callers can tell it from a real one.
std::vector<float> MotionCaptureSuit::getLastQuatByIndexInSuit(uint8_t index) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (index >= m_nodes.size())
        return std::vector<float>(4, 0.0f);
    const auto q = m_nodes[index].lastFrame.quaternion();
    return {q.begin(), q.end()};
}

// Always three values; an unknown index gives zeros, which cannot be told apart from a location at
// the origin.
std::vector<float> MotionCaptureSuit::getLastLocByIndexInSuit(uint8_t index) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (index >= m_nodes.size())
        return std::vector<float>(3, 0.0f);
    const auto v = m_nodes[index].lastFrame.locationVector();
    return {v.begin(), v.end()};
}

// One entry per node in position order, so the result is empty for a suit without nodes. Values
// change only on a rate cycle.
std::vector<uint16_t> MotionCaptureSuit::getFrameRates() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<uint16_t> out;
    for (const SensorNodeState &node : m_nodes)
        out.push_back(node.frameRate);
    return out;
}

void MotionCaptureSuit::setSuitNumber(uint suitNumber)
{
    // Zero counts as not yet set. Replacing any other number logs a warning but still takes
    // effect.
    if (m_suitNumber != 0)
        dvPrint("[WARN]suitNumber Overwrite!old value:0x%08x new value:0x%08x.\r\n", m_suitNumber, suitNumber);
    m_suitNumber = suitNumber;
}

void MotionCaptureSuit::setSuitProperty(MotionCaptureSuit_Property prop)
{
    if (m_property != DARVETH_UNSET)
        dvPrint("[WARN]suitProperty Overwrite!old value:0x%01x new value:0x%01x.\r\n", unsigned(m_property),
                unsigned(prop));
    m_property = prop;
}

void MotionCaptureSuit::motionCaptureSuitPrintf(MotionCaptureSuit &suit)
{
    dvPrint("<TIME:%lld><%s>", dvTick(), suit.getSuitName().c_str());
    dvPrint("[INFO]<SuitNumber:0x%08x><packageProperty:%s><extense:%d>\r\n", suit.m_suitNumber,
            suit.m_property == DARVETH_K7 ? "DARVETH_K7" : "DARVETH_ORX", int(suit.m_extended));
    // Taken only after the header lines and held through the loop, so the listed nodes all belong
    // to one moment.
    std::lock_guard<std::mutex> lock(suit.m_lock);
    for (std::size_t i = 0; i < suit.m_nodes.size(); ++i) {
        const SensorNodeState &n = suit.m_nodes[i];
        dvPrint("  %02d/PCNT:%08lld/BTY:%03d/SIG:%02d/FR:%02d ", int(n.nodePosition),
                static_cast<long long>(n.framesReceived), int(n.battery), int(n.link), int(n.frameRate));
        if (i % 4 == 0)
            dvPrint("\r\n");
    }
    dvPrint("\r\n");
}

void MotionCaptureSuit::dvk7SensorStatusVecPrintf(std::vector<MotionCaptureSuit::DVK7SensorStatus> vec)
{
    dvPrint("[INFO]<TIME:%lld>SensorStatus Vector\r\n", dvTick());
    for (const DVK7SensorStatus &s : vec)
        dvPrint("LINK:%02d %01d BTY:%03d %01d MAGD:%02d %01d CALI:%02d %01d\r\n", s.link, s.linkChanged ? 1 : 0,
                s.battery, s.batteryChanged ? 1 : 0, s.magnetic ? 1 : 0, s.magneticChanged ? 1 : 0, s.calibration,
                s.calibrationChanged ? 1 : 0);
    dvPrint("\r\n");
}
