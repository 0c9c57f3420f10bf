#pragma once

#include <QString>

class QApplication;

// The start-up steps of the program, each callable alone so tests can drive them.
namespace Startup {

// The name of the single-instance lock (a GUID in braces).
extern const char *const singleInstanceMutexName;

// Creates the templates folder and then the recordings folder, one level each, when missing.
void ensureStartupDirectories();
// Removes from the recordings folder (where takes, their caches and by default the exports are
// written) the half-written temporary files of earlier runs that were killed or lost power.
void removeAbandonedTemporaryFiles();

// Installs "Torvane_zh.qm" from the working directory; a missing file leaves the built-in texts.
void installTranslator(QApplication &app);
// Applies every "*.qss" under "./Resources/QSS/Theme/dark" as the application's style sheet.
void applyTheme(QApplication &app);
// Sets "./Resources/Font/arial unicode ms.ttf" at 11 points as the application font.
void applyApplicationFont(QApplication &app);

} // namespace Startup
