#pragma once

#include <QString>

// One image of a node firmware package, as the update dialog parses it.
struct FirmwareInfo
{
    QString md5;
    QString data;
    QString size;
};
