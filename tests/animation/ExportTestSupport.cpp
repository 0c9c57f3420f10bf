/*
 * Runs one export to its end while recording what it signals, and reads, writes and lists the
 * files that such tests work on.
 */
#include "ExportTestSupport.h"

#include <QDir>
#include <QFile>

namespace exportfixture {

Outcome runExport(exportData &exporter, const ReplayedTake *take, const QString &type, const QString &path,
                  double begin, double end, double step)
{
    Outcome outcome;
    // Both lambdas refer to the local outcome. The context dies on return and takes the
    // connections with it, so a later signal from the exporter cannot write to a dead object.
    QObject context;
    QObject::connect(&exporter, &exportData::onSendProgressBarValue, &context,
                     [&](int value) { outcome.progress << value; });
    QObject::connect(&exporter, &exportData::exportFailed, &context,
                     [&](const QString &reason) { outcome.failures << reason; });
    exporter.setTarget(type, path);
    outcome.started =
        exporter.exportAnimation(take ? take->actor() : nullptr, take ? take->sharedTake() : nullptr, begin, end, step);
    return outcome;
}

std::string readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

void writeFile(const QString &path, const std::string &text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.data(), qint64(text.size()));
}

QStringList leftovers(const QString &folder)
{
    // QDir::Hidden lets names that start with a dot match too.
    return QDir(folder).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden);
}

} // namespace exportfixture
