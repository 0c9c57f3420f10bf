/*
 * Passes a folder to the installed opener or, without one, to the desktop.
 */
#include "FolderOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FolderOpener {
namespace {
Opener &installed()
{
    static Opener opener;
    return opener;
}
} // namespace

bool open(const QString &folder)
{
    if (installed())
        return installed()(folder);
    // A file URL needs a full path, so a relative folder is resolved against the working
    // directory.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
}

void setOpener(Opener opener)
{
    installed() = std::move(opener);
}

} // namespace FolderOpener
