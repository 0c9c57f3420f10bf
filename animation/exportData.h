#pragma once

#include <QObject>

// The exporter, living on the export thread the main window gives it.
class exportData : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};
