#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace fbx {

// The elements of an array value. Copies share one buffer, so a copied document, or the curves of
// an export that all hold the same key times, cost no memory of their own, and a writer encodes a
// shared buffer once. Changing the elements (edit) first gives a shared buffer a copy of its own.
template <typename T>
class FbxArray
{
public:
    FbxArray() = default;
    FbxArray(std::vector<T> values) // NOLINT: arrays convert from vectors implicitly
        : m_values(std::make_shared<std::vector<T>>(std::move(values)))
    {
    }

    const std::vector<T> &values() const { return m_values ? *m_values : none(); }
    std::size_t size() const { return values().size(); }
    bool empty() const { return values().empty(); }
    const T *data() const { return values().data(); }
    typename std::vector<T>::const_iterator begin() const { return values().begin(); }
    typename std::vector<T>::const_iterator end() const { return values().end(); }
    const T &operator[](std::size_t index) const { return values()[index]; }

    // The elements to change, in a buffer no other copy shares. Not for an array that another
    // thread copies meanwhile.
    std::vector<T> &edit()
    {
        if (!m_values || m_values.use_count() > 1)
            m_values = std::make_shared<std::vector<T>>(values());
        return *m_values;
    }

private:
    static const std::vector<T> &none()
    {
        static const std::vector<T> noElements;
        return noElements;
    }

    std::shared_ptr<std::vector<T>> m_values;
};

} // namespace fbx
