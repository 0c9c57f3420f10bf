#pragma once

#include <QObject>

#include <cstdint>
#include <map>
#include <mutex>

class ActorItem;
class dvusb;
struct SensorFrame;

// Hands each suit's frames, on the router read thread that received them, to the item fed for
// that suit. The suit's frame signal is hooked on the read thread itself the moment the suit
// appears, and frames reach an item through a table under a mutex, so the hand-over between the
// threads is plain to the race checker (Qt's own connection lock is not). Frames of a suit with
// no item are dropped. Destroy the dvusb object first, so that no read thread still reaches it.
class SuitFrameFeed : public QObject
{
    Q_OBJECT
public:
    explicit SuitFrameFeed(dvusb &usb);

    // From now on `item` receives the suit's frames (GUI thread).
    void feed(uint32_t suitNumber, ActorItem *item);
    // When this returns no read thread is inside the item any more, so it may go (GUI thread).
    void stop(uint32_t suitNumber);

private:
    void hookSuit(uint32_t suitNumber);     // read thread
    void onFrame(const SensorFrame &frame); // read thread

    dvusb &m_usb;
    std::mutex m_itemsMutex;
    std::map<uint32_t, ActorItem *> m_items;
};
