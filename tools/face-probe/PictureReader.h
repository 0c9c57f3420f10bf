#pragma once

#include <QImage>
#include <QString>

// Reads a picture for the probe whole and undamaged, or says why not: a picture the decoder had
// to patch up (a cut-off JPEG comes out grey below the cut) or one too large to decode is
// refused rather than searched.
class PictureReader
{
public:
    // 8000 x 5000: the photographs of any camera; a picture this size takes about 160 MB
    // decoded and a few seconds to search.
    static constexpr qint64 kMaxPixels = 40'000'000;

    struct Result
    {
        QImage image;  // null when refused
        QString error; // why, when refused
    };

    explicit PictureReader(qint64 maxPixels = kMaxPixels);

    Result read(const QString &path) const;

private:
    qint64 m_maxPixels;
};
