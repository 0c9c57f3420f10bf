#pragma once

#include "ExportFixture.h"
#include "animation/exportData.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <string>

// Small helpers shared by the export tests.
namespace exportfixture {

// What an export reported, gathered as its signals arrive.
struct Outcome
{
    bool started = false;
    QVector<int> progress;
    QStringList failures;
};

// Runs an export of `take` (none: no take selected) on the calling thread (the exporter must live
// there) to its end.
Outcome runExport(exportData &exporter, const ReplayedTake *take, const QString &type, const QString &path,
                  double begin, double end, double step);

// The whole file, or "" when it cannot be read.
std::string readFile(const QString &path);
void writeFile(const QString &path, const std::string &text);
// Temporary files a write left behind in a folder.
QStringList leftovers(const QString &folder);

} // namespace exportfixture
