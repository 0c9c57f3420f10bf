#pragma once

#include "facetrack/LandmarkPoint.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

// Writes the landmarks of tracked faces into a landmark file of its own in the recording
// folder, named after the moment it was created. Each line reaches the disk when it is
// written, so a file is complete up to its last face whatever happens to the program.
class LandmarkRecorder
{
public:
    using Clock = std::function<QDateTime()>;

    explicit LandmarkRecorder(QString folder = QStringLiteral("ExportAnimation"),
                              Clock now = &QDateTime::currentDateTime);

    // Opens a new file when none is open, then writes the line of `points` when at least one
    // of them is valid. A file that cannot be created is tried again at the next call.
    void record(const LandmarkFrame &points);
    void close();

    bool isOpen() const { return m_file != nullptr; }

private:
    bool open();

    QString m_folder;
    Clock m_now;
    std::unique_ptr<QFile> m_file;
};
