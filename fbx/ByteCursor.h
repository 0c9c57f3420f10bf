/*
 * Walks a borrowed byte buffer with a position that stays between zero and the size, so remaining
 * can't wrap below zero. A move that would leave the buffer returns false and changes nothing.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace fbx {

// Bounded little-endian reader over outside bytes: every read checks what is left first.
class ByteCursor
{
public:
    ByteCursor(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t position() const { return m_position; }
    std::size_t size() const { return m_size; }
    std::size_t remaining() const { return m_size - m_position; }
    const std::uint8_t *current() const { return m_data + m_position; }

    template <typename T>
    [[nodiscard]] bool read(T &value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (remaining() < sizeof(T))
            return false;
        // Copied bytewise, since the position may not be aligned for T.
        std::memcpy(&value, m_data + m_position, sizeof(T)); // the files are little-endian, as is the host
        m_position += sizeof(T);
        return true;
    }

    [[nodiscard]] bool skip(std::size_t count)
    {
        // Compared with what is left, not added to the position first, so a huge count can't wrap
        // around.
        if (remaining() < count)
            return false;
        m_position += count;
        return true;
    }

    [[nodiscard]] bool seek(std::size_t position)
    {
        // The end itself is allowed and leaves nothing to read.
        if (position > m_size)
            return false;
        m_position = position;
        return true;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};

} // namespace fbx
