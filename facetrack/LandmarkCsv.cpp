/*
 * Converts one face's points to a text line and back, by position alone: a point's place in the
 * line is its only identity.
 */
#include "LandmarkCsv.h"

#include <QList>

namespace LandmarkCsv {

QByteArray formatLine(const LandmarkFrame &points)
{
    QByteArray line;
    for (const LandmarkPoint &point : points) {
        if (point.valid)
            line += QByteArray::number(point.x) + ',' + QByteArray::number(point.y) + ',' + QByteArray::number(point.z)
                    + ',';
        else
            line += ",,,";
    }
    return line + "\r\n";
}

LandmarkFrame parseLine(const QByteArray &line)
{
    // "5,8,0,,,," splits into seven parts, so the loop below runs at 0 and 3 and gives (5,8,0) and
    // (0,0,0).
    const QList<QByteArray> parts = line.split(',');
    const auto number = [&](int i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok, 10);
        return ok ? value : 0;
    };
    LandmarkFrame points;
    // The trailing comma leaves one more, empty part: only complete triples count.
    for (int i = 0; i + 2 < parts.size(); i += 3)
        points.append({number(i), number(i + 1), number(i + 2), false});
    return points;
}

} // namespace LandmarkCsv
