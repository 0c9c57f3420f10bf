#include "WorkingDirectory.h"

#include "app/Startup.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Both folders are made relative to the working directory, where the program can write.
TEST(Startup, FoldersAreCreatedInTheWorkingDirectory)
{
    WorkingDirectory work({QStringLiteral("Templates")});
    QDir(work.filePath("ExportAnimation")).removeRecursively();
    Startup::ensureStartupDirectories();
    EXPECT_TRUE(QDir(work.filePath("Resources/Templates")).exists());
    EXPECT_TRUE(QDir(work.filePath("ExportAnimation")).exists());
}

} // namespace
