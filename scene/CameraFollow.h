#pragma once

// What the view panel's follow button reaches of the device list, without depending on it:
// camera follow switched on the current actor. The device list implements it; the program
// hands it to the view panel (MainView::setCameraFollow).
class CameraFollow
{
public:
    virtual ~CameraFollow() = default;

    // Switching on takes the actor's root translation at this moment as the follow reference.
    virtual void onSetFollowCurModel(bool on) = 0;
};
