#include "SingleInstanceLock.h"

#include <QDir>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString runtimeDirectory()
{
    const QString xdg = QProcessEnvironment::systemEnvironment().value("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir(xdg).exists())
        return xdg;
    return QDir::tempPath();
}

// Only characters that are safe in a file name survive; the name is ours, but keep it tame.
QString fileNameFor(const QString &name)
{
    QString safe;
    for (QChar c : name)
        safe += (c.isLetterOrNumber() || c == '-' || c == '_') ? c : QChar('_');
    return safe + ".lock";
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString &name)
    : m_path(QDir(runtimeDirectory()).filePath(fileNameFor(name)))
{
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd < 0)
        return;
    // Unlocked explicitly: a child forked meanwhile shares the open file and would keep it.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

bool SingleInstanceLock::tryAcquire()
{
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    // Close-on-exec: a program started from here must not keep the lock after we end.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_failure = QStringLiteral("no lock file %1 (%2): a second copy would not be stopped")
                        .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        qWarning("%s", qPrintable(m_failure));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
