#pragma once

#include "actor/KeyFrameData.h"
#include "actor/solver/BoneRecords.h"

#include <mutex>

#include <array>
#include <vector>

// Carries one recorded actor's frames from its update callback (GUI thread) to the record
// thread: 1080 slots written in order and wrapping, plus the solver state and forced-contact
// bytes taken when the recording began. Every field is guarded by the one mutex.
class FrameRingBuffer
{
public:
    static constexpr int slotCount = 1080;
    using ForcedContact = ifDerivation; // left support, right support, forced mode

    // Stores a copy in the next slot. The first frame's time becomes the start time. When the
    // writer laps the reader the oldest unread frame is dropped and counted, so every frame
    // popped is returned once and in order.
    void push(const KeyFrameData &frame);
    // Returns every frame pushed once, in push order, from the first: a take's saved solver
    // state is the state before its first frame, so none may be skipped, however late the
    // reader starts. False when nothing is ready.
    [[nodiscard]] bool pop(KeyFrameData &out);

    double firstFrameTime() const;
    bool lastPopFound() const;
    // Frames dropped unread because the reader fell a whole ring behind.
    int droppedFrames() const;

    // Written once by the update callback when recording starts.
    void setSavedState(std::vector<float> values, std::vector<bool> flags);
    bool stateSaved() const;
    void savedState(std::vector<float> &values, std::vector<bool> &flags) const;

    // Overwritten at every frame; the copied flag is set by the first copy.
    void copyForcedContact(const ForcedContact &bytes);
    bool forcedContactCopied() const;
    ForcedContact forcedContact() const;

    // Record thread only: the state block and forced-contact record are in the file.
    bool headerWritten = false;

private:
    mutable std::mutex m_mutex;
    std::array<KeyFrameData, slotCount> m_slots;
    int m_writeIndex = -1;
    int m_readIndex = 0;
    int m_unread = 0;
    bool m_lastPopFound = false;
    int m_droppedFrames = 0;
    double m_firstFrameTime = -0.1;
    std::vector<float> m_stateValues;
    std::vector<bool> m_stateFlags;
    bool m_stateSaved = false;
    ForcedContact m_forcedContact{};
    bool m_forcedContactCopied = false;
};
