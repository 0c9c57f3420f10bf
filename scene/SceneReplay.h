#pragma once

#include <vector>

class ActorModel;

// What the view panel and the 3D view need of the replay of takes, without depending on it:
// the switch between live and replayed actors, and which actors are replayed. The replay
// implements it; the program hands it to the view panel (MainView::setReplay).
class SceneReplay
{
public:
    virtual ~SceneReplay() = default;

    // live true shows the live actors and keys their frames; false shows the loaded takes.
    // False, with the user told why, when the switch is refused; nothing has changed then.
    virtual bool setReplayMode(bool live) = 0;
    // The actors of the loaded takes.
    virtual std::vector<const ActorModel *> replayedActors() const = 0;
};
