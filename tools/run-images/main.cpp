// Draws every picture of the run tree into a resources folder: run-images <resources folder>.
#include "LoadingAnimation.h"
#include "RunImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Text outlines need Qt's font database, which requires the application object to exist before
    // anything is rendered.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: run-images <resources folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const runimages::RunImage &image : runimages::runImages()) {
        const QString path = root.filePath(image.path);
        // Saving does not create folders, so the target's folder is made first.
        QDir().mkpath(QFileInfo(path).path());
        // The first failure ends the run; pictures written before it stay on disk.
        if (!runimages::render(image).save(path, "PNG")) {
            std::fprintf(stderr, "[ERROR]cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    QFile gif(root.filePath("Resources/Images/loading.gif"));
    // If opening fails, the animation is neither drawn nor encoded. The folder exists by now,
    // because the loop has saved pictures into it.
    if (!gif.open(QIODevice::WriteOnly) || gif.write(gif::encode(runimages::loadingAnimation())) < 0) {
        std::fprintf(stderr, "[ERROR]cannot write %s\n", qPrintable(gif.fileName()));
        return 1;
    }
    return 0;
}
