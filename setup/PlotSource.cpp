/*
 * Gives null as the drag data of whatever source is passed.
 */
#include "setup/PlotSource.h"

QMimeData *plotSourceMimeData(const PlotSource &)
{
    return nullptr;
}
