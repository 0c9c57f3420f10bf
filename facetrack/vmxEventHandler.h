#pragma once

#include "facetrack/camera/FaceAlertHandler.h"

// Writes the tracker's alerts to the debug log.
class vmxEventHandler : public FaceAlertHandler
{
public:
    void onFiredAlert(int alertType) override;
};
