// Feeds every file of the fuzz targets' corpus, every crash they found and the program's own
// models to the entry point of one fuzz target (linked in beside this file), so that each
// build reads them; UndefinedBehaviorSanitizer is fatal here as in the fuzzing build.
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

TEST(FuzzReplay, EveryCorpusAndCrashFileIsReadSafely)
{
    const QDir source(testpaths::sourceDir());
    int replayed = 0, crashes = 0;
    for (const QString &folder : {QStringLiteral("fbx/fuzz/corpus"), QStringLiteral("fbx/fuzz/crashes"),
                                  QStringLiteral("resources/Resources/Models")}) {
        const QDir dir(source.filePath(folder));
        for (const QString &name : dir.entryList({QStringLiteral("*.fbx")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray bytes = file.readAll();
            // A crash ends the process: the last line names the file.
            std::fprintf(stderr, "replaying %s/%s\n", qPrintable(folder), qPrintable(name));
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++replayed;
            crashes += folder.endsWith(QLatin1String("crashes")) ? 1 : 0;
        }
    }
    EXPECT_GE(crashes, 6);
    EXPECT_GE(replayed, 12);
}
