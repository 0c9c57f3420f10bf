#pragma once

// Receives the tracker's alerts (a face found or lost, a face leaving the field of view...).
class FaceAlertHandler
{
public:
    // The alert types a back-end reports; a real back-end passes its SDK's numbers through.
    enum Alert { NewFaceDetected = 1, FaceNotDetected = 2 };

    virtual ~FaceAlertHandler() = default;
    virtual void onFiredAlert(int alertType) = 0;
};
