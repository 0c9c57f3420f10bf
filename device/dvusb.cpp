/*
 * Keeps the list of routers and charge plates in step with the USB bus, runs a read worker for
 * each opened router and turns incoming frames into suits. A device change leads to a new listing,
 * the difference goes into m_hierarchies, and handleDVUSBDeviceHier opens what is not yet open.
 * Frames arrive on the read threads, so m_suits is guarded by m_suitLock, while m_hierarchies has
 * no lock and belongs to the GUI thread. Commands go the other way: sendInstruction picks the
 * router by suit number and hands its worker the command.
 */
#include "device/dvusb.h"

#include "device/DVUSBDeviceHierarchy.h"
#include "device/DvPrint.h"
#include "device/NodeTranFrame.h"
#include "device/QDeviceWatcher.h"
#include "device/USBReadWorker.h"
#include "device/UsbDeviceList.h"
#include "device/UsbDeviceTable.h"

#include <QThread>

#include <libusb.h>

#include <algorithm>

namespace {

const char *const openFailedText = "USB device is opened in other software.";

// The same device, not only the same place: one plugged in again there is another device.
bool sameDevice(const DVUSBDeviceHierarchy &a, const DVUSBDeviceHierarchy &b)
{
    // Comparing pointers from two listings relies on libusb returning the same object for a device
    // that stayed connected.
    return a.device() == b.device() && a.role() == b.role();
}

bool contains(const std::vector<std::unique_ptr<DVUSBDeviceHierarchy>> &list, const DVUSBDeviceHierarchy &h)
{
    return std::any_of(list.begin(), list.end(), [&](const auto &other) { return sameDevice(*other, h); });
}

} // namespace

dvusb::dvusb(QObject *parent) : QObject(parent)
{
    // Single shot: a pass with a failed open arms it again through scheduleRetry, so the timer
    // rests once the routers are open.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // A router that keeps failing is tried less often.
        m_retryDelayMs = RetryMs;
        (void)handleDVUSBDeviceHier();
    });
    const int rc = libusb_init(nullptr);
    if (rc != LIBUSB_SUCCESS) {
        dvPrint("[ERROR]<TIME:%lld>libusb cannot be initialised (%s): no router will be found.\r\n", dvTick(),
                libusb_strerror(rc));
        // m_usbReady stays false, so initUSB returns at once and the destructor skips libusb_exit;
        // no watcher is made either.
        return;
    }
    m_usbReady = true;
    // A queued signal copies its arguments through Qt's meta-type system, so the types have to be
    // registered before the first one is queued.
    qRegisterMetaType<MotionCaptureSuit_Property>("MotionCaptureSuit_Property");
    qRegisterMetaType<SensorFrame>("SensorFrame");
    // newSuitCreated carries the suit number across threads.
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<std::vector<MotionCaptureSuit::DVK7SensorStatus>>(
        "std::vector<MotionCaptureSuit::DVK7SensorStatus>");
    m_hierarchies.reserve(32);
    m_suits.reserve(8);

    m_watcher = std::make_unique<QDeviceWatcher>();
    // Direct connections run the slots in the emitting thread. slotDeviceChanged edits
    // m_hierarchies without a lock, so this relies on the watcher emitting in the GUI thread.
    connect(m_watcher.get(), &QDeviceWatcher::deviceAdded, this, &dvusb::slotDeviceAdded, Qt::DirectConnection);
    connect(m_watcher.get(), &QDeviceWatcher::deviceRemoved, this, &dvusb::slotDeviceRemoved, Qt::DirectConnection);
    connect(m_watcher.get(), &QDeviceWatcher::deviceChanged, this, &dvusb::slotDeviceChanged, Qt::DirectConnection);
    (void)m_watcher->start();
}

dvusb::~dvusb()
{
    // The timer and the watcher go first, since either could open a router again while the workers
    // are being stopped.
    m_retry.stop();
    if (m_watcher)
        m_watcher->stop();
    m_watcher.reset();
    // All workers stop together, so silent routers cost one time-out in all, not one each; the
    // last frames and unplugs still find the suits.
    for (const auto &h : m_hierarchies)
        if (h->readWorker())
            h->readWorker()->exitReadWorker();
    // m_suitLock must not be held here: a worker that is still finishing may enter onRecUnplugUSB,
    // which takes that lock, and waiting for the worker would then deadlock.
    m_hierarchies.clear();
    {
        std::lock_guard<std::mutex> lock(m_suitLock);
        m_suits.clear();
    }
    // Comes last, because libusb wants its device handles closed before the context goes.
    if (m_usbReady)
        libusb_exit(nullptr);
}

void dvusb::initUSB()
{
    if (!m_usbReady)
        return;
    // Called again, it adds only what it does not know yet.
    HierarchyList found;
    (void)getDVUSBDeviceHier(found);
    // A device already known keeps its hierarchy and running worker; the fresh duplicate is
    // destroyed together with `found`.
    for (auto &h : found)
        if (!contains(m_hierarchies, *h))
            m_hierarchies.push_back(std::move(h));
    m_initialised = true;
    vecDVUSBDeviceHier_printf(m_hierarchies);
    reportDeviceCounts();
    (void)handleDVUSBDeviceHier();
}

void dvusb::reportDeviceCounts()
{
    const auto count = [this](int role) {
        return int(std::count_if(m_hierarchies.begin(), m_hierarchies.end(),
                                 [role](const auto &h) { return h->role() == role; }));
    };
    const int routers = count(UsbDeviceTable::RoleRouter);
    const int chargePlates = count(UsbDeviceTable::RoleChargePlate);
    // The reported counts start at -1, so the first call emits even for 0 routers and 0 charge
    // plates.
    if (routers == m_reportedRouters && chargePlates == m_reportedChargePlates)
        return;
    m_reportedRouters = routers;
    m_reportedChargePlates = chargePlates;
    emit deviceCountsChanged(routers, chargePlates);
}

int dvusb::getDVUSBDeviceHier(HierarchyList &list)
{
    const UsbDeviceList devices;
    if (!devices.valid())
        return -1;
    for (libusb_device *device : devices) {
        if (!isDVCetifiedUSBDevice(device))
            continue;
        auto h = std::make_unique<DVUSBDeviceHierarchy>();
        h->setLocation(libusb_get_bus_number(device), libusb_get_port_number(device),
                       libusb_get_device_address(device));
        h->setRole(getDVDeviceRole(device));
        h->setDevice(device);
        h->setState(DVUSBDeviceHierarchy::Enumerated);
        list.push_back(std::move(h));
    }
    return 0;
}

int dvusb::handleDVUSBDeviceHier()
{
    // The bus is listed anew, so a known router that has just gone matches nothing here and is
    // left to slotDeviceChanged.
    const UsbDeviceList devices;
    if (!devices.valid())
        return -1;
    bool retry = false;
    for (libusb_device *device : devices) {
        for (const auto &h : m_hierarchies) {
            // Charge plates are listed and counted, but not opened.
            if (h->device() != device || h->role() != UsbDeviceTable::RoleRouter)
                continue;
            if (h->workerFinished()) {
                // The worker gave up on this router; it is still on the bus, so try again.
                h->setReadWorker(nullptr);
                // Puts the router back in the one state that the next check lets through to
                // openRouter.
                h->setState(DVUSBDeviceHierarchy::Enumerated);
            }
            // A router whose worker still runs is skipped, so this pass can be repeated without
            // opening it twice.
            if (h->state() != DVUSBDeviceHierarchy::Enumerated)
                continue;
            std::string error;
            libusb_device_handle *handle = UsbDeviceTable::openRouter(device, error);
            if (!handle) {
                retry = true;
                // One signal for a whole run of failures: later retries stay silent until an open
                // succeeds and clears the flag.
                if (h->openFailureReported())
                    continue;
                h->setOpenFailureReported(true);
                emit usbOpenFailed(std::string(openFailedText) + "\r\n");
                dvPrint("[ERROR]%s (%s)\r\n", openFailedText, error.c_str());
                continue;
            }
            h->setOpenFailureReported(false);
            // A router opened again after its worker gave up passes here with the same hierarchy,
            // and without UniqueConnection each of its frames would be handled twice.
            // DirectConnection handles a frame in the thread that emits it instead of queueing it
            // to the GUI thread.
            connect(h.get(), &DVUSBDeviceHierarchy::routerUnplug, this, &dvusb::onRecUnplugUSB,
                    Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
            connect(h.get(), &DVUSBDeviceHierarchy::newDatafromRWorker, this,
                    qOverload<const SensorFrame &, DVUSBDeviceHierarchy *>(&dvusb::onRecDataFromHier),
                    Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
            auto worker = std::make_unique<USBReadWorker>(handle, h.get());
            // The hierarchy takes ownership before the thread starts, so the worker is already in
            // place when its first frame arrives; this pointer is kept just to start it.
            USBReadWorker *started = worker.get();
            h->setReadWorker(std::move(worker));
            started->start(QThread::InheritPriority);
            h->setState(DVUSBDeviceHierarchy::Opened);
            // libusb does not expose its reference count; the library holds one handle.
            dvPrint("[INFO]<TIME:%lld>Create and start Thread for USB of :<REFCNT %d, BUS %02d, PORT %02d, "
                    "DEVICE %02d>\r\n",
                    dvTick(), 1, h->busNumber(), h->portNumber(), h->deviceAddress());
            // Blocks the calling thread for each router opened: three routers add about 300 ms.
            QThread::msleep(100);
        }
    }
    // One failed router is enough to plan another pass. From a fresh start the tries come after
    // 1000 ms, then every 2000 ms; a pass without a failure returns the delay to 1000.
    if (retry)
        scheduleRetry();
    else
        m_retryDelayMs = FirstRetryMs;
    return 0;
}

void dvusb::scheduleRetry()
{
    // A try already pending is left alone, so several unplugs close together neither postpone it
    // nor add a second one.
    if (!m_retry.isActive())
        m_retry.start(m_retryDelayMs);
}

void dvusb::vecDVUSBDeviceHier_printf(const HierarchyList &list)
{
    for (const auto &h : list)
        h->print();
}

void dvusb::slotDeviceChanged(const QString &)
{
    if (!m_initialised)
        return;
    // An empty bus leaves `found` empty, and each known device then counts as gone.
    HierarchyList found;
    (void)getDVUSBDeviceHier(found);
    // Reconciled by set difference, so several devices going and coming between two changes
    // (an unplug and a re-plug) are all seen.
    bool changed = false;
    for (auto it = m_hierarchies.begin(); it != m_hierarchies.end();) {
        if (contains(found, **it)) {
            ++it;
            continue;
        }
        dvPrint("Detect Device Change, erase device:");
        (*it)->print();
        it = m_hierarchies.erase(it); // stops and deletes its worker
        changed = true;
    }
    for (auto &f : found) {
        if (contains(m_hierarchies, *f))
            continue;
        dvPrint("Detect Device Change, add device:");
        f->print();
        m_hierarchies.push_back(std::move(f));
        changed = true;
    }
    if (changed) {
        // This number covers the whole list, charge plates included; reportDeviceCounts gives the
        // two roles separately.
        emit usbPlugedUnpluged(uint32_t(m_hierarchies.size()));
        reportDeviceCounts();
    } else
        dvPrint("Some Device Disabled or Enabled!\r\n");
    (void)handleDVUSBDeviceHier();
}

void dvusb::slotDeviceAdded(const QString &dev)
{
    dvPrint("TID=%#x %s: add %s", unsigned(dvThreadId()), "dvusb::slotDeviceAdded", dev.toLocal8Bit().constData());
}

void dvusb::slotDeviceRemoved(const QString &dev)
{
    dvPrint("TID=%#x %s: remove %s", unsigned(dvThreadId()), "dvusb::slotDeviceRemoved", dev.toLocal8Bit().constData());
}

// Called directly on the read thread of `hier`. Only the lookup and creation hold the lock; the
// frame and the signal follow after its release, so a receiver may call getMotionCaptureSuit
// without deadlocking. The raw pointer stays good meanwhile: suits are removed only in the
// destructor, after the workers are gone, and growing the vector moves the unique_ptrs, not the
// suits.
void dvusb::onRecDataFromHier(const SensorFrame &dataFrame, DVUSBDeviceHierarchy *hier)
{
    const uint32_t n = dataFrame.suitNumber();
    const auto kind = MotionCaptureSuit_Property(dataFrame.suitKind());
    MotionCaptureSuit *suit = nullptr;
    bool created = false;
    {
        // Lookup and creation under one lock: two routers reporting a new suit at once make one.
        std::lock_guard<std::mutex> lock(m_suitLock);
        const auto it =
            std::find_if(m_suits.begin(), m_suits.end(), [n](const auto &s) { return s->getSuitNumber() == n; });
        // A known suit takes frames from any router: a frame of suit 5 arriving through the router
        // of suit 7 still reaches suit 5, but could not have created it.
        if (it != m_suits.end()) {
            suit = it->get();
        } else if (n == 0 || (hier && hier->suitNumber() != n)) {
            // A suit is made only for the number its router reports as its own: a stray or
            // corrupt packet of another number makes none. 0 is no suit's number.
            return;
        } else {
            m_suits.push_back(std::make_unique<MotionCaptureSuit>(n, kind, hier, false));
            suit = m_suits.back().get();
            // Created on a read thread that ends with its router; the suit lives with the library.
            suit->moveToThread(thread());
            created = true;
        }
    }
    suit->distributeSF(dataFrame);
    // Emitted after distributeSF, so receivers are told of a suit that has already been given its
    // first frame.
    if (created) {
        emit newSuitCreated(kind, n);
        dvPrint("[INFO]<TIME:%lld>Emit newSuitCreated signal packageNum of:0x%08x\r\n", dvTick(), n);
    }
}

void dvusb::onRecDataFromHier(const SensorFrame &dataFrame)
{
    // With no hierarchy the check of the router's own number is skipped, so any unknown number
    // except 0 creates a suit, one without a router.
    onRecDataFromHier(dataFrame, nullptr);
}

// May run on the router's read thread. A QTimer can be started only from its own thread, so
// scheduleRetry is queued to this object's thread instead of being called. The suits themselves
// stay in m_suits and can still be found by number.
void dvusb::onRecUnplugUSB(uint32_t, DVUSBDeviceHierarchy *hier)
{
    {
        // Every suit this router fed forgets it, whatever number the router had learnt: the
        // hierarchy may be destroyed next.
        std::lock_guard<std::mutex> lock(m_suitLock);
        for (const auto &s : m_suits)
            if (s->getPtrDVUSBDeviceHier() == hier)
                s->setPtrDVUSBDeviceHier(nullptr);
    }
    // A router that gave up but stays on the bus is opened again; one that went is left to the
    // device change.
    QMetaObject::invokeMethod(this, &dvusb::scheduleRetry, Qt::QueuedConnection);
}

// The library keeps ownership. The pointer holds until the destructor, because no suit is removed
// earlier, even when its router goes.
MotionCaptureSuit *dvusb::getMotionCaptureSuit(uint suitNumber)
{
    std::lock_guard<std::mutex> lock(m_suitLock);
    for (const auto &s : m_suits)
        if (s->getSuitNumber() == suitNumber)
            return s.get();
    return nullptr;
}

// Reads m_hierarchies without a lock, so it belongs on the GUI thread; the result is valid only
// until a device change erases that router.
DVUSBDeviceHierarchy *dvusb::getUSBDHierBySuitNumber(uint suitNumber)
{
    for (const auto &h : m_hierarchies)
        if (h->suitNumber() == suitNumber)
            return h.get();
    return nullptr;
}

int dvusb::sendInstruction(const sendToNode &command)
{
    // The low 8 bits address the node and the rest is the suit: 0x1203 means suit 0x12, node 3.
    const uint32_t n = command.packageWord >> 8;
    // Routers that have not delivered a packet hold 0, so suit 0 would match any of them.
    DVUSBDeviceHierarchy *h = n == 0 ? nullptr : getUSBDHierBySuitNumber(n);
    if (!h) {
        dvPrint("Do not find pack.\r\n");
        return -1;
    }
    USBReadWorker *worker = h->readWorker();
    // A router that is known but could not be opened has no worker.
    if (!worker) {
        dvPrint("USB readworker is nullptr, abort send msg to node.\r\n");
        return -1;
    }
    // A worker that gave up stays attached until handleDVUSBDeviceHier replaces it, so having a
    // worker does not prove that its loop still runs.
    if (worker->loopEnded()) {
        dvPrint("USB readworker is not running, abort send msg to node.\r\n");
        return -1;
    }
    return worker->onSend2Node(nodeTran_ST2RT_TypeDef(command));
}

int dvusb::allNodes2Calibration(uint suitNumber, const _cali_TypeDef &cali)
{
    return sendInstruction(sendToNode::calibrateAll(suitNumber, cali));
}

void dvusb::clearNodeCalibrationData(uint packageWord)
{
    (void)sendInstruction(sendToNode::make(sendToNode::KindNodeControl, sendToNode::CmdClearCalibration, packageWord));
}

// Builds the word that sendInstruction takes apart again: suit 0x12 becomes 0x1200, plus AllNodes
// as the node part. The result is dropped, so an undeliverable command shows only in the log.
void dvusb::closeAllNodes(uint suitNumber)
{
    (void)sendInstruction(
        sendToNode::make(sendToNode::KindNodeControl, sendToNode::CmdClose, (suitNumber << 8) + sendToNode::AllNodes));
}

void dvusb::closeNode(uint packageWord)
{
    (void)sendInstruction(sendToNode::make(sendToNode::KindNodeControl, sendToNode::CmdClose, packageWord));
}

bool dvusb::updateNode(const FirmwareInfo *)
{
    return false;
}

void dvusb::getNodeInfoFromCharge(int &, const NodeLinkInfo *) {}

void dvusb::refreshNodeStatus() {}

// Copies the pointers under the lock, so callers can walk the suits and emit signals without
// holding it.
std::vector<MotionCaptureSuit *> dvusb::suitList()
{
    std::lock_guard<std::mutex> lock(m_suitLock);
    std::vector<MotionCaptureSuit *> out;
    for (const auto &s : m_suits)
        out.push_back(s.get());
    return out;
}

// Lets a receiver that connected late learn of the existing suits. Receivers connected earlier are
// told again, so they must cope with a number they already know.
void dvusb::reSendNewSuitCreateSignal()
{
    for (MotionCaptureSuit *s : suitList()) {
        emit newSuitCreated(s->getSuitProperty(), s->getSuitNumber());
        dvPrint("[INFO]<TIME:%lld>Resend newSuitCreated signal suitNumber:0x%08x.\r\n", dvTick(), s->getSuitNumber());
    }
}

void dvusb::mcSuitMgrVecPrintf(const std::vector<MotionCaptureSuit *> &suits)
{
    if (suits.empty()) {
        dvPrint("[WARN]mcSuitMgr is empty.\r\n");
        return;
    }
    for (MotionCaptureSuit *s : suits)
        MotionCaptureSuit::motionCaptureSuitPrintf(*s);
}
