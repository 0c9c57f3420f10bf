#include "fbx/FbxBinaryWriter.h"

#include "fbx/FbxBinaryFormat.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <system_error>
#include <thread>

namespace fbx {

namespace {

// Arrays at least this large are deflated when the record leaves the choice to the writer.
constexpr std::size_t deflateThreshold = 128;
// Documents with this many bytes to deflate deflate them on up to this many threads.
constexpr std::uint64_t parallelDeflateBytes = 4 << 20;
constexpr std::size_t maxDeflateThreads = 4;

constexpr std::uint8_t footerId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                       0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
constexpr std::uint8_t footerMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                          0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

// The elements of an array value, whatever its type.
struct ArrayBytes
{
    const void *data = nullptr;
    std::size_t count = 0;
    std::size_t size = 0;
};

ArrayBytes arrayBytes(const FbxProperty &property)
{
    return std::visit(
        [](const auto &v) -> ArrayBytes {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, FbxBoolArray>)
                return {v.values.data(), v.values.size(), v.values.size()};
            else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, FbxBytes>)
                return {};
            else
                return {v.data(), v.size(), v.size() * sizeof(v[0])};
        },
        property.value());
}

// Bytes on their way to the sink, gathered so that the sink sees few large writes.
class Output
{
public:
    explicit Output(const FbxBinaryWriter::Sink &sink) : m_sink(sink) { m_block.reserve(blockSize); }

    bool put(const void *data, std::size_t size)
    {
        if (m_block.size() + size > blockSize && !flush())
            return false;
        if (size >= blockSize) // large blocks (deflated key arrays) go straight through
            return m_sink(data, size);
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        m_block.insert(m_block.end(), bytes, bytes + size);
        return true;
    }

    template <typename T>
    bool putValue(T value)
    {
        std::uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        return put(bytes, sizeof(T));
    }

    bool putZeros(std::size_t count)
    {
        static constexpr std::uint8_t zeros[128] = {};
        for (; count > sizeof zeros; count -= sizeof zeros)
            if (!put(zeros, sizeof zeros))
                return false;
        return put(zeros, count);
    }

    bool flush()
    {
        const bool written = m_block.empty() || m_sink(m_block.data(), m_block.size());
        m_block.clear();
        return written;
    }

private:
    static constexpr std::size_t blockSize = 1 << 18;
    const FbxBinaryWriter::Sink &m_sink;
    std::vector<std::uint8_t> m_block;
};

// Encodes a document in three steps: every array to deflate is deflated once (arrays that share
// their elements, such as the key times of an export's curves, share the result), then the size
// of every record is known, and then the bytes go out in order with their record headers
// already right, so nothing is held back or patched.
class Encoder
{
public:
    Encoder(std::uint32_t version, int level)
        : m_level(level), m_wide(version >= binary::wideHeaderVersion), m_nullSize(binary::nullRecordSize(version))
    {
    }

    // Deflates the arrays and measures the records that follow the file header; false with error().
    bool prepare(const std::vector<FbxRecord> &records)
    {
        for (const FbxRecord &record : records)
            collect(record);
        if (!deflateAll())
            return false;
        std::uint64_t end = binary::headerSize;
        for (const FbxRecord &record : records)
            if (!measure(record, end, end))
                return false;
        m_recordsEnd = end + m_nullSize;
        return true;
    }

    // Where the records and their closing null record end: the footer starts there.
    std::uint64_t recordsEnd() const { return m_recordsEnd; }

    bool emit(const std::vector<FbxRecord> &records, Output &out)
    {
        m_nextExtent = 0;
        for (const FbxRecord &record : records)
            if (!emitRecord(record, out))
                return false;
        return out.putZeros(m_nullSize);
    }

    const std::string &error() const { return m_error; }

private:
    // What a record's header holds: where the record ends and how many bytes its values take.
    struct Extent
    {
        std::uint64_t end = 0;
        std::uint64_t valueBytes = 0;
    };

    bool fail(const std::string &reason)
    {
        m_error = reason;
        return false;
    }

    bool deflates(const FbxProperty &property, std::size_t bytes) const
    {
        const auto encoding = property.encoding();
        return encoding == FbxProperty::ArrayEncoding::Deflated
               || (encoding == FbxProperty::ArrayEncoding::Automatic && bytes >= deflateThreshold);
    }

    void collect(const FbxRecord &record)
    {
        for (const FbxProperty &property : record.properties) {
            if (!property.isArray())
                continue;
            // An array too long for its header is refused when it is measured, never deflated.
            const ArrayBytes array = arrayBytes(property);
            if (array.count <= std::numeric_limits<std::uint32_t>::max() && deflates(property, array.size))
                m_packed.try_emplace({array.data, array.size});
        }
        for (const FbxRecord &child : record.children)
            collect(child);
    }

    bool deflateAll()
    {
        std::vector<decltype(m_packed)::value_type *> jobs;
        std::uint64_t total = 0;
        for (auto &entry : m_packed) {
            if (entry.first.second > std::numeric_limits<uLong>::max())
                return fail("array too large");
            jobs.push_back(&entry);
            total += entry.first.second;
        }
        // A long take's key arrays deflate side by side; small documents need no threads. Each
        // job writes only its own entry, and every thread is joined before the bytes go out.
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t threads =
            total < parallelDeflateBytes ? 1 : std::min({jobs.size(), maxDeflateThreads, cores});
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        const auto work = [&] {
            // Deflated into a scratch buffer of the largest size needed, then kept at their own
            // size: the room deflate may need is never held per array.
            std::vector<std::uint8_t> scratch;
            for (std::size_t i = next++; i < jobs.size() && !failed; i = next++) {
                const ArrayKey &source = jobs[i]->first;
                uLongf packedSize = compressBound(static_cast<uLong>(source.second));
                if (scratch.size() < packedSize)
                    scratch.resize(packedSize);
                if (compress2(scratch.data(), &packedSize, static_cast<const Bytef *>(source.first),
                              static_cast<uLong>(source.second), m_level)
                    != Z_OK) {
                    failed = true;
                    return;
                }
                jobs[i]->second.assign(scratch.begin(), scratch.begin() + std::ptrdiff_t(packedSize));
            }
        };
        std::vector<std::thread> helpers;
        try {
            for (std::size_t t = 1; t < threads; ++t)
                helpers.emplace_back(work);
        } catch (const std::system_error &) {
            // No more threads to be had: those started and this one do the work.
        }
        work();
        for (std::thread &helper : helpers)
            helper.join();
        return !failed || fail("zlib could not compress an array");
    }

    const std::vector<std::uint8_t> *packedBytes(const FbxProperty &property) const
    {
        const ArrayBytes array = arrayBytes(property);
        if (!deflates(property, array.size))
            return nullptr;
        return &m_packed.at({array.data, array.size});
    }

    bool valueSize(const FbxProperty &property, std::uint64_t &size) const
    {
        return std::visit(
            [&](const auto &v) -> bool {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>) {
                    size = 2;
                } else if constexpr (std::is_arithmetic_v<T>) {
                    size = 1 + sizeof(T);
                } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, FbxBytes>) {
                    std::size_t length = 0;
                    if constexpr (std::is_same_v<T, std::string>)
                        length = v.size();
                    else
                        length = v.bytes.size();
                    if (length > std::numeric_limits<std::uint32_t>::max())
                        return false;
                    size = 5 + length;
                } else {
                    const ArrayBytes array = arrayBytes(property);
                    if (array.count > std::numeric_limits<std::uint32_t>::max())
                        return false;
                    const std::vector<std::uint8_t> *packed = packedBytes(property);
                    size = 13 + (packed ? packed->size() : array.size);
                }
                return true;
            },
            property.value());
    }

    bool measure(const FbxRecord &record, std::uint64_t start, std::uint64_t &end)
    {
        if (record.name.size() > std::numeric_limits<std::uint8_t>::max())
            return fail("record name longer than 255 bytes: " + record.name.substr(0, 40));
        const std::size_t index = m_extents.size();
        m_extents.emplace_back();
        std::uint64_t valueBytes = 0;
        for (const FbxProperty &property : record.properties) {
            std::uint64_t size = 0;
            if (!valueSize(property, size))
                return fail(property.isArray() ? "array too large" : "string or byte block over 4 GiB");
            valueBytes += size;
        }
        end = start + (m_wide ? 24 : 12) + 1 + record.name.size() + valueBytes;
        if (hasNestedBlock(record)) {
            for (const FbxRecord &child : record.children)
                if (!measure(child, end, end))
                    return false;
            end += m_nullSize;
        }
        constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
        if (!m_wide && (end > limit || record.properties.size() > limit || valueBytes > limit))
            return fail("file too large for 32-bit record headers; write version 7.5");
        m_extents[index] = {end, valueBytes};
        return true;
    }

    // Children, or no values at all, need the nested block; readers reject children without it.
    static bool hasNestedBlock(const FbxRecord &record)
    {
        return !record.children.empty() || record.properties.empty() || record.nestedBlock;
    }

    bool emitRecord(const FbxRecord &record, Output &out)
    {
        const Extent extent = m_extents[m_nextExtent++];
        bool written = true;
        if (m_wide) {
            const std::uint64_t fields[3] = {extent.end, record.properties.size(), extent.valueBytes};
            written = out.put(fields, sizeof fields);
        } else {
            const std::uint32_t fields[3] = {std::uint32_t(extent.end), std::uint32_t(record.properties.size()),
                                             std::uint32_t(extent.valueBytes)};
            written = out.put(fields, sizeof fields);
        }
        written = written && out.putValue(std::uint8_t(record.name.size()))
                  && out.put(record.name.data(), record.name.size());
        for (const FbxProperty &property : record.properties)
            written = written && emitProperty(property, out);
        if (written && hasNestedBlock(record)) {
            for (const FbxRecord &child : record.children)
                written = written && emitRecord(child, out);
            written = written && out.putZeros(m_nullSize);
        }
        return written;
    }

    bool emitProperty(const FbxProperty &property, Output &out) const
    {
        const char code = property.typeCode();
        if (!out.putValue(code))
            return false;
        return std::visit(
            [&](const auto &v) -> bool {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>) {
                    return out.putValue(std::uint8_t(v ? 1 : 0));
                } else if constexpr (std::is_arithmetic_v<T>) {
                    return out.putValue(v);
                } else if constexpr (std::is_same_v<T, std::string>) {
                    return out.putValue(std::uint32_t(v.size())) && out.put(v.data(), v.size());
                } else if constexpr (std::is_same_v<T, FbxBytes>) {
                    return out.putValue(std::uint32_t(v.bytes.size())) && out.put(v.bytes.data(), v.bytes.size());
                } else {
                    const ArrayBytes array = arrayBytes(property);
                    const std::vector<std::uint8_t> *packed = packedBytes(property);
                    const std::uint32_t header[3] = {std::uint32_t(array.count), packed ? 1u : 0u,
                                                     std::uint32_t(packed ? packed->size() : array.size)};
                    return out.put(header, sizeof header)
                           && (packed ? out.put(packed->data(), packed->size()) : out.put(array.data, array.size));
                }
            },
            property.value());
    }

    int m_level;
    bool m_wide;
    std::size_t m_nullSize;
    // Deflated bytes by the elements they were made of: where those are and how many bytes.
    using ArrayKey = std::pair<const void *, std::size_t>;
    std::map<ArrayKey, std::vector<std::uint8_t>> m_packed;
    // One per record, in the order the records are written.
    std::vector<Extent> m_extents;
    std::size_t m_nextExtent = 0;
    std::uint64_t m_recordsEnd = 0;
    std::string m_error;
};

// The footer: its id, zero padding to a multiple of 16 (so the whole file is one), four zero
// bytes, the version, 120 zero bytes and the closing magic.
bool emitFooter(Output &out, std::uint64_t offset, std::uint32_t version)
{
    const std::uint64_t afterId = offset + sizeof footerId;
    return out.put(footerId, sizeof footerId) && out.putZeros(((afterId + 15) & ~std::uint64_t(15)) - afterId)
           && out.putZeros(4) && out.putValue(version) && out.putZeros(120) && out.put(footerMagic, sizeof footerMagic);
}

} // namespace

bool FbxBinaryWriter::write(const FbxDocument &document, const Sink &sink, std::string &error, FbxDeflate deflate)
{
    if (document.version < 7000 || document.version >= 8000) {
        error = "cannot write FBX version " + std::to_string(document.version);
        return false;
    }
    Encoder encoder(document.version, deflate == FbxDeflate::Fastest ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION);
    if (!encoder.prepare(document.records)) {
        error = encoder.error();
        return false;
    }
    Output out(sink);
    const bool written = out.put(binary::magic, binary::magicSize) && out.putValue(document.version)
                         && encoder.emit(document.records, out)
                         && emitFooter(out, encoder.recordsEnd(), document.version) && out.flush();
    if (!written)
        error = "the bytes could not be written";
    return written;
}

bool FbxBinaryWriter::write(const FbxDocument &document, std::vector<std::uint8_t> &bytes, std::string &error,
                            FbxDeflate deflate)
{
    std::vector<std::uint8_t> out;
    const Sink append = [&out](const void *data, std::size_t size) {
        const auto *begin = static_cast<const std::uint8_t *>(data);
        out.insert(out.end(), begin, begin + size);
        return true;
    };
    if (!write(document, append, error, deflate))
        return false;
    bytes = std::move(out);
    return true;
}

} // namespace fbx
