#include "actor/PoseJson.h"

#include "actor/NameTables.h"

#include <QByteArray>

namespace pose {
namespace {

std::string number(double value)
{
    return QByteArray::number(value, 'g', 9).toStdString();
}

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

template <typename Array>
std::string list(const Array &values, double scale)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        out += number(double(values[i]) / scale);
    }
    return out + "]";
}

} // namespace

std::string toJson(const Datagram &d)
{
    std::string out = "{\"type\":" + std::to_string(d.type) + ",\"name\":" + quoted(d.name)
                      + ",\"suit\":" + std::to_string(d.suit) + ",\"frame\":" + std::to_string(d.frame)
                      + ",\"bones\":[";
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

std::string switchJson()
{
    return "{\"type\":\"switch\",\"value\":1}";
}

std::string errorJson(const std::string &error, size_t length)
{
    return "{\"error\":" + quoted(error) + ",\"length\":" + std::to_string(length) + "}";
}

} // namespace pose
