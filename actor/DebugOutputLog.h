#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QFile;

// The run log: one time-stamped line per entry, emptied at every start, flushed per entry so
// it survives the process ending at once.
class DebugOutputLog : public QObject
{
    Q_OBJECT
public:
    explicit DebugOutputLog(const QString &fileName = QStringLiteral("ExportAnimation/run.log"));
    ~DebugOutputLog() override;

    bool isOpen() const { return m_file != nullptr; }

    // "yyyy-MM-dd hh:mm:ss ddd - [message]" then each value and a tab, then CR LF.
    // Does nothing when the file could not be opened.
    void write(const QString &message, const float *values, int count);

private:
    QString m_fileName;
    std::unique_ptr<QFile> m_file;
};
