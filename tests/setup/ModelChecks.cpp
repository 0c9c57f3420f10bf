/*
 * Gathers the model tester's warnings through a process-wide message handler into one static list,
 * so only one ModelChecks may live at a time.
 */
#include "ModelChecks.h"

namespace {

QStringList &collected()
{
    static QStringList failures;
    return failures;
}

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Other messages are dropped while this handler is installed.
    if (type == QtWarningMsg && qstrcmp(context.category, "qt.modeltest") == 0)
        collected().append(message);
}

} // namespace

ModelChecks::ModelChecks(QAbstractItemModel *model) : previous(qInstallMessageHandler(collect))
{
    // Emptied before the tester exists, since its constructor already runs checks.
    collected().clear();
    tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
}

ModelChecks::~ModelChecks()
{
    tester.reset();
    qInstallMessageHandler(previous);
}

QStringList ModelChecks::failures() const
{
    return collected();
}
