#pragma once

#include <QString>

// Keeps a second copy of the program from running. The lock is an flock on a file in the
// user's runtime folder; the kernel drops it when the process dies, so a crashed instance
// never blocks the next start, and programs started from it do not inherit it.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const QString &name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // False when another process holds the lock. True when this process now holds it, and also
    // when no lock file can be made (running twice beats not running at all): then failure()
    // says why, and a warning has said it too.
    bool tryAcquire();
    QString filePath() const { return m_path; }
    QString failure() const { return m_failure; }

private:
    QString m_path;
    QString m_failure;
    int m_fd = -1;
};
