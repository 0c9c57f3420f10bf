#pragma once

#include "facetrack/tracker/DlibFaceTracker.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// Skips the calling test when the landmark model (libdlib-data, installed by
// scripts/install-deps) is missing; under CI (CI=true), where it was installed on purpose, fails
// it instead.
#define REQUIRE_LANDMARK_MODEL()                                                                                       \
    do {                                                                                                               \
        const QString model = DlibFaceTracker::modelPathFromEnvironment();                                             \
        if (!QFileInfo(model).isFile()) {                                                                              \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                                   \
                FAIL() << "no landmark model at " << model.toStdString() << ", though this run needs it";              \
            GTEST_SKIP() << "no landmark model at " << model.toStdString() << " (libdlib-data)";                       \
        }                                                                                                              \
    } while (false)
