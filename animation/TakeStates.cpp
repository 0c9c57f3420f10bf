/*
 * Presents one run of states split at m_memoryFrom: state k comes from the file below the split
 * and from m_memory[k - m_memoryFrom] at or above it. keepInFile() puts the split at the file's
 * size, rewrite() lowers it, and the calls that drop the file set it to 0. A split above 0
 * therefore implies a file.
 */
#include "animation/TakeStates.h"

#include <algorithm>
#include <utility>

void TakeStates::clear()
{
    m_file.reset();
    m_memoryFrom = 0;
    m_memory.clear();
}

std::size_t TakeStates::valueCount() const
{
    if (m_memoryFrom > 0)
        return m_file->valueCount();
    return m_memory.empty() ? 0 : m_memory.front().valueCount;
}

std::size_t TakeStates::flagCount() const
{
    if (m_memoryFrom > 0)
        return m_file->flagCount();
    return m_memory.empty() ? 0 : m_memory.front().flagCount;
}

SolverStateList &TakeStates::inMemory()
{
    m_file.reset();
    m_memoryFrom = 0;
    return m_memory;
}

void TakeStates::keepInFile(std::shared_ptr<const CachedStates> file, SolverStateView after)
{
    // Copied first, because `after` may view the very list that the reset below reuses.
    const SolverState last = after.state();
    m_memory.reset(1, last.values.size(), last.flags.size());
    m_memory.assign(0, last);
    m_file = std::move(file);
    m_memoryFrom = m_file->size();
}

void TakeStates::replaceFile(const std::function<void(SolverStateList &states, std::size_t n)> &solve)
{
    if (!m_file)
        return;
    // A separate list, since the states in m_memory must survive until they are copied behind the
    // solved ones.
    SolverStateList all;
    all.reset(size(), m_file->valueCount(), m_file->flagCount());
    solve(all, m_memoryFrom);
    for (std::size_t k = m_memoryFrom; k < size(); ++k)
        all.assign(k, m_memory[k - m_memoryFrom]);
    m_memory.swap(all);
    m_memoryFrom = 0;
    m_file.reset();
}

void TakeStates::rewrite(std::size_t from, std::size_t end, std::size_t valueRoom, std::size_t flagRoom)
{
    // Never shrinks the take. With 100 states in the file and state 100 in memory, rewrite(40, 90,
    // ...) makes end 101: the list gets 61 elements for states 40 to 100, and the file still
    // serves 0 to 39. State 100 must then be written again too, as its element has moved.
    end = std::max(end, size());
    if (from < m_memoryFrom) {
        m_memory.reset(end - from, valueRoom, flagRoom);
        m_memoryFrom = from;
        if (from == 0)
            m_file.reset();
    } else if (end > size()) {
        m_memory.resize(end - m_memoryFrom);
    }
}

SolverStateList::Slot TakeStates::write(std::size_t k, std::size_t valueCount, std::size_t flagCount)
{
    return m_memory.write(k - m_memoryFrom, valueCount, flagCount);
}

bool TakeStates::read(std::size_t k, SolverState &state, std::string &why) const
{
    if (k >= size()) {
        why = "the take holds no solver state " + std::to_string(k);
        return false;
    }
    if (k >= m_memoryFrom) {
        state = m_memory[k - m_memoryFrom].state();
        return true;
    }
    return m_file->read(k, state, why);
}

bool TakeStates::forEach(std::size_t end, const CachedStates::Visit &visit, std::string &why) const
{
    if (end > size()) {
        why = "the take holds " + std::to_string(size()) + " solver states, not " + std::to_string(end);
        return false;
    }
    // When `end` lies below the split, the file supplies everything and the loop below does not
    // run.
    const std::size_t fromFile = std::min(end, m_memoryFrom);
    if (fromFile > 0 && !m_file->forEach(0, fromFile, visit, why))
        return false;
    for (std::size_t k = fromFile; k < end; ++k) {
        if (!visit(k, m_memory[k - m_memoryFrom]))
            return false;
    }
    return true;
}
