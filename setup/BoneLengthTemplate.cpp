#include "setup/BoneLengthTemplate.h"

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

bool parse(const QByteArray &xml, BodyDimensions &values, QString &error)
{
    QDomDocument document;
    const QDomElement root = document.setContent(xml) ? document.firstChildElement(QStringLiteral("BonesLength"))
                                                       : QDomElement();
    if (root.isNull()) {
        error = QStringLiteral("无法读取模板文件");
        return false;
    }
    BodyDimensions read;
    for (QDomElement entry = root.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement()) {
        bool indexOk = false;
        const int index = entry.attribute(QStringLiteral("index")).toInt(&indexOk);
        if (!indexOk || index < 0 || index >= bodyDimensionCount)
            continue;
        bool valueOk = false;
        const float value = entry.attribute(QStringLiteral("value")).toFloat(&valueOk);
        if (!valueOk || !std::isfinite(value)) {
            error = QStringLiteral("模板文件中第 %1 项的值不是数字").arg(index);
            return false;
        }
        read[index] = value;
    }
    for (int index = 0; index < bodyDimensionCount; ++index) {
        if (read.count(index) == 0) {
            error = QStringLiteral("模板文件缺少第 %1 项").arg(index);
            return false;
        }
    }
    values = read;
    return true;
}

bool read(const QString &path, BodyDimensions &values, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("无法读取模板文件");
        return false;
    }
    return parse(file.readAll(), values, error);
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
