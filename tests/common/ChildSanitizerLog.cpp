/*
 * Sends a child's ThreadSanitizer reports to files in a temporary folder, by way of TSAN_OPTIONS,
 * and joins them into one text. The environment must be prepared before the child starts, and the
 * reports read while this object, which owns the folder, still exists.
 */
#include "ChildSanitizerLog.h"

#include <QDir>
#include <QFile>

namespace {
const char kLogName[] = "tsan";
} // namespace

ChildSanitizerLog::ChildSanitizerLog() = default;

void ChildSanitizerLog::applyTo(QProcessEnvironment &environment) const
{
#if defined(__SANITIZE_THREAD__)
    // Later options override earlier ones.
    QString options = environment.value(QStringLiteral("TSAN_OPTIONS"));
    if (!options.isEmpty())
        options += QLatin1Char(':');
    options += QStringLiteral("halt_on_error=0:exitcode=0:log_path=%1").arg(m_dir.filePath(QLatin1String(kLogName)));
    environment.insert(QStringLiteral("TSAN_OPTIONS"), options);
#else
    Q_UNUSED(environment);
#endif
}

QString ChildSanitizerLog::reports() const
{
    QString all;
    // One file per process that reported: "tsan.<pid>".
    const QStringList files =
        QDir(m_dir.path()).entryList({QLatin1String(kLogName) + QStringLiteral(".*")}, QDir::Files, QDir::Name);
    // A file that cannot be opened is passed over, so its report is missing from the text.
    for (const QString &name : files) {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += QString::fromLocal8Bit(file.readAll());
    }
    return all;
}
