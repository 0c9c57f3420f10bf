#include "actor/ActorItem.h"

#include "actor/ModelConnection.h"
#include "device/SensorFrame.h"

ActorItem::ActorItem(QObject *parent, int suitNumber, const QString &name)
    : QObject(parent), suitNumber(suitNumber), name(name)
{
}

void ActorItem::setConnection(const QSharedPointer<ModelConnection> &newConnection)
{
    connection = newConnection;
}

void ActorItem::onNewUsbData(const SensorFrame &frame)
{
    if (connection)
        connection->processSensorFrame(frame);
}
