#pragma once

class ActorRecorder;
class ActorScene;
class DebugOutputLog;
class UdpSocket;

// Where an actor's per-frame update publishes beyond its own skeleton: the 3D view (decorations
// and the followed camera), the pose forwarder, the recorder and the run log. Put together
// where the program is and handed to the actors it makes; any of them may be absent, and the
// update then skips that output. Not owned: each outlives the actors' updates.
class ActorPublishers
{
public:
    ActorPublishers() = default;
    ActorPublishers(ActorScene *scene, UdpSocket *forwarder, ActorRecorder *recorder, DebugOutputLog *runLog)
        : m_scene(scene), m_forwarder(forwarder), m_recorder(recorder), m_runLog(runLog)
    {
    }

    ActorScene *scene() const { return m_scene; }
    UdpSocket *forwarder() const { return m_forwarder; }
    ActorRecorder *recorder() const { return m_recorder; }
    DebugOutputLog *runLog() const { return m_runLog; }

private:
    ActorScene *m_scene = nullptr;
    UdpSocket *m_forwarder = nullptr;
    ActorRecorder *m_recorder = nullptr;
    DebugOutputLog *m_runLog = nullptr;
};
