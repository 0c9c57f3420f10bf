#include "actor/DebugOutputLog.h"

#include <QDateTime>
#include <QFile>

DebugOutputLog::DebugOutputLog(const QString &fileName) : fileName_(fileName)
{
    auto file = std::make_unique<QFile>(fileName_);
    // Binary mode: the CR LF line end is written as is on every platform.
    if (file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        file_ = std::move(file);
}

DebugOutputLog::~DebugOutputLog() = default;

void DebugOutputLog::write(const QString &message, const float *values, int count)
{
    if (!file_)
        return;
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ddd"));
    line += QStringLiteral(" - [") + message + QLatin1Char(']');
    for (int i = 0; values && i < count; ++i) {
        // %g with 6 significant digits, independent of the locale.
        line += QString::number(static_cast<double>(values[i]), 'g', 6) + QLatin1Char('\t');
    }
    line += QStringLiteral("\r\n");
    file_->write(line.toUtf8());
    file_->flush();
}
