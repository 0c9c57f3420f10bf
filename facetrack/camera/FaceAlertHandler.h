#pragma once

// Receives the tracker's alerts (a face found or lost, a face leaving the field of view...).
class FaceAlertHandler
{
public:
    // A real back-end passes its SDK's alert numbers through; the synthetic camera uses the
    // number of a newly detected face.
    enum Alert { NewFaceDetected = 1 };

    virtual ~FaceAlertHandler() = default;
    virtual void onFiredAlert(int alertType) = 0;
};
