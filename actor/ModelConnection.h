#pragma once

#include <QList>
#include <mutex>
#include <QObject>
#include <QString>

#include <osg/Matrixd>
#include <osg/Quat>
#include <osg/ref_ptr>

#include <array>
#include <cstdint>
#include <optional>

class ActorModel;
struct SensorFrame;

// Binds the sensor nodes of one suit to the bones of one actor, as read from a connection file
// (".mcc", root "ModelConnection"). Every live frame of the suit enters the actor runtime
// through processSensorFrame on the router's read thread; everything else runs on the GUI thread.
// The mode, the suit number and the entries' rotations are guarded by one mutex, which the
// calibration page holds (entryMutex) while it writes entry rotations.
class ModelConnection : public QObject
{
    Q_OBJECT
public:
    enum Mode { Idle = 0, Raw = 1, Bone = 2, BoneAlso = 3 };

    // One sensor binding.
    struct Entry
    {
        QString nodeName = QStringLiteral("部位");
        QString connectedBone;
        uint32_t sensorType = 0; // node position + 1
        uint32_t parentType = 0;
        int navigatenode = 0; // not 0: the sensor's location feeds the foot tracks
        bool RotateYFirst = true;
        float PosOneZRotate = 0.0f;
        osg::Quat poseReading;  // the sensor in the calibration pose
        osg::Quat fileRotation; // "qx", "qy", "qz", "qw"
        int rotationpattern = 0;
        std::array<float, 3> zPoseVector{};
        std::array<float, 3> iPoseVector{};
        osg::Quat coordConversion; // mounting rotation measured by the calibration
        osg::Matrixd boneStackMatrix;
        osg::Matrixd boneSkeletonMatrix;
    };

    explicit ModelConnection(QObject *parent = nullptr);
    ~ModelConnection() override;

    // Appends the entries of a connection file. False, with errorString() and a printed
    // "[ERROR]" line, when the file is missing, unreadable, larger or deeper than a connection
    // file can be, malformed, without a "ModelConnection" root, without entries or with more
    // than a suit can use, or when an entry's rotation is missing its "qw", not finite or zero
    // (the message names its line); nothing is added then.
    [[nodiscard]] bool loadFile(const QString &path);
    QString errorString() const { return m_error; }
    QString getFilePath() const { return m_filePath; }
    QString getModelFileName() const { return m_modelFileName; }
    QString getInternalType() const { return m_internaltype; }
    bool isModified() const { return m_modified; }

    void setSuitNumber(uint32_t number);
    uint32_t getSuitNumber() const;
    void setMode(int mode);
    int getMode() const;

    // The entries stay owned by the connection; the list never changes after loading.
    QList<Entry *> getEntries() const { return m_entries; }
    Entry *findEntryBySensor(int sensorType) const;
    // The entry's file rotation copied under the lock.
    std::optional<osg::Quat> fileRotationOf(int sensorType) const;
    // Hold while writing the rotations of entries the read thread may be using.
    std::mutex *entryMutex() const { return &m_mutex; }

    void setActorModel(ActorModel *actor);
    osg::ref_ptr<ActorModel> getActorModel() const;
    // Stores each entry's bone matrices from the actor (calibration start).
    void refreshBoneMatrices();

    // The live frame handler (read thread).
    void processSensorFrame(const SensorFrame &frame);

    // Set by the calibration page once it has computed the bone lengths for this connection
    // (GUI thread only).
    int boneLengthsDone = 0;

    // The bone rotation a sensor quaternion q gives through an entry's rotations.
    static osg::Quat boneRotation(const Entry &entry, const osg::Quat &q);

signals:
    void connectionDataChanged(ModelConnection *connection);
    void dataSaved(ModelConnection *connection);
    void connectionStatus(bool isConnected);
    void nodeStatusLinked(int SensorID);

private:
    bool fail(const QString &message);
    const Entry *findEntry(uint32_t sensorType) const;

    mutable std::mutex m_mutex;
    osg::ref_ptr<ActorModel> m_actorModel;
    QString m_filePath;
    uint32_t m_suitNumber = 0;
    QString m_modelFileName;
    QString m_internaltype;
    QList<Entry *> m_entries;
    bool m_modified = true;
    int m_mode = Idle;
    QString m_error;
};
