#include "Startup.h"

#include "ThemeStyleSheets.h"
#include "platform/ReplacingFile.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QTranslator>

#include <cstdio>

namespace {

// Takes, their caches, the run log and by default the exports are written here.
const char *const recordingsFolder = "./ExportAnimation/";

} // namespace

namespace Startup {

const char *const singleInstanceMutexName = "{FCA3E452-BF14-4BE2-9652-BB1F591307F4}";

void ensureStartupDirectories()
{
    // Relative to the working directory, beside the shipped templates: a folder at the root of
    // the file system is not ours to write.
    for (const char *folder : {"./Resources/Templates/", recordingsFolder}) {
        QDir dir(folder);
        if (!dir.exists())
            dir.mkdir(dir.absolutePath()); // one level; a failure is ignored
    }
}

void removeAbandonedTemporaryFiles()
{
    for (const std::string &name : ReplacingFile::removeAbandoned(recordingsFolder))
        std::printf("[INFO]Removed %s%s, a file left half-written by an earlier run.\r\n", recordingsFolder,
                    name.c_str());
    std::fflush(stdout);
}

void installTranslator(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    translator->load("Torvane_zh.qm");
    app.installTranslator(translator);
}

void applyTheme(QApplication &app)
{
    registerThemeStyleSheet(loadThemeStyleSheet(std::string("./Resources/QSS/Theme/") + "dark"), "dark");
    app.setStyleSheet(QString::fromLocal8Bit(themeStyleSheet("dark").c_str()));
}

void applyApplicationFont(QApplication &app)
{
    QFont font;
    const int id = QFontDatabase::addApplicationFont("./Resources/Font/arial unicode ms.ttf");
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty())
        font.setFamily(families.first());
    font.setPointSize(11);
    app.setFont(font);
}

} // namespace Startup
