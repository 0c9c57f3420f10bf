/*
 * Reads sensor-to-bone bindings from an XML file and turns incoming sensor frames into rotation
 * keys for the attached actor. loadFile builds its entries aside and commits them only once the
 * whole file has passed its checks. processSensorFrame then matches a frame by suit number and
 * node position, computes the rotation under m_mutex and calls the actor after releasing it. The
 * setters and getters for suit number, mode and actor take the same mutex, which is not recursive,
 * so code holding it must not call them.
 */
#include "actor/ModelConnection.h"

#include "actor/ActorModel.h"
#include "device/SensorFrame.h"
#include "platform/BoundedXml.h"
#include "platform/DiagnosticLog.h"
#include "platform/TickCount.h"

#include <QDomDocument>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

// A connection file binds the few dozen sensors of a suit three levels below its root. A file
// beyond these bounds is no connection file: refused before a tree is built, a hostile nesting
// cannot exhaust the stack and a huge list cannot stall the GUI thread.
constexpr BoundedXml::Limits fileLimits{256 * 1024, 16};
constexpr int maxEntries = 64;

// inv(q) = conj(q) / |q|^2, as osg::Quat::inverse.
osg::Quat inv(const osg::Quat &q)
{
    return q.inverse();
}

// Why an entry's rotation cannot drive a bone; empty when it can. A missing "qw" would make
// the identity (qw="1") a zero rotation, which turns every bone key into (0, 0, 0, 0).
QString rotationProblem(const QDomElement &e, const osg::Quat &q)
{
    // Must come before the length test: a NaN component makes length2() NaN, and NaN < 1e-12 is
    // false, so it would pass there.
    for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(q[k]))
            return QStringLiteral("has a rotation that is not finite");
    }
    // The attribute is parsed again because a missing or unreadable "qw" has already become 0 in
    // q, where it looks the same as a valid qw="0" (a half turn).
    bool hasW = false;
    e.attribute(QStringLiteral("qw")).toDouble(&hasW);
    if (!hasW)
        return QStringLiteral("has no number \"qw\"");
    // Compares the squared length, so the limit is a length of 1e-6: (0, 0, 0, 1e-7) gives 1e-14
    // and is refused. Inverting a zero quaternion would divide by zero.
    if (q.length2() < 1e-12)
        return QStringLiteral("has a zero rotation");
    return QString();
}

// The log line for a file the bounded reader refused.
QString readFailure(const QString &path, const BoundedXml::Error &error)
{
    switch (error.kind) {
    case BoundedXml::Error::TooLarge:
        return QStringLiteral("%1 is larger than a connection file can be (more than %2 bytes)")
            .arg(path)
            .arg(fileLimits.maxBytes);
    case BoundedXml::Error::TooDeep:
        return QStringLiteral("%1 nests deeper than a connection file can at line %2 (more than %3 levels)")
            .arg(path)
            .arg(error.line)
            .arg(fileLimits.maxDepth);
    default:
        // The two strings go in last and in one call, so a "%1" inside the message or the path is
        // not taken for a placeholder.
        return QStringLiteral("parse file failed at line%1,column%2,%3 (%4)")
            .arg(error.line)
            .arg(error.column)
            .arg(error.message, path);
    }
}

void readEntry(const QDomNode &node, ModelConnection::Entry &entry)
{
    // A node that is not an element (a comment) reads every attribute as empty, so as 0.
    const QDomElement e = node.toElement();
    const auto text = [&e](const char *name) { return e.attribute(QLatin1String(name)); };
    // Text that is not a decimal number gives 0 here, as in the other numeric attributes; no error
    // is raised.
    entry.sensorType = text("sensorType").toUInt();
    entry.nodeName = text("nodeName");
    entry.connectedBone = text("connectedBone");
    entry.parentType = text("parentType").toUInt();
    entry.fileRotation =
        osg::Quat(text("qx").toDouble(), text("qy").toDouble(), text("qz").toDouble(), text("qw").toDouble());
    entry.rotationpattern = text("rotationpattern").toInt();
    entry.navigatenode = text("navigatenode").toInt();
    // Only the exact text "No" clears the flag; a missing attribute or "no" leaves it true.
    entry.RotateYFirst = text("RotateYFirst") != QLatin1String("No");
    entry.PosOneZRotate = text("PosOneZRotate").toFloat();
}

} // namespace

ModelConnection::ModelConnection(QObject *parent) : QObject(parent) {}

ModelConnection::~ModelConnection()
{
    qDeleteAll(m_entries);
}

bool ModelConnection::fail(const QString &message)
{
    // Always returns false, so a caller can record the error, print it and leave in one return
    // statement.
    m_error = message;
    std::printf("[ERROR]%s\r\n", message.toLocal8Bit().constData());
    std::fflush(stdout);
    return false;
}

bool ModelConnection::loadFile(const QString &path)
{
    m_filePath = path;
    m_error.clear();
    QFile file(path);
    if (!file.exists())
        return fail(QStringLiteral("connection file %1 does not exist").arg(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("open file fail! %1: %2").arg(path, file.errorString()));
    QDomDocument document;
    BoundedXml::Error readError;
    const bool parsed = BoundedXml::parse(file, fileLimits, document, readError);
    file.close();
    if (!parsed)
        return fail(readFailure(path, readError));

    const QDomElement root = document.firstChildElement(QStringLiteral("ModelConnection"));
    if (root.isNull())
        return fail(QStringLiteral("%1 has no root element \"ModelConnection\"").arg(path));

    // A missing element has empty text, which toUInt reads as 0, so a file without a number still
    // loads, with suit number 0.
    const uint32_t number = root.firstChildElement(QStringLiteral("dataPackageNumber")).text().trimmed().toUInt();
    const QDomElement list = root.firstChildElement(QStringLiteral("connectionList"));
    // Looks for a child element, so a list holding nothing but comments counts as empty too.
    if (list.isNull() || list.firstChildElement().isNull())
        return fail(QStringLiteral("%1 binds no sensor: \"connectionList\" is missing or empty").arg(path));
    const QDomNodeList children = list.childNodes();
    // childNodes counts comments as well, so 60 bindings and 5 comments make 65 and are refused.
    if (children.count() > maxEntries)
        return fail(QStringLiteral("%1 has %2 entries in \"connectionList\", more than a suit can use (%3)")
                        .arg(path)
                        .arg(children.count())
                        .arg(maxEntries));

    // Owns the entries until the commit below; a return from the loop frees those already read.
    std::vector<std::unique_ptr<Entry>> loaded;
    for (int i = 0; i < children.count(); ++i) {
        auto entry = std::make_unique<Entry>();
        const QDomNode child = children.at(i);
        readEntry(child, *entry);
        if (child.isElement()) {
            const QString problem = rotationProblem(child.toElement(), entry->fileRotation);
            if (!problem.isEmpty())
                return fail(QStringLiteral("entry at line %1 %2 (%3)").arg(child.lineNumber()).arg(problem, path));
        }
        loaded.push_back(std::move(entry));
    }
    m_modelFileName = root.firstChildElement(QStringLiteral("modelFileName")).text();
    m_internaltype = root.firstChildElement(QStringLiteral("internaltype")).text();
    {
        // Number and entries change under one lock, so a frame handled meanwhile sees both or
        // neither. Entries are appended to those already held.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_suitNumber = number;
        for (std::unique_ptr<Entry> &entry : loaded)
            m_entries.append(entry.release());
    }
    m_modified = false;
    return true;
}

void ModelConnection::setSuitNumber(uint32_t number)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Setting the same number again neither marks the connection modified nor emits the
        // signal.
        if (number == m_suitNumber)
            return;
        m_suitNumber = number;
    }
    m_modified = true;
    // Emitted after the lock is released: a directly connected slot that calls getSuitNumber would
    // otherwise deadlock on m_mutex.
    emit connectionDataChanged(this);
}

uint32_t ModelConnection::getSuitNumber() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_suitNumber;
}

void ModelConnection::setMode(int newMode)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The value is not checked. processSensorFrame acts on Raw, Bone and BoneAlso; with any other
    // value it drops the frame, as with Idle.
    m_mode = newMode;
}

int ModelConnection::getMode() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode;
}

// Takes no lock itself, because fileRotationOf and processSensorFrame call it with m_mutex held.
// With duplicate sensor types the first entry in the list wins.
const ModelConnection::Entry *ModelConnection::findEntry(uint32_t sensorType) const
{
    for (const Entry *entry : m_entries) {
        if (entry->sensorType == sensorType)
            return entry;
    }
    return nullptr;
}

ModelConnection::Entry *ModelConnection::findEntryBySensor(int sensorType) const
{
    return const_cast<Entry *>(findEntry(static_cast<uint32_t>(sensorType)));
}

std::optional<osg::Quat> ModelConnection::fileRotationOf(int sensorType) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const Entry *entry = findEntry(static_cast<uint32_t>(sensorType));
    if (entry == nullptr)
        return std::nullopt;
    return entry->fileRotation;
}

void ModelConnection::setActorModel(ActorModel *actor)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A null actor stops delivery. A frame already past its check holds its own reference and may
    // still reach the previous actor.
    m_actorModel = actor;
}

osg::ref_ptr<ActorModel> ModelConnection::getActorModel() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_actorModel;
}

void ModelConnection::refreshBoneMatrices()
{
    const osg::ref_ptr<ActorModel> actor = getActorModel();
    if (!actor)
        return;
    for (Entry *entry : qAsConst(m_entries)) {
        // The actor is asked before m_mutex is taken, so its locks are never waited for under this
        // one; the read thread is held up only while two matrices are copied.
        const auto matrices = actor->getBoneStackMatrix(entry->connectedBone.toStdString());
        const std::lock_guard<std::mutex> lock(m_mutex);
        entry->boneStackMatrix = matrices.first;
        entry->boneSkeletonMatrix = matrices.second;
    }
}

// In the calibration pose q equals poseReading, the two cancel, and either formula gives the
// identity: the result is the turn away from that pose.
osg::Quat ModelConnection::boneRotation(const Entry &entry, const osg::Quat &q)
{
    // osg::Quat's a * b is the Hamilton product b (x) a.
    if (entry.rotationpattern == 0)
        return entry.fileRotation * inv(entry.poseReading) * q * inv(entry.fileRotation);
    // Other patterns take the turn since the pose and change its axes with coordConversion instead
    // of the file rotation.
    return inv(entry.coordConversion) * (q * inv(entry.poseReading)) * entry.coordConversion;
}

void ModelConnection::processSensorFrame(const SensorFrame &frame)
{
    const int64_t delay = static_cast<int64_t>(TickCount::nowMs()) - frame.receiveTimeMs;
    // On the read thread, with every frame: the log neither blocks nor floods.
    if (delay != 0)
        DiagnosticLog::printLimited("[WARN]Big Delay!SuitNum:0x%08x pos:%02d DelayTime:%d ms\r\n", frame.suitNumber(),
                                    int(frame.nodePosition()), int(delay));

    osg::ref_ptr<ActorModel> actor;
    osg::Quat rotation;
    const Entry *entry = nullptr;
    std::optional<osg::Quat> footTurn;
    int currentMode = Idle;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Tested under the lock, so suit number, actor, mode and entry all belong to the same
        // moment.
        if (frame.suitNumber() != m_suitNumber || !m_actorModel)
            return;
        currentMode = m_mode;
        actor = m_actorModel;
        if (currentMode == Bone || currentMode == BoneAlso) {
            // Node positions count from 0 and sensor types from 1: position 4 looks up type 5.
            entry = findEntry(frame.nodePosition() + 1u);
            if (entry == nullptr)
                return;
            const std::array<float, 4> wxyz = frame.quaternion();
            // The frame stores w first while osg::Quat takes x, y, z, w, hence the indices 1, 2,
            // 3, 0.
            rotation = boneRotation(*entry, osg::Quat(wxyz[1], wxyz[2], wxyz[3], wxyz[0]));
            // Copied here: the calibration page may be rewriting it once the lock is released.
            if (entry->navigatenode != 0)
                footTurn = entry->fileRotation;
        }
    }
    // The actor has locks of its own; it is called with the connection's lock released.
    if (currentMode == Raw) {
        actor->storeRawFrame(frame);
    } else if (entry != nullptr) {
        // Reading entry->sensorType without the lock relies on entries staying in place, with
        // their type unchanged, after loading; rotations do change, so they were copied above.
        const std::array<float, 3> location = frame.locationVector();
        actor->addBoneKeyframe(entry->sensorType, uint32_t(frame.packetCounter), rotation, footTurn, frame.footFlag,
                               osg::Vec3f(location[0], location[1], location[2]));
    }
}
