#pragma once

// What the replay clock and the export read of the time line, afresh at every use: the play
// speed, the frame rate, the play range in frames and the loop switch. The time line implements
// it; the program hands it to the clock (SceneAnimationManager::setPlaybackControls), so the
// scene never depends on the time line's widgets.
class PlaybackControls
{
public:
    virtual ~PlaybackControls() = default;

    virtual float currentSpeed() const = 0;
    virtual float currentFps() const = 0;
    virtual float playRangeStart() const = 0;
    virtual float playRangeEnd() const = 0;
    virtual bool isLoopPlay() const = 0;
};
