#include "animation/FileNameCheck.h"

#include <algorithm>

namespace FileNameCheck {

QString refusal(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("文件名不能为空");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("文件名不能包含路径分隔符（/ 或 \\）");
    if (name.contains(QLatin1String("..")))
        return QStringLiteral("文件名不能包含“..”");
    // A leading dot hides the file from the list; a leading dash reads as an option to a tool
    // the user hands the file to.
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')))
        return QStringLiteral("文件名不能以“.”或“-”开头");
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("文件名不能包含控制字符");
    return QString();
}

} // namespace FileNameCheck
