/*
 * Collects the pictures of every family into one list and renders each on a canvas and painter of
 * its own, so pen, brush or transform changes cannot leak from one picture into the next.
 */
#include "RunImage.h"

#include "ImageFamilies.h"
#include "Paint.h"

#include <QPainter>

namespace runimages {

std::vector<RunImage> runImages()
{
    std::vector<RunImage> images;
    addViewIcons(images);
    addFileIcons(images);
    addTransportIcons(images);
    addStatusIcons(images);
    addProductPictures(images);
    addCalibrationPictures(images);
    addThemeImages(images);
    return images;
}

QImage render(const RunImage &image)
{
    QImage canvas(image.size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it must be cleared before painting.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(paint::glyph, 2.0, Qt::SolidLine, Qt::RoundCap));
    image.draw(painter);
    painter.end();
    return canvas;
}

} // namespace runimages
