#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

class QMimeData;

// A sensor node, skeleton segment or joint of a suit's actor, as a plot shows it: what the node
// status tree and the joint tree drag onto a plot or plot from their context menus.
struct PlotSource
{
    enum Kind : int32_t { NoSource = 0, SensorNode = 1, SkeletonSegment = 2, Joint = 3 };

    int32_t kind = NoSource;
    uint8_t row = 0; // node position, segment index or joint index
    uint32_t suitNumber = 0;
    QString actorName;
};

Q_DECLARE_METATYPE(PlotSource)

// The drag data of a source, the record "kinematics/selItem" that the plots read; null while the
// record's codec is not part of the program. The trees reach the codec only through this.
QMimeData *plotSourceMimeData(const PlotSource &source);
