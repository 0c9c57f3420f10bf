#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

class ModelConnection;
struct SensorFrame;

// The device list's object for one live suit. Its slot is connected directly to the suit's
// frame signal, so it runs on the router's read thread.
class ActorItem : public QObject
{
    Q_OBJECT
public:
    ActorItem(QObject *parent, int suitNumber, const QString &name);

    void setConnection(const QSharedPointer<ModelConnection> &connection);
    // Weak: empty once the connection has been released.
    QWeakPointer<ModelConnection> getConnection() const { return m_connection; }
    QString getStatus() const { return m_status; }
    void setStatus(const QString &text) { m_status = text; }
    int getSuitNumber() const { return m_suitNumber; }
    QString getName() const { return m_name; }

public slots:
    void onNewUsbData(const SensorFrame &frame);

private:
    int m_suitNumber;
    QString m_name;
    QString m_status = QStringLiteral("未校准");
    QSharedPointer<ModelConnection> m_connection;
};
