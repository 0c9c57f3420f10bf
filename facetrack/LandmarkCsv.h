#pragma once

#include "facetrack/LandmarkPoint.h"

#include <QByteArray>

// One line of a face landmark file: every point of one face as "x,y,z," or ",,," when the
// point is not valid, then CR LF. There is no header and nothing marks frames or faces.
namespace LandmarkCsv {

QByteArray formatLine(const LandmarkFrame &points);

// Reads a line without its line end. Empty parts and parts that are not decimal integers
// read as 0; read points are never valid.
LandmarkFrame parseLine(const QByteArray &line);

} // namespace LandmarkCsv
