#pragma once

#include <QString>

#include <functional>

// Shows a folder in the desktop's file manager. Tests replace the opener to see the call.
namespace FolderOpener {

using Opener = std::function<bool(const QString &folder)>;

bool open(const QString &folder);
// Installs `opener`; an empty function restores the desktop's file manager.
void setOpener(Opener opener);

} // namespace FolderOpener
