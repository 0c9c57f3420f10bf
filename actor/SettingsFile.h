#pragma once

#include <QSettings>

// The program's settings file ("config.ini" in the working directory unless another path is
// given) in the INI format, read and written as UTF-8: a value typed into the file by hand reads
// as the characters typed and is written back as the same bytes. Keys are not: the settings
// library writes a key that is not ASCII percent-encoded (the program's own keys are ASCII).
// Every component opens the file through this class, for one operation at a time.
class SettingsFile : public QSettings
{
public:
    explicit SettingsFile(const QString &path = defaultPath());

    static QString defaultPath();
};
