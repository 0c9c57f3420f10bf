/*
 * Holds a suit's shared connection and passes incoming sensor frames straight on to it; while no
 * connection is set, a frame is dropped.
 */
#include "actor/ActorItem.h"

#include "actor/ModelConnection.h"
#include "device/SensorFrame.h"

ActorItem::ActorItem(QObject *parent, int suitNumber, const QString &name)
    : QObject(parent), m_suitNumber(suitNumber), m_name(name)
{
}

void ActorItem::setConnection(const QSharedPointer<ModelConnection> &newConnection)
{
    m_connection = newConnection;
}

void ActorItem::onNewUsbData(const SensorFrame &frame)
{
    if (m_connection)
        m_connection->processSensorFrame(frame);
}
