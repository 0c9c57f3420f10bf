#include "actor/FrameRingBuffer.h"

#include <mutex>

void FrameRingBuffer::push(const KeyFrameData &frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (firstFrameTime_ < 0)
        firstFrameTime_ = frame.time;
    writeIndex_ = (writeIndex_ + 1) % slotCount;
    slots_[static_cast<std::size_t>(writeIndex_)] = frame;
    if (unread_ < slotCount) {
        ++unread_;
        return;
    }
    // The write landed on the oldest unread slot: skip it rather than read it out of order.
    readIndex_ = (readIndex_ + 1) % slotCount;
    ++droppedFrames_;
}

bool FrameRingBuffer::pop(KeyFrameData &out)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (unread_ == 0) {
        lastPopFound_ = false;
        return false;
    }
    out = slots_[static_cast<std::size_t>(readIndex_)];
    readIndex_ = (readIndex_ + 1) % slotCount;
    --unread_;
    lastPopFound_ = true;
    return true;
}

int FrameRingBuffer::droppedFrames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return droppedFrames_;
}

double FrameRingBuffer::firstFrameTime() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return firstFrameTime_;
}

bool FrameRingBuffer::lastPopFound() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastPopFound_;
}

void FrameRingBuffer::setSavedState(std::vector<float> values, std::vector<bool> flags)
{
    std::lock_guard<std::mutex> lock(mutex_);
    stateValues_ = std::move(values);
    stateFlags_ = std::move(flags);
    stateSaved_ = true;
}

bool FrameRingBuffer::stateSaved() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stateSaved_;
}

void FrameRingBuffer::savedState(std::vector<float> &values, std::vector<bool> &flags) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    values = stateValues_;
    flags = stateFlags_;
}

void FrameRingBuffer::copyForcedContact(const ForcedContact &bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    forcedContact_ = bytes;
    forcedContactCopied_ = true;
}

bool FrameRingBuffer::forcedContactCopied() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return forcedContactCopied_;
}

FrameRingBuffer::ForcedContact FrameRingBuffer::forcedContact() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return forcedContact_;
}
