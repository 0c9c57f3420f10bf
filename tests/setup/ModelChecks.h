#pragma once

#include <QAbstractItemModelTester>
#include <QStringList>

#include <memory>

// Qt's model checks on a model for the lifetime of the object: every row change, data change and
// layout the model reports is checked against what views rely on. The checks report through
// warnings, which this collects.
class ModelChecks
{
public:
    explicit ModelChecks(QAbstractItemModel *model);
    ~ModelChecks();

    // The checks that failed so far.
    QStringList failures() const;

private:
    std::unique_ptr<QAbstractItemModelTester> tester;
    QtMessageHandler previous;
};
