/*
 * Builds the connections and live actors the tests work on, and puts a hand-stepped clock behind
 * ActorModel's timers. A connection is made by writing a small XML file and loading it, so the
 * tests go through the real file reader, and makeLiveActor then links it with an actor in both
 * directions. The clock's ticks are a single process-wide value, so ManualClock objects alive
 * together would share one time.
 */
#include "ActorFixture.h"

#include <QFile>

#include <atomic>

namespace testrig {
namespace {

std::atomic<osg::Timer_t> manualTicks{0};

osg::Timer_t ticksOfMs(double ms)
{
    // The added 0.5 rounds to the nearest tick. With one microsecond per tick, 13 ms gives 13000
    // ticks even if the division yields 12999.9999.
    return static_cast<osg::Timer_t>(ms / 1000.0 / osg::Timer::instance()->getSecondsPerTick() + 0.5);
}

} // namespace

QSharedPointer<ModelConnection> makeConnection(const std::vector<EntrySpec> &entries, uint32_t suit)
{
    // The directory is deleted on return, so the connection has to be loaded before then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("test.mcc"));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ModelConnection>\n<dataPackageNumber>"
                     + QByteArray::number(suit) + "</dataPackageNumber>\n<connectionList>\n";
    for (const EntrySpec &e : entries) {
        // Seventeen significant digits bring a double back unchanged from text. Bone names are
        // written unescaped and must not contain XML special characters.
        xml += "<connection sensorType=\"" + QByteArray::number(e.sensorType) + "\" connectedBone=\""
               + QByteArray::fromStdString(e.bone) + "\" navigatenode=\"" + QByteArray::number(e.navigate) + "\" qx=\""
               + QByteArray::number(e.rotation.x(), 'g', 17) + "\" qy=\"" + QByteArray::number(e.rotation.y(), 'g', 17)
               + "\" qz=\"" + QByteArray::number(e.rotation.z(), 'g', 17) + "\" qw=\""
               + QByteArray::number(e.rotation.w(), 'g', 17) + "\" rotationpattern=\"0\"/>\n";
    }
    xml += "</connectionList>\n</ModelConnection>\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        return {};
    // Closing flushes the buffered bytes, which loadFile needs to find on disk.
    file.close();
    auto connection = QSharedPointer<ModelConnection>::create();
    if (!connection->loadFile(path))
        return {};
    connection->setSuitNumber(suit);
    return connection;
}

LiveActor makeLiveActor(const std::vector<EntrySpec> &entries)
{
    LiveActor live;
    live.actor = new ActorModel(buildDecoratedTemplate().get());
    live.actor->setName("Actor1(Live)");
    live.actor->initGlobalQuat();
    live.connection = makeConnection(entries);
    // If loading failed, the actor is returned without a connection, which is why tests assert
    // live.connection before relying on it.
    if (live.connection) {
        live.connection->setActorModel(live.actor.get());
        live.actor->setConnection(live.connection);
    }
    return live;
}

ManualClock::ManualClock()
{
    manualTicks = ticksOfMs(1000.0);
    ActorModel::setTickSource(&ManualClock::now);
}

ManualClock::~ManualClock()
{
    ActorModel::setTickSource(nullptr);
}

void ManualClock::setMs(double ms)
{
    manualTicks = ticksOfMs(ms);
}

void ManualClock::advanceMs(double ms)
{
    manualTicks += ticksOfMs(ms);
}

osg::Timer_t ManualClock::now()
{
    return manualTicks.load();
}

} // namespace testrig
