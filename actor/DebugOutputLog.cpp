#include "actor/DebugOutputLog.h"

#include <QDateTime>
#include <QFile>

DebugOutputLog::DebugOutputLog(const QString &fileName) : m_fileName(fileName)
{
    auto file = std::make_unique<QFile>(m_fileName);
    // Binary mode: the CR LF line end is written as is on every platform.
    if (file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_file = std::move(file);
}

DebugOutputLog::~DebugOutputLog() = default;

void DebugOutputLog::write(const QString &message, const float *values, int count)
{
    if (!m_file)
        return;
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ddd"));
    line += QStringLiteral(" - [") + message + QLatin1Char(']');
    for (int i = 0; values && i < count; ++i) {
        // %g with 6 significant digits, independent of the locale.
        line += QString::number(static_cast<double>(values[i]), 'g', 6) + QLatin1Char('\t');
    }
    line += QStringLiteral("\r\n");
    m_file->write(line.toUtf8());
    m_file->flush();
}
