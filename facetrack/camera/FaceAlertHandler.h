#pragma once

// Receives the tracker's alerts (a face found...). Alerts come from the thread that tracks,
// not the GUI thread.
class FaceAlertHandler
{
public:
    enum Alert { NewFaceDetected = 1 };

    virtual ~FaceAlertHandler() = default;
    virtual void onFiredAlert(int alertType) = 0;
};
