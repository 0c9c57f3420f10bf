#pragma once

#include "actor/solver/SolverStateList.h"
#include "animation/CachedStates.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// The solver states of a take, one before each frame. A take that has just written its cache
// reads them back from there and holds in memory only those solved since (an amendment re-solves
// from its first frame to the end); a take read from its cache, or whose cache could not be
// written, holds all of them. The first states lie in the file, up to the first one held in
// memory; the others follow in the memory list. One thread at a time, as the take.
class TakeStates
{
public:
    std::size_t size() const { return m_memoryFrom + m_memory.size(); }
    bool empty() const { return size() == 0; }
    // The value and flag counts of state 0, which every state has; 0 without states.
    std::size_t valueCount() const;
    std::size_t flagCount() const;
    void clear();

    // Drops the file: every state is held in memory, in the list returned for the caller to
    // fill (it keeps its memory from an earlier take).
    SolverStateList &inMemory();
    // The states the file holds, then `after` in memory (it may lie in inMemory()).
    void keepInFile(std::shared_ptr<const CachedStates> file, SolverStateView after);
    bool inFile() const { return m_file != nullptr; }
    // The file's states given again, when it can no longer be read: `solve` fills states
    // 0 .. n - 1 of the list it is handed, n being the file's size; the states in memory stay.
    // Every state is in memory afterwards.
    void replaceFile(const std::function<void(SolverStateList &states, std::size_t n)> &solve);

    // States from..end - 1 are about to be written again, in order: those the file holds move to
    // memory (their old values are dropped), and the list grows to `end` when shorter. States in
    // memory get room for `valueRoom` values and `flagRoom` flags.
    void rewrite(std::size_t from, std::size_t end, std::size_t valueRoom, std::size_t flagRoom);
    // Where state k goes, k at or after the first state in memory.
    SolverStateList::Slot write(std::size_t k, std::size_t valueCount, std::size_t flagCount);

    // State k; false, with `why`, when the file no longer holds it.
    [[nodiscard]] bool read(std::size_t k, SolverState &state, std::string &why) const;
    // Hands states 0 .. end - 1 to `visit` in order, each view valid during its call; false when
    // a state cannot be read (`why` says why) or `visit` returns false.
    [[nodiscard]] bool forEach(std::size_t end, const CachedStates::Visit &visit, std::string &why) const;

    // Bytes of memory the states take (the file's are the system's to cache).
    std::size_t memoryBytes() const { return m_memory.memoryBytes(); }

private:
    std::shared_ptr<const CachedStates> m_file;
    SolverStateList m_memory;
    std::size_t m_memoryFrom = 0; // the first state in memory; 0 without a file
};
