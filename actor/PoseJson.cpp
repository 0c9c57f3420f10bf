/*
 * Renders a received datagram as one line of JSON. The bytes are tried as the switch datagram,
 * then as a pose, and what fits neither becomes an error object carrying the decoder's reason.
 * Scaled integers are divided back to real units on the way out, and text passes through an
 * escaper that checks UTF-8 itself, because a name comes off the network as raw bytes.
 */
#include "actor/PoseJson.h"

#include "actor/NameTables.h"

#include <QByteArray>

namespace pose {
namespace {

constexpr char hexDigits[] = "0123456789abcdef";

std::string number(double value)
{
    // Nine significant digits are enough to tell any two floats apart.
    return QByteArray::number(value, 'g', 9).toStdString();
}

// Length of the well-formed UTF-8 sequence that starts at `at`; 0 when the bytes there are
// not one (a stray continuation byte, a cut sequence, an overlong form, a surrogate).
size_t utf8SequenceLength(const std::string &text, size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80; // bounds of the second byte
    unsigned char high = 0xBF;
    // Lead bytes C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would encode a
        // surrogate.
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // U+10FFFF.
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[at + i]);
        // The narrowed bounds hold for the second byte only; later ones may be anything from 80 to
        // BF.
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// A JSON string of `text`; a byte that is not part of well-formed UTF-8 becomes U+FFFD and
// sets `replaced`, so the line stays valid JSON whatever a datagram carried.
std::string quoted(const std::string &text, bool *replaced = nullptr)
{
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            out += "\\ufffd";
            if (replaced != nullptr)
                *replaced = true;
            // Only one byte is skipped, so decoding resumes at the next: C3 28 gives U+FFFD and
            // then "(".
            ++at;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++at;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hexDigits[c >> 4];
            out += hexDigits[c & 15];
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out + "\"";
}

std::string hexBytes(const std::string &bytes)
{
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += hexDigits[c >> 4];
        out += hexDigits[c & 15];
    }
    return out;
}

template <typename Array>
std::string list(const Array &values, double scale)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        // Undoes the wire scaling: an Euler value of 384 over 256 prints as 1.5.
        out += number(double(values[i]) / scale);
    }
    return out + "]";
}

} // namespace

std::string toJson(const Datagram &d)
{
    bool replaced = false;
    std::string out = "{\"type\":" + std::to_string(d.type) + ",\"name\":" + quoted(d.name, &replaced);
    if (replaced)
        out += ",\"nameHex\":\"" + hexBytes(d.name) + '"';
    out += ",\"suit\":" + std::to_string(d.suit) + ",\"frame\":" + std::to_string(d.frame) + ",\"bones\":[";
    // Names are matched by index alone, so they are used only when the count equals the table's
    // size, which also keeps the lookup below in range.
    const bool named = d.bones.size() == names::modelBoneNames.size();
    for (size_t i = 0; i < d.bones.size(); ++i) {
        const WireBone &bone = d.bones[i];
        if (i > 0)
            out += ',';
        out += "{\"index\":" + std::to_string(i);
        if (named)
            out += ",\"bone\":" + quoted(names::modelBoneNames[i]);
        if (d.rules.position)
            out += ",\"pos\":" + list(bone.position, positionScale);
        if (d.rules.euler)
            out += ",\"euler\":" + list(bone.euler, eulerScale);
        if (d.rules.quat)
            out += ",\"quat\":" + list(bone.quat, quatScale);
        out += '}';
    }
    return out + "]}";
}

std::string datagramJson(const uint8_t *data, size_t length)
{
    // Tested first, since read would refuse four bytes as shorter than the header.
    if (isSwitchDatagram(data, length))
        return "{\"type\":\"switch\",\"value\":1}";
    Datagram datagram;
    std::string error;
    if (read(data, length, datagram, error))
        return toJson(datagram);
    return "{\"error\":" + quoted(error) + ",\"length\":" + std::to_string(length) + "}";
}

} // namespace pose
