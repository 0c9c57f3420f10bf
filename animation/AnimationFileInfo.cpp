/*
 * Gathers what the dock shows of a take from the file system and the take's own data, and derives
 * its cache path. A missing file yields only its name, with path left empty as the sign callers
 * test.
 */
#include "animation/AnimationFileInfo.h"

#include "animation/RawTakeFormat.h"
#include "animation/TakeCacheFormat.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

AnimationFileInfo getAnimationFileInfo(const QString &path)
{
    const QFileInfo file(path);
    AnimationFileInfo info;
    info.name = file.completeBaseName();
    if (!file.exists())
        return info;
    // Not every file system keeps a birth time; the last change is the nearest it has.
    const QDateTime created = file.birthTime().isValid() ? file.birthTime() : file.lastModified();
    // The C locale and zero-padded fields make text order equal time order.
    info.creationTime = QLocale::c().toString(created, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    info.duration = rawtake::readDuration(QFile::encodeName(path).toStdString());
    info.format = file.suffix();
    info.path = path;
    return info;
}

QString takeCachePath(const QString &takePath)
{
    return QFile::decodeName(takecache::cachePath(QFile::encodeName(takePath).toStdString()).c_str());
}
