/*
 * Defines the single logging category that the library's debug messages go through.
 */
#include "FaceTrackLog.h"

Q_LOGGING_CATEGORY(lcFaceTrack, "strivora.facetrack")
