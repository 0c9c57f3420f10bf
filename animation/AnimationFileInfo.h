#pragma once

#include <QString>

// What the recording-file dock shows of one take file.
struct AnimationFileInfo
{
    QString name;         // the file name without its last extension
    QString creationTime; // "yyyy-MM-dd hh:mm:ss"; empty when the file does not exist
    double duration = 0.0;
    QString format = QStringLiteral("RAW");
    QString path; // empty when the file does not exist
};

// The duration comes from the take's duration tail, or, for a take whose writer died before
// writing it, from its last whole frame.
AnimationFileInfo getAnimationFileInfo(const QString &path);

// The cache file of a take: its path with the last three characters replaced by "TRE".
QString takeCachePath(const QString &takePath);
