#pragma once

#include "RunImage.h"

#include <QPointF>

// Each family of pictures adds its images to the catalogue; a few drawing functions are
// shared with the pictures that show them again (the notice pages, the theme).
namespace runimages {

void addViewIcons(std::vector<RunImage> &images);
void addFileIcons(std::vector<RunImage> &images);
void addTransportIcons(std::vector<RunImage> &images);
void addStatusIcons(std::vector<RunImage> &images);
void addProductPictures(std::vector<RunImage> &images);
void addCalibrationPictures(std::vector<RunImage> &images);
void addThemeImages(std::vector<RunImage> &images);

// The USB router of the status bar, 30 x 20 at the origin.
void drawRouterIcon(QPainter &p, bool linked);
// A sensor node of the device tree, 16 x 16 at the origin.
void drawNodeIcon(QPainter &p, bool linked);
// The magnet of the device tree's interference column, 16 x 16 at the origin.
void drawMagnetIcon(QPainter &p, bool disturbed);
// The product mark on a square of `side` pixels at the origin.
void drawLogo(QPainter &p, qreal side);
// A node seen from above, turned the way step `step` (1 to 3) of the node calibration asks,
// centred on `centre`, with the circular arrow of the turns.
void drawNodeTurn(QPainter &p, int step, QPointF centre, qreal scale);

} // namespace runimages
