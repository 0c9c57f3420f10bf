#pragma once

#include "device/CaliTypeDef.h"
#include "device/DvusbGlobal.h"
#include "device/MotionCaptureSuit.h"
#include "device/MotionCaptureSuit_Property.h"
#include "device/SensorFrame.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DVUSBDeviceHierarchy;
class QDeviceWatcher;
struct FirmwareInfo;
struct NodeLinkInfo;
struct sendToNode;

// The program's one entry to the suit USB library: finds and follows the routers, routes each
// frame to its suit (creating suits as their numbers appear) and sends node commands.
class DVUSB_EXPORT dvusb : public QObject
{
    Q_OBJECT
public:
    static constexpr uint Version = 0x01030001; // 1.3.0.1
    // A router on the bus that is not being read (it could not be opened, or its worker gave
    // up) is opened again after this, then every RetryMs while that keeps failing.
    static constexpr int FirstRetryMs = 1000;
    static constexpr int RetryMs = 2000;

    explicit dvusb(QObject *parent = nullptr);
    // Stops the watcher, every read worker and every status thread.
    ~dvusb() override;

    // Enumerates the routers and charge plates, prints them and opens the routers. Device
    // changes before it are left to it.
    void initUSB();
    MotionCaptureSuit *getMotionCaptureSuit(uint suitNumber);

    // Node commands: 0 when handed to the worker of the router carrying the suit, else -1.
    int allNodes2Calibration(uint suitNumber, const _cali_TypeDef &cali);
    void clearNodeCalibrationData(uint packageWord);
    void closeAllNodes(uint suitNumber);
    void closeNode(uint packageWord);

    // No firmware transfer and no charge-plate query exist in the library.
    bool updateNode(const FirmwareInfo *records);
    void getNodeInfoFromCharge(int &count, const NodeLinkInfo *records);
    void refreshNodeStatus();

    uint getVersion() const { return Version; }
    DVUSBDeviceHierarchy *getUSBDHierBySuitNumber(uint suitNumber);
    void reSendNewSuitCreateSignal();
    void mcSuitMgrVecPrintf(const std::vector<MotionCaptureSuit *> &suits);

signals:
    void newSuitCreated(MotionCaptureSuit_Property prop, uint32_t suitNumber);
    void usbOpenFailed(std::string desc);
    void usbPlugedUnpluged(uint32_t dvk7RouterCnt);
    // The routers and charge plates on the bus: once initUSB has listed them, then whenever
    // either number changes. GUI thread.
    void deviceCountsChanged(int routers, int chargePlates);

private slots:
    void onRecDataFromHier(const SensorFrame &dataFrame, DVUSBDeviceHierarchy *hier);
    void onRecDataFromHier(const SensorFrame &dataFrame);
    void onRecUnplugUSB(uint32_t suitNumber, DVUSBDeviceHierarchy *hier);
    void slotDeviceChanged(const QString &dev);
    void slotDeviceAdded(const QString &dev);
    void slotDeviceRemoved(const QString &dev);

private:
    using HierarchyList = std::vector<std::unique_ptr<DVUSBDeviceHierarchy>>;

    // Appends one hierarchy (state 1) per device of the table on the bus; -1 when the bus
    // cannot be listed or is empty.
    int getDVUSBDeviceHier(HierarchyList &list);
    // Opens every known router on the bus not yet opened, or whose worker gave up, and plans
    // another try for those that failed; -1 when the bus cannot be listed or is empty.
    int handleDVUSBDeviceHier();
    void scheduleRetry();
    static void vecDVUSBDeviceHier_printf(const HierarchyList &list);
    // Emits deviceCountsChanged when the counts differ from the last ones reported.
    void reportDeviceCounts();
    int sendInstruction(const sendToNode &command);
    std::vector<MotionCaptureSuit *> suitList();

    bool m_usbReady = false;
    bool m_initialised = false; // initUSB has run
    std::mutex m_suitLock;      // guards m_suits; read workers and the GUI thread share it
    std::vector<std::unique_ptr<MotionCaptureSuit>> m_suits;
    HierarchyList m_hierarchies; // GUI thread only
    std::unique_ptr<QDeviceWatcher> m_watcher;
    QTimer m_retry; // GUI thread only
    int m_retryDelayMs = FirstRetryMs;
    int m_reportedRouters = -1; // none reported yet
    int m_reportedChargePlates = -1;
};
