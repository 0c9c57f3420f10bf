#include "PictureReader.h"

#include <QImageReader>
#include <QStringList>

namespace {

// Qt's decoders report what they patched up only as warnings (libjpeg's "premature end of data
// segment", libpng's CRC errors); they are collected while one picture is decoded.
QStringList *g_decoderWarnings = nullptr;

void collectWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (g_decoderWarnings && type != QtDebugMsg && type != QtInfoMsg)
        g_decoderWarnings->append(message.trimmed());
}

class DecoderWarnings
{
public:
    DecoderWarnings()
    {
        g_decoderWarnings = &m_warnings;
        m_previous = qInstallMessageHandler(collectWarning);
    }
    ~DecoderWarnings()
    {
        qInstallMessageHandler(m_previous);
        g_decoderWarnings = nullptr;
    }
    DecoderWarnings(const DecoderWarnings &) = delete;
    DecoderWarnings &operator=(const DecoderWarnings &) = delete;

    const QStringList &warnings() const { return m_warnings; }

private:
    QStringList m_warnings;
    QtMessageHandler m_previous = nullptr;
};

bool tooLarge(const QSize &size, qint64 maxPixels)
{
    return qint64(size.width()) * size.height() > maxPixels;
}

QString tooLargeError(const QSize &size, qint64 maxPixels)
{
    return QStringLiteral("the picture is %1 x %2 pixels; pictures of at most %3 pixels are read")
        .arg(size.width())
        .arg(size.height())
        .arg(maxPixels);
}

} // namespace

PictureReader::PictureReader(qint64 maxPixels) : m_maxPixels(maxPixels) {}

PictureReader::Result PictureReader::read(const QString &path) const
{
    QImageReader reader(path);
    // The header's size, before any pixel is decoded.
    const QSize announced = reader.size();
    if (announced.isValid() && tooLarge(announced, m_maxPixels))
        return {QImage(), tooLargeError(announced, m_maxPixels)};

    QImage image;
    QStringList warnings;
    {
        const DecoderWarnings collected;
        image = reader.read();
        warnings = collected.warnings();
    }
    if (image.isNull()) {
        const QString why = warnings.isEmpty() ? reader.errorString() : warnings.join(QStringLiteral("; "));
        return {QImage(), QStringLiteral("cannot read the picture: %1").arg(why)};
    }
    if (!warnings.isEmpty())
        return {QImage(), QStringLiteral("damaged picture: %1").arg(warnings.join(QStringLiteral("; ")))};
    // Formats whose header gives no size are held to the limit once decoded.
    if (tooLarge(image.size(), m_maxPixels))
        return {QImage(), tooLargeError(image.size(), m_maxPixels)};
    return {image, QString()};
}
