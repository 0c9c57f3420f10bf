/*
 * Fills a temporary directory with links and real folders, then switches into it; the current
 * directory is process-wide, so overlapping objects must be destroyed in reverse order.
 */
#include "WorkingDirectory.h"

#include "TestPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

WorkingDirectory::WorkingDirectory(const QStringList &without) : previous(QDir::currentPath())
{
    const QDir run(testpaths::runDir());
    const QDir here(dir.path());
    for (const char *name : {"axes.osgt", "help", "readme.txt", "Torvane_zh.qm"})
        QFile::link(run.filePath(QLatin1String(name)), here.filePath(QLatin1String(name)));
    // A real folder with one link per entry lets `without` drop single names: {"Models"} skips
    // Resources/Models and links the rest.
    here.mkdir(QStringLiteral("Resources"));
    const QDir resources(run.filePath(QStringLiteral("Resources")));
    for (const QString &name : resources.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (!without.contains(name))
            QFile::link(resources.filePath(name), here.filePath(QStringLiteral("Resources/") + name));
    }
    here.mkdir(QStringLiteral("ExportAnimation"));
    EXPECT_TRUE(QDir::setCurrent(dir.path()));
}

WorkingDirectory::~WorkingDirectory()
{
    // Runs before the members are destroyed, so the process has left the directory when
    // QTemporaryDir removes it.
    QDir::setCurrent(previous);
}

void WorkingDirectory::writeConfig(const QByteArray &text) const
{
    QFile config(dir.filePath(QStringLiteral("config.ini")));
    // On failure this returns from writeConfig only; the calling test goes on.
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(text);
}
