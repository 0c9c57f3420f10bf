/*
 * Keeps the last raw frame per package word in a map ordered by that word, whose bits above the
 * low eight select the suit.
 */
#include "actor/ActorCalibration.h"

#include <iterator>

void ActorCalibration::storeRawFrame(const SensorFrame &frame)
{
    // Copied out of the packed record: try_emplace takes its key by reference.
    const uint32_t key = frame.packageWord;
    const std::lock_guard<std::mutex> lock(m_rawFrameMutex);
    const auto [it, inserted] = m_rawFrames.try_emplace(key, frame);
    // A new key starts from the incoming sequence, a known one from the stored sequence: an
    // incoming 0 is kept as 1, the next frame as 2.
    const auto previous = inserted ? frame.sequence : it->second.sequence;
    it->second = frame;
    it->second.sequence = previous + 1;
}

void ActorCalibration::copyRawFrames(uint32_t suit, SensorFrame *out, int capacity, int &count) const
{
    count = 0;
    const std::lock_guard<std::mutex> lock(m_rawFrameMutex);
    for (const auto &[packageWord, frame] : m_rawFrames) {
        if (count >= capacity)
            break;
        // Word 0x0305 belongs to suit 3.
        if ((packageWord >> 8) == suit && frame.sequence > 0)
            out[count++] = frame;
    }
}

void ActorCalibration::clearRawFrames(uint32_t suit)
{
    const std::lock_guard<std::mutex> lock(m_rawFrameMutex);
    for (auto it = m_rawFrames.begin(); it != m_rawFrames.end();)
        it = (it->first >> 8) == suit ? m_rawFrames.erase(it) : std::next(it);
}
