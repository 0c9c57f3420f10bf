#pragma once

#include <QIcon>

// The panel's tool button icons, drawn here so the library needs no image files. Checkable
// buttons show their "on" look while checked.
namespace PanelIcons {

QIcon refresh();
QIcon track();
QIcon record();
QIcon play();

} // namespace PanelIcons
