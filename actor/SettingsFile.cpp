/*
 * Opens an INI file and selects its codec before callers read any value.
 */
#include "actor/SettingsFile.h"

#include "actor/NameTables.h"

SettingsFile::SettingsFile(const QString &path) : QSettings(path, QSettings::IniFormat)
{
    setIniCodec("UTF-8");
}

QString SettingsFile::defaultPath()
{
    return QString::fromUtf8(names::settingsFileName);
}
