#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace fbx {

// Bounded little-endian reader over outside bytes: every read checks what is left first.
class ByteCursor
{
public:
    ByteCursor(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    std::size_t position() const { return position_; }
    std::size_t size() const { return size_; }
    std::size_t remaining() const { return size_ - position_; }
    const std::uint8_t *current() const { return data_ + position_; }

    template <typename T>
    [[nodiscard]] bool read(T &value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (remaining() < sizeof(T))
            return false;
        std::memcpy(&value, data_ + position_, sizeof(T)); // the files are little-endian, as is the host
        position_ += sizeof(T);
        return true;
    }

    [[nodiscard]] bool skip(std::size_t count)
    {
        if (remaining() < count)
            return false;
        position_ += count;
        return true;
    }

    [[nodiscard]] bool seek(std::size_t position)
    {
        if (position > size_)
            return false;
        position_ = position;
        return true;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

} // namespace fbx
