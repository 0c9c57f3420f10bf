/*
 * Decodes a binary FBX file held in memory into a tree of records. read() checks the signature and
 * version, then a Parser walks the records from the end of the header up to the closing null
 * record; what follows that is not read. Each record is parsed in file order: header, name,
 * values, then nested records by recursion. One cursor spans the whole file because record ends
 * are stored as file offsets, while a second one confines the values to their own list. Failures
 * travel up as false, with the message kept in the parser.
 */
#include "fbx/FbxBinaryReader.h"

#include "fbx/ByteCursor.h"
#include "fbx/FbxBinaryFormat.h"

#include <zlib.h>

#include <cstring>

namespace fbx {

namespace {

class Parser
{
public:
    Parser(const std::vector<std::uint8_t> &bytes, std::uint32_t version)
        : m_cursor(bytes.data(), bytes.size()),
          m_wide(version >= binary::wideHeaderVersion),
          m_nullSize(binary::nullRecordSize(version))
    {
    }

    bool parseTop(std::vector<FbxRecord> &records)
    {
        if (!m_cursor.seek(binary::headerSize))
            return fail("file shorter than its header");
        for (;;) {
            FbxRecord record;
            bool isNull = false;
            if (!parseRecord(record, isNull, 0))
                return false;
            if (isNull)
                return true;
            records.push_back(std::move(record));
        }
    }

    const std::string &error() const { return m_error; }

private:
    // Keeps the first message and returns false, so callers can return its result directly. The
    // position is that of the file cursor, which stays at the start of the value list while values
    // are being read.
    bool fail(const std::string &reason)
    {
        if (m_error.empty())
            m_error = reason + " at byte " + std::to_string(m_cursor.position());
        return false;
    }

    // Widens the 32-bit fields of older headers, so the rest of the parser handles 64-bit counts
    // alone.
    bool readCount(std::uint64_t &value)
    {
        if (m_wide)
            return m_cursor.read(value);
        std::uint32_t narrow = 0;
        if (!m_cursor.read(narrow))
            return false;
        value = narrow;
        return true;
    }

    bool parseRecord(FbxRecord &record, bool &isNull, int depth)
    {
        // The parser calls itself for each level, so this limit keeps the file from deciding how
        // much call stack is used.
        if (depth > binary::maxDepth)
            return fail("records nested too deeply");
        const std::size_t start = m_cursor.position();
        std::uint64_t endOffset = 0, propertyCount = 0, propertyBytes = 0;
        std::uint8_t nameLength = 0;
        if (!readCount(endOffset) || !readCount(propertyCount) || !readCount(propertyBytes)
            || !m_cursor.read(nameLength))
            return fail("truncated record header");
        // This test must come before the range checks, since the zero end offset of a null record
        // would fail them.
        if (endOffset == 0 && propertyCount == 0 && propertyBytes == 0 && nameLength == 0) {
            isNull = true;
            return true;
        }
        // The end must lie beyond the start, and may equal the file size but not exceed it.
        if (endOffset <= start || endOffset > m_cursor.size())
            return fail("record end outside the file");
        if (m_cursor.remaining() < nameLength)
            return fail("truncated record name");
        record.name.assign(reinterpret_cast<const char *>(m_cursor.current()), nameLength);
        (void)m_cursor.skip(nameLength);

        const std::size_t propertiesStart = m_cursor.position();
        // The first comparison keeps the unsigned subtraction from wrapping, and subtracting
        // instead of adding keeps a huge propertyBytes from overflowing.
        if (endOffset < propertiesStart || propertyBytes > endOffset - propertiesStart)
            return fail("value list longer than its record");
        // Together with the check above, this bounds the reserve() below by the number of bytes in
        // the file.
        if (propertyCount > propertyBytes) // every value takes at least one byte
            return fail("more values than bytes");
        record.properties.reserve(static_cast<std::size_t>(propertyCount));
        const std::size_t propertiesEnd = propertiesStart + static_cast<std::size_t>(propertyBytes);
        ByteCursor values(m_cursor.current(), static_cast<std::size_t>(propertyBytes));
        for (std::uint64_t i = 0; i < propertyCount; ++i) {
            FbxProperty property;
            if (!parseProperty(values, property))
                return fail("bad value " + std::to_string(i) + " of record \"" + record.name + "\" (" + m_valueError
                            + ")");
            record.properties.push_back(std::move(property));
        }
        // The values must use up their list exactly; leftover bytes mean that the count and the
        // byte length disagree.
        if (values.remaining() != 0)
            return fail("value list of \"" + record.name + "\" has trailing bytes");
        (void)m_cursor.seek(propertiesEnd);

        // Bytes left between the values and the record's end are its nested block. The flag is set
        // even if the block holds just a null record, so that writers can tell an empty block from
        // none.
        if (m_cursor.position() < endOffset) {
            record.nestedBlock = true;
            for (;;) {
                // Each further header needs at least the size of a null record: with 13 bytes and
                // an end at 200, none may start after 187. This also catches a child that ran past
                // its parent's end, as the position is then too far along.
                if (m_cursor.position() + m_nullSize > endOffset)
                    return fail("nested block of \"" + record.name + "\" lacks its null record");
                FbxRecord child;
                bool childIsNull = false;
                if (!parseRecord(child, childIsNull, depth + 1))
                    return false;
                if (childIsNull)
                    break;
                record.children.push_back(std::move(child));
            }
        }
        // Rejects bytes between the closing null record and the stated end.
        if (m_cursor.position() != endOffset)
            return fail("record \"" + record.name + "\" does not end where its header says");
        return true;
    }

    template <typename T>
    bool parseScalar(ByteCursor &values, FbxProperty &property)
    {
        T value{};
        if (!values.read(value))
            return badValue("truncated number");
        property = FbxProperty(value);
        return true;
    }

    // Holds the bare reason, which parseRecord() wraps with the value's index and the record name
    // before passing it to fail().
    bool badValue(const char *reason)
    {
        m_valueError = reason;
        return false;
    }

    template <typename T>
    bool parseArray(ByteCursor &values, FbxProperty &property)
    {
        std::uint32_t count = 0, encoding = 0, storedBytes = 0;
        if (!values.read(count) || !values.read(encoding) || !values.read(storedBytes))
            return badValue("truncated array header");
        if (values.remaining() < storedBytes)
            return badValue("array data beyond its record");
        // Multiplied in 64 bits, as a 32-bit count times 8 could wrap and slip past the size
        // checks.
        const std::uint64_t bytes = std::uint64_t(count) * sizeof(T);
        std::vector<T> elements;
        if (encoding == 0) {
            // storedBytes is known to fit in the record, so equality also bounds the allocation
            // that follows.
            if (bytes != storedBytes)
                return badValue("array size does not match its count");
            elements.resize(count);
            if (count != 0) // an empty vector has no storage to copy into
                std::memcpy(elements.data(), values.current(), bytes);
        } else if (encoding == 1) {
            // Both limits apply before memory is allocated. Ten stored bytes may claim at most 10
            // * 1032 + 64 = 10384 bytes, which is 1298 doubles.
            if (bytes > binary::maxArrayBytes || bytes > std::uint64_t(storedBytes) * binary::maxDeflateRatio + 64)
                return badValue("compressed array claims more elements than it can hold");
            elements.resize(count);
            uLongf inflated = static_cast<uLongf>(bytes);
            // uncompress() takes the buffer size in inflated and returns the real length there. It
            // succeeds on data that is too short as well, so the length has to be compared too.
            if (uncompress(reinterpret_cast<Bytef *>(elements.data()), &inflated, values.current(), storedBytes) != Z_OK
                || inflated != bytes)
                return badValue("corrupt compressed array");
        } else {
            return badValue("unknown array encoding");
        }
        (void)values.skip(storedBytes);
        // Byte elements are wrapped so that the property holds them as a boolean array.
        if constexpr (std::is_same_v<T, std::uint8_t>)
            property = FbxProperty(FbxBoolArray{std::move(elements)});
        else
            property = FbxProperty(std::move(elements));
        // Set after the assignments above, which replace the whole property. It lets the binary
        // writer store the array the way it was found.
        property.setEncoding(encoding == 1 ? FbxProperty::ArrayEncoding::Deflated : FbxProperty::ArrayEncoding::Plain);
        return true;
    }

    // Reads the one-byte type code and then the value: capitals are single values, lower-case
    // letters are arrays.
    bool parseProperty(ByteCursor &values, FbxProperty &property)
    {
        char code = 0;
        if (!values.read(code))
            return badValue("missing type code");
        switch (code) {
        case 'C': {
            std::uint8_t flag = 0;
            if (!values.read(flag))
                return badValue("truncated boolean");
            property = FbxProperty(flag != 0);
            return true;
        }
        case 'Y':
            return parseScalar<std::int16_t>(values, property);
        case 'I':
            return parseScalar<std::int32_t>(values, property);
        case 'L':
            return parseScalar<std::int64_t>(values, property);
        case 'F':
            return parseScalar<float>(values, property);
        case 'D':
            return parseScalar<double>(values, property);
        case 'S':
        // Both kinds are a 32-bit length followed by that many bytes. Strings are built with the
        // explicit length because object names contain a NUL.
        case 'R': {
            std::uint32_t length = 0;
            if (!values.read(length) || values.remaining() < length)
                return badValue("truncated string");
            const std::uint8_t *data = values.current();
            (void)values.skip(length);
            if (code == 'S')
                property = FbxProperty(std::string(reinterpret_cast<const char *>(data), length));
            else
                property = FbxProperty(FbxBytes{std::vector<std::uint8_t>(data, data + length)});
            return true;
        }
        case 'b':
            return parseArray<std::uint8_t>(values, property);
        case 'i':
            return parseArray<std::int32_t>(values, property);
        case 'l':
            return parseArray<std::int64_t>(values, property);
        case 'f':
            return parseArray<float>(values, property);
        case 'd':
            return parseArray<double>(values, property);
        default:
            // The size of an unknown value cannot be told, so the values after it could not be
            // found either.
            return badValue("unknown type code");
        }
    }

    ByteCursor m_cursor;
    bool m_wide;
    std::size_t m_nullSize;
    std::string m_error;
    std::string m_valueError;
};

} // namespace

bool FbxBinaryReader::isBinary(const std::vector<std::uint8_t> &bytes)
{
    // Compares the first 21 bytes, up to and including the NUL; the final 0x1A 0x00 may differ.
    // The size test comes first so that memcmp() stays inside the buffer.
    return bytes.size() >= binary::magicSize - 2
           && std::memcmp(bytes.data(), binary::magic, binary::magicSize - 2) == 0;
}

bool FbxBinaryReader::read(const std::vector<std::uint8_t> &bytes, FbxDocument &document, std::string &error)
{
    if (!isBinary(bytes)) {
        error = "not a binary FBX file";
        return false;
    }
    std::uint32_t version = 0;
    ByteCursor header(bytes.data(), bytes.size());
    // The version is the four bytes after the 23-byte signature, so the records start at byte 27.
    if (!header.seek(binary::magicSize) || !header.read(version)) {
        error = "truncated header";
        return false;
    }
    if (version < 7000 || version >= 8000) {
        error = "unsupported FBX version " + std::to_string(version);
        return false;
    }
    // Built separately and moved out at the end, so the caller's document is untouched when
    // parsing fails.
    FbxDocument result;
    result.version = version;
    result.encoding = FbxEncoding::Binary;
    Parser parser(bytes, version);
    if (!parser.parseTop(result.records)) {
        error = parser.error();
        return false;
    }
    document = std::move(result);
    return true;
}

} // namespace fbx
