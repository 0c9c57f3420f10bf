#include "setup/BoneLengthTemplate.h"

#include "platform/BoundedXml.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <cmath>

namespace BoneLengthTemplate {

QByteArray toXml(const BodyDimensions &values)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("BonesLength"));
    for (int index = 0; index < bodyDimensionCount; ++index) {
        const auto it = values.find(index);
        const float value = it == values.end() ? 0.0f : it->second;
        xml.writeEmptyElement(QStringLiteral("BoneLength"));
        xml.writeAttribute(QStringLiteral("index"), QString::number(index));
        xml.writeAttribute(QStringLiteral("value"), QString::number(double(value), 'g', 6));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

namespace {

// A template holds its 15 entries two levels below the root, in about a kilobyte.
constexpr BoundedXml::Limits templateLimits{64 * 1024, 16};

// No body measures more than a cell of the editor holds (three digits before the point).
constexpr float largestDimension = 300.0f;

const QString unreadable = QStringLiteral("无法读取模板文件");

// What the user is told of a file the XML reader refused: the limit it broke, when it broke one.
QString refusal(const BoundedXml::Error &error)
{
    switch (error.kind) {
    case BoundedXml::Error::TooLarge:
        return unreadable + QStringLiteral("：文件超过 %1 KB，不是模板").arg(templateLimits.maxBytes / 1024);
    case BoundedXml::Error::TooDeep:
        return unreadable + QStringLiteral("：元素嵌套超过 %1 层，不是模板").arg(templateLimits.maxDepth);
    default:
        return unreadable;
    }
}

// Stores the entries a template names into `values`, leaving the others as they were; refuses
// the whole template, changing nothing, when one of its values is no body dimension.
bool readEntries(const QDomDocument &document, BodyDimensions &values, QString &error)
{
    const QDomElement root = document.firstChildElement(QStringLiteral("BonesLength"));
    if (root.isNull()) {
        error = unreadable;
        return false;
    }
    BodyDimensions read = values;
    for (QDomElement entry = root.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement()) {
        bool indexOk = false;
        const int index = entry.attribute(QStringLiteral("index")).toInt(&indexOk);
        if (!indexOk || index < 0 || index >= bodyDimensionCount)
            continue;
        const QString text = entry.attribute(QStringLiteral("value"));
        bool valueOk = false;
        const float value = text.toFloat(&valueOk);
        if (!valueOk || !std::isfinite(value)) {
            error = QStringLiteral("模板文件中第 %1 项的值不是数字").arg(index);
            return false;
        }
        if (!(value > 0.0f) || value >= largestDimension) {
            error = QStringLiteral("模板文件中第 %1 项的值 %2 不是人体的尺寸").arg(index).arg(text);
            return false;
        }
        read[index] = value;
    }
    values = read;
    return true;
}

} // namespace

bool parse(const QByteArray &xml, BodyDimensions &values, QString &error)
{
    QDomDocument document;
    BoundedXml::Error readError;
    if (!BoundedXml::parse(xml, templateLimits, document, readError)) {
        error = refusal(readError);
        return false;
    }
    return readEntries(document, values, error);
}

bool read(const QString &path, BodyDimensions &values, QString &error)
{
    QFile file(path);
    QDomDocument document;
    BoundedXml::Error readError;
    if (!file.open(QIODevice::ReadOnly)) {
        error = unreadable;
        return false;
    }
    if (!BoundedXml::parse(file, templateLimits, document, readError)) {
        error = refusal(readError);
        return false;
    }
    return readEntries(document, values, error);
}

bool write(const QString &path, const BodyDimensions &values, QString &error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml(values)) < 0 || !file.commit()) {
        error = QStringLiteral("无法写入文件");
        return false;
    }
    return true;
}

} // namespace BoneLengthTemplate
