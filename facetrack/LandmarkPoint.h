#pragma once

#include <QVector>

// One landmark as recorded: image position in pixels (y at the baseline of its drawn mark),
// z always 0; a replayed point is never valid.
struct LandmarkPoint
{
    int x = 0;
    int y = 0;
    int z = 0;
    bool valid = false;
};

using LandmarkFrame = QVector<LandmarkPoint>;
