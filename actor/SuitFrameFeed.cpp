/*
 * Routes suit frames to the item registered for their suit number. The constructor hooks new
 * suits, hookSuit connects each one's frame signal to onFrame, and onFrame looks the item up in
 * the table that feed and stop edit under the same mutex.
 */
#include "actor/SuitFrameFeed.h"

#include "actor/ActorItem.h"
#include "device/dvusb.h"

SuitFrameFeed::SuitFrameFeed(dvusb &usb) : m_usb(usb)
{
    connect(
        &usb, &dvusb::newSuitCreated, this,
        [this](MotionCaptureSuit_Property, uint32_t suitNumber) { hookSuit(suitNumber); }, Qt::DirectConnection);
}

void SuitFrameFeed::feed(uint32_t suitNumber, ActorItem *item)
{
    const std::lock_guard<std::mutex> lock(m_itemsMutex);
    m_items[suitNumber] = item;
}

void SuitFrameFeed::stop(uint32_t suitNumber)
{
    const std::lock_guard<std::mutex> lock(m_itemsMutex);
    m_items.erase(suitNumber);
}

void SuitFrameFeed::hookSuit(uint32_t suitNumber)
{
    if (MotionCaptureSuit *suit = m_usb.getMotionCaptureSuit(suitNumber))
        connect(suit, &MotionCaptureSuit::newDatafromSuit, this, &SuitFrameFeed::onFrame, Qt::DirectConnection);
}

void SuitFrameFeed::onFrame(const SensorFrame &frame)
{
    // Held through onNewUsbData, so stop() waits for a running hand-over; an item calling feed()
    // or stop() from there would deadlock.
    const std::lock_guard<std::mutex> lock(m_itemsMutex);
    const auto item = m_items.find(frame.suitNumber());
    if (item != m_items.end())
        item->second->onNewUsbData(frame);
}
