// bone-templates: writes the built-in body-dimension templates.
//   bone-templates <folder>
// writes <folder>/male195.mcc .. <folder>/female150.mcc from the body-dimension rules.
#include "setup/BoneLengthTemplate.h"
#include "setup/BuiltInBoneTemplates.h"

#include <QDir>

#include <cstdio>

// Exits with 2 for a wrong argument count, 1 when the folder or a file can't be written, and 0
// once all templates are written.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bone-templates <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself with any missing parents, and succeeds if it already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "[ERROR]cannot create %s\n", argv[1]);
        return 1;
    }
    // The first failure ends the run; files written before it stay.
    for (const BuiltInBoneTemplate &entry : builtInBoneTemplates()) {
        const QString path = folder.filePath(entry.fileName);
        QString error;
        if (!BoneLengthTemplate::write(path, builtInBoneDimensions(entry), error)) {
            std::fprintf(stderr, "[ERROR]%s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
        std::printf("wrote %s\n", qPrintable(path));
    }
    return 0;
}
