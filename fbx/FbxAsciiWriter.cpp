/*
 * Turns a document into ASCII text by appending to one string. write() puts the version comment
 * first, then hands the top-level records in order to a Printer, which recurses into children one
 * tab deeper. Values pass through scalar() or array(), which choose the spelling by the type that
 * std::visit finds in the property. Numbers, quoted strings and byte blocks are spelled by the
 * free functions ahead of the class.
 */
#include "fbx/FbxAsciiWriter.h"

#include "fbx/FbxAsciiText.h"

#include <charconv>

namespace fbx {

namespace {

template <typename T>
void appendNumber(std::string &out, T value)
{
    // The longest 64-bit integer takes 20 characters and the shortest form of a double at most 24,
    // so the buffer cannot run out.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    if constexpr (std::is_floating_point_v<T>) {
        // A whole real such as 1.0 comes out of to_chars as "1" and gets ".0" here. "1e+20"
        // already reads as a real, and the 'i' and 'n' in the set keep the suffix off "inf" and
        // "nan".
        if (text.find_first_of(".eEin") == std::string_view::npos)
            out += ".0";
    }
}

// A bare quote inside the text would end the string early, so it is spelled as an entity.
void appendQuoted(std::string &out, const std::string &text)
{
    out += '"';
    for (char c : text) {
        if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    out += '"';
}

std::string base64(const std::vector<std::uint8_t> &bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes form 24 bits, cut into four 6-bit digits. Missing bytes at the end count as
        // zero and their digits become '=': 0x4D 0x61 gives the chunk 0x4D6100, digits 19, 22 and
        // 4, hence "TWE=".
        const std::uint32_t chunk = (std::uint32_t(bytes[i]) << 16)
                                    | (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0)
                                    | (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0);
        out += digits[(chunk >> 18) & 63];
        out += digits[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[chunk & 63] : '=';
    }
    return out;
}

class Printer
{
public:
    explicit Printer(std::string &out) : m_out(out) {}

    void record(const FbxRecord &record, int depth)
    {
        indent(depth);
        m_out += record.name;
        m_out += ':';
        bool arrayBlock = false;
        for (std::size_t i = 0; i < record.properties.size(); ++i) {
            m_out += i == 0 ? " " : ", ";
            const FbxProperty &property = record.properties[i];
            if (property.isArray()) {
                array(property, depth);
                arrayBlock = true;
            } else {
                scalar(property);
            }
        }
        // A record without values always gets a block, as binary files give it one; so does
        // an empty block that was read as one (readers require an animation layer's block).
        if (record.children.empty() && !record.nestedBlock && (!record.properties.empty() || arrayBlock)) {
            m_out += '\n';
            return;
        }
        // The brace follows the values on the same line, and a record with neither values nor
        // children still prints an empty pair.
        m_out += " {\n";
        for (const FbxRecord &child : record.children)
            this->record(child, depth + 1);
        indent(depth);
        m_out += "}\n";
    }

private:
    void indent(int depth) { m_out.append(static_cast<std::size_t>(depth), '\t'); }

    void scalar(const FbxProperty &property)
    {
        std::visit(
            [this](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                // bool is an arithmetic type too, so it has to be tested before the number branch
                // or it would print as a digit.
                if constexpr (std::is_same_v<T, bool>)
                    m_out += v ? 'T' : 'F';
                else if constexpr (std::is_arithmetic_v<T>)
                    appendNumber(m_out, v);
                else if constexpr (std::is_same_v<T, std::string>) // object names read "Model::Hips"
                    appendQuoted(m_out, ascii::objectNameToAscii(v));
                else if constexpr (std::is_same_v<T, FbxBytes>)
                    appendQuoted(m_out, base64(v.bytes));
            },
            property.value());
    }

    // Writes the count, then the elements on a line of their own, as in "*3 {", "a: 1,2,3", "}".
    // No line break follows the closing brace, because record() decides whether a comma, a block
    // or the end of the line comes next.
    void array(const FbxProperty &property, int depth)
    {
        m_out += '*';
        m_out += std::to_string(property.arraySize());
        m_out += " {\n";
        indent(depth + 1);
        m_out += "a: ";
        std::visit(
            [this](const auto &v) {
                using T = std::decay_t<decltype(v)>;
                // The lambda is compiled for the scalar types as well, so the conditions must
                // exclude those that cannot be indexed as arrays.
                if constexpr (std::is_same_v<T, FbxBoolArray>) {
                    for (std::size_t i = 0; i < v.values.size(); ++i) {
                        if (i)
                            m_out += ',';
                        m_out += v.values[i] ? '1' : '0';
                    }
                } else if constexpr (!std::is_arithmetic_v<
                                         T> && !std::is_same_v<T, std::string> && !std::is_same_v<T, FbxBytes>) {
                    for (std::size_t i = 0; i < v.size(); ++i) {
                        if (i)
                            m_out += ',';
                        appendNumber(m_out, v[i]);
                    }
                }
            },
            property.value());
        m_out += '\n';
        indent(depth);
        m_out += '}';
    }

    std::string &m_out;
};

} // namespace

std::string FbxAsciiWriter::write(const FbxDocument &document)
{
    // Version 7400 gives 7, 4 and 0, printed as "7.4.0".
    std::string out = "; FBX " + std::to_string(document.version / 1000) + '.'
                      + std::to_string(document.version / 100 % 10) + '.' + std::to_string(document.version % 100)
                      + " project file\n; ----------------------------------------------------\n\n";
    Printer printer(out);
    for (const FbxRecord &record : document.records) {
        printer.record(record, 0);
        out += '\n';
    }
    return out;
}

} // namespace fbx
