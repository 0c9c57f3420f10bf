/*
 * Logs the number of an alert and does nothing else.
 */
#include "vmxEventHandler.h"

#include "facetrack/FaceTrackLog.h"

void vmxEventHandler::onFiredAlert(int alertType)
{
    qCDebug(lcFaceTrack) << "OnFiredAlert" << alertType;
}
