#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// Where the ThreadSanitizer reports of the child processes a test starts go: into files of a
// folder of their own, which the test reads when it ends. A child's standard error is shown
// only when a test fails, and its exit status is checked for its own meaning, so neither can
// carry a report that a passing test must not hide.
class ChildSanitizerLog
{
public:
    ChildSanitizerLog();

    // In the ThreadSanitizer build: the child reads the test's own options (its suppressions),
    // runs on after a report and keeps its exit status, and writes its reports into this log.
    // Elsewhere nothing changes.
    void applyTo(QProcessEnvironment &environment) const;
    // The reports written so far, empty when none.
    QString reports() const;

private:
    QTemporaryDir m_dir;
};
