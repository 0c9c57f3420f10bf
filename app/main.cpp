#include "Startup.h"
#include "ThemeStyleSheets.h"
#include "platform/SingleInstanceLock.h"

#include <QApplication>
#include <QMainWindow>

#include <clocale>

int main(int argc, char *argv[])
{
    SingleInstanceLock instanceLock(Startup::singleInstanceMutexName);
    if (!instanceLock.tryAcquire())
        return 0;

    Startup::ensureStartupDirectories();

    // A view moved to its own window keeps its OpenGL context only when contexts are shared.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Numbers written to files never follow the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    Startup::installTranslator(app);
    Startup::applyTheme(app);
    Startup::applyApplicationFont(app);

    QMainWindow window;
    window.setWindowTitle("Strivora");
    window.resize(1280, 800);
    window.show();

    const int result = app.exec();
    clearThemeStyleSheets();
    return result;
}
