#include "fbx/FbxBinaryWriter.h"

#include "fbx/FbxBinaryFormat.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace fbx {

namespace {

// Arrays at least this large are deflated when the record leaves the choice to the writer.
constexpr std::size_t deflateThreshold = 128;

constexpr std::uint8_t footerId[16] = {0xfa, 0xbc, 0xab, 0x09, 0xd0, 0xc8, 0xd4, 0x66,
                                       0xb1, 0x76, 0xfb, 0x83, 0x1c, 0xf7, 0x26, 0x7e};
constexpr std::uint8_t footerMagic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                          0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};

class Encoder
{
public:
    Encoder(std::vector<std::uint8_t> &out, std::uint32_t version, int level)
        : out_(out), level_(level), wide_(version >= binary::wideHeaderVersion),
          nullSize_(binary::nullRecordSize(version))
    {
    }

    bool writeRecord(const FbxRecord &record)
    {
        if (record.name.size() > std::numeric_limits<std::uint8_t>::max())
            return fail("record name longer than 255 bytes: " + record.name.substr(0, 40));
        const std::size_t headerAt = out_.size();
        out_.resize(out_.size() + (wide_ ? 24 : 12));
        out_.push_back(static_cast<std::uint8_t>(record.name.size()));
        append(record.name.data(), record.name.size());
        const std::size_t valuesAt = out_.size();
        for (const FbxProperty &property : record.properties)
            if (!writeProperty(property))
                return false;
        const std::uint64_t valueBytes = out_.size() - valuesAt;
        // Children, or no values at all, need the nested block; readers reject children without it.
        if (!record.children.empty() || record.properties.empty() || record.nestedBlock) {
            for (const FbxRecord &child : record.children)
                if (!writeRecord(child))
                    return false;
            out_.resize(out_.size() + nullSize_, 0);
        }
        return patchHeader(headerAt, out_.size(), record.properties.size(), valueBytes);
    }

    void writeNullRecord() { out_.resize(out_.size() + nullSize_, 0); }
    const std::string &error() const { return error_; }

private:
    bool fail(const std::string &reason)
    {
        error_ = reason;
        return false;
    }

    void append(const void *data, std::size_t size)
    {
        const auto *bytes = static_cast<const std::uint8_t *>(data);
        out_.insert(out_.end(), bytes, bytes + size);
    }

    template <typename T>
    void appendValue(T value)
    {
        std::uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        append(bytes, sizeof(T));
    }

    bool patchHeader(std::size_t at, std::uint64_t end, std::uint64_t count, std::uint64_t valueBytes)
    {
        if (wide_) {
            const std::uint64_t fields[3] = {end, count, valueBytes};
            std::memcpy(out_.data() + at, fields, sizeof(fields));
            return true;
        }
        constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
        if (end > limit || count > limit || valueBytes > limit)
            return fail("file too large for 32-bit record headers; write version 7.5");
        const std::uint32_t fields[3] = {std::uint32_t(end), std::uint32_t(count), std::uint32_t(valueBytes)};
        std::memcpy(out_.data() + at, fields, sizeof(fields));
        return true;
    }

    bool writeBytes(char code, const void *data, std::size_t size)
    {
        if (size > std::numeric_limits<std::uint32_t>::max())
            return fail("string or byte block over 4 GiB");
        out_.push_back(static_cast<std::uint8_t>(code));
        appendValue(std::uint32_t(size));
        append(data, size);
        return true;
    }

    template <typename T>
    bool writeArray(char code, const T *data, std::size_t count, FbxProperty::ArrayEncoding encoding)
    {
        const std::size_t bytes = count * sizeof(T);
        if (count > std::numeric_limits<std::uint32_t>::max() || bytes > std::numeric_limits<uLong>::max())
            return fail("array too large");
        const bool deflate = encoding == FbxProperty::ArrayEncoding::Deflated ||
                             (encoding == FbxProperty::ArrayEncoding::Automatic && bytes >= deflateThreshold);
        out_.push_back(static_cast<std::uint8_t>(code));
        appendValue(std::uint32_t(count));
        appendValue(std::uint32_t(deflate ? 1 : 0));
        if (!deflate) {
            appendValue(std::uint32_t(bytes));
            append(data, bytes);
            return true;
        }
        uLongf packedSize = compressBound(static_cast<uLong>(bytes));
        if (packed_.size() < packedSize)
            packed_.resize(packedSize);
        if (compress2(packed_.data(), &packedSize, reinterpret_cast<const Bytef *>(data), static_cast<uLong>(bytes),
                      level_) != Z_OK)
            return fail("zlib could not compress an array");
        appendValue(std::uint32_t(packedSize));
        append(packed_.data(), packedSize);
        return true;
    }

    bool writeProperty(const FbxProperty &property)
    {
        const char code = property.typeCode();
        const auto encoding = property.encoding();
        return std::visit(
            [&](const auto &v) -> bool {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>) {
                    out_.push_back(static_cast<std::uint8_t>(code));
                    out_.push_back(v ? 1 : 0);
                    return true;
                } else if constexpr (std::is_arithmetic_v<T>) {
                    out_.push_back(static_cast<std::uint8_t>(code));
                    appendValue(v);
                    return true;
                } else if constexpr (std::is_same_v<T, std::string>) {
                    return writeBytes(code, v.data(), v.size());
                } else if constexpr (std::is_same_v<T, FbxBytes>) {
                    return writeBytes(code, v.bytes.data(), v.bytes.size());
                } else if constexpr (std::is_same_v<T, FbxBoolArray>) {
                    return writeArray(code, v.values.data(), v.values.size(), encoding);
                } else {
                    return writeArray(code, v.data(), v.size(), encoding);
                }
            },
            property.value());
    }

    std::vector<std::uint8_t> &out_;
    std::vector<std::uint8_t> packed_; // reused by every deflated array
    int level_;
    bool wide_;
    std::size_t nullSize_;
    std::string error_;
};

void appendFooter(std::vector<std::uint8_t> &out, std::uint32_t version)
{
    out.insert(out.end(), std::begin(footerId), std::end(footerId));
    // Zero padding to a multiple of 16, so that the whole file is one.
    out.resize((out.size() + 15) & ~std::size_t(15), 0);
    out.resize(out.size() + 4, 0);
    std::uint8_t versionBytes[4];
    std::memcpy(versionBytes, &version, 4);
    out.insert(out.end(), versionBytes, versionBytes + 4);
    out.resize(out.size() + 120, 0);
    out.insert(out.end(), std::begin(footerMagic), std::end(footerMagic));
}

} // namespace

bool FbxBinaryWriter::write(const FbxDocument &document, std::vector<std::uint8_t> &bytes, std::string &error,
                            FbxDeflate deflate)
{
    if (document.version < 7000 || document.version >= 8000) {
        error = "cannot write FBX version " + std::to_string(document.version);
        return false;
    }
    std::vector<std::uint8_t> out(binary::magic, binary::magic + binary::magicSize);
    std::uint8_t versionBytes[4];
    std::memcpy(versionBytes, &document.version, 4);
    out.insert(out.end(), versionBytes, versionBytes + 4);
    Encoder encoder(out, document.version, deflate == FbxDeflate::Fastest ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION);
    for (const FbxRecord &record : document.records) {
        if (!encoder.writeRecord(record)) {
            error = encoder.error();
            return false;
        }
    }
    encoder.writeNullRecord();
    appendFooter(out, document.version);
    bytes = std::move(out);
    return true;
}

} // namespace fbx
