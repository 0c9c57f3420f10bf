#pragma once

#include <QLoggingCategory>

// The library's diagnostics go to the Qt debug log only, under this category.
Q_DECLARE_LOGGING_CATEGORY(lcFaceTrack)
