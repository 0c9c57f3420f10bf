#pragma once

#include <QString>

// Keeps a second copy of the program from running. The lock is an flock on a file in the
// user's runtime folder; the kernel drops it when the process dies, so a crashed instance
// never blocks the next start.
class SingleInstanceLock
{
public:
    explicit SingleInstanceLock(const QString &name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // True when this process now holds the lock; false when another process holds it.
    bool tryAcquire();
    QString filePath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
