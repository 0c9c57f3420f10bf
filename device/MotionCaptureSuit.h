#pragma once

#include "device/DvusbGlobal.h"
#include "device/MotionCaptureSuit_Property.h"
#include "device/SensorFrame.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class DVUSBDeviceHierarchy;
class DVK7_SuitStatusProber;
struct SensorNodeState;

// One suit number's nodes: the last frame and status of each, a status thread that reports
// link, battery, magnetic and calibration state every 100 ms, and every frame passed on.
class DVUSB_EXPORT MotionCaptureSuit : public QObject
{
    Q_OBJECT
public:
    // 8 bytes per node: each value followed by 1 when it changed in the last status cycle.
    struct DVK7SensorStatus
    {
        uint8_t link;
        uint8_t linkChanged;
        uint8_t battery;
        uint8_t batteryChanged;
        uint8_t magnetic;
        uint8_t magneticChanged;
        uint8_t calibration; // 3 = calibrated
        uint8_t calibrationChanged;
    };

    static constexpr uint8_t NodeCount = 17;
    static constexpr uint8_t ExtendedNodeCount = 32;
    static constexpr uint64_t LinkTimeoutMs = 1000;

    MotionCaptureSuit();
    MotionCaptureSuit(uint suitNumber, MotionCaptureSuit_Property prop, DVUSBDeviceHierarchy *hier, bool extended);
    ~MotionCaptureSuit() override;

    // Passes the frame on, then stores it in its node's state.
    void distributeSF(const SensorFrame &sf);
    // One status cycle; emits sensorStatusChanged.
    void calcUpdateSensorsStat(bool linkCycle, bool rateCycle);

    uint getSuitNumber() const { return m_suitNumber; }
    MotionCaptureSuit_Property getSuitProperty() const { return m_property; }
    bool getExtenseMode() const { return m_extended; }
    DVUSBDeviceHierarchy *getPtrDVUSBDeviceHier() const { return m_router.load(std::memory_order_acquire); }
    std::string getSuitName() const;
    // Zeros for a position without node state.
    std::vector<float> getLastQuatByIndexInSuit(uint8_t index) const;
    std::vector<float> getLastLocByIndexInSuit(uint8_t index) const;
    // Frames each node delivered in the last rate period, in node order.
    std::vector<uint16_t> getFrameRates() const;

    void setSuitNumber(uint suitNumber);
    void setSuitProperty(MotionCaptureSuit_Property prop);
    void setExtenseMode(bool extended) { m_extended = extended; }
    void setPtrDVUSBDeviceHier(DVUSBDeviceHierarchy *hier) { m_router.store(hier, std::memory_order_release); }

    static void motionCaptureSuitPrintf(MotionCaptureSuit &suit);
    static void dvk7SensorStatusVecPrintf(std::vector<MotionCaptureSuit::DVK7SensorStatus> vec);

signals:
    void sensorStatusChanged(std::vector<MotionCaptureSuit::DVK7SensorStatus> vec);
    void newDatafromSuit(const SensorFrame &sf);

private:
    uint m_suitNumber = 0;
    std::string m_name = "Actor";
    MotionCaptureSuit_Property m_property = DARVETH_UNSET;
    bool m_extended = false;
    std::atomic<DVUSBDeviceHierarchy *> m_router{nullptr};

    mutable std::mutex m_lock; // guards the node states and status records
    std::vector<SensorNodeState> m_nodes;
    std::vector<DVK7SensorStatus> m_status;
    DVK7_SuitStatusProber *m_prober = nullptr; // child; stopped before the node states go
};

static_assert(sizeof(MotionCaptureSuit::DVK7SensorStatus) == 8);

Q_DECLARE_METATYPE(std::vector<MotionCaptureSuit::DVK7SensorStatus>)
