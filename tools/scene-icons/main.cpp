// Draws the view panel's tool-button icons: scene-icons <output folder>.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

const QColor stroke(220, 220, 220);

// The direction should be a unit vector, since it scales the head's length of 5 and half width of
// 4. Tip (16, 3) pointing up gives base corners (20, 8) and (12, 8). The brush stays set
// afterwards.
void arrowHead(QPainter &p, QPointF tip, QPointF direction)
{
    const QPointF side(-direction.y(), direction.x());
    p.setBrush(stroke);
    const QPointF corners[] = {tip, tip - 5 * direction + 4 * side, tip - 5 * direction - 4 * side};
    p.drawPolygon(corners, 3);
}

void rotate(QPainter &p)
{
    // The angles are in sixteenths of a degree: 280 degrees counter-clockwise from 60, with the
    // head at the starting end, so the arrow turns clockwise.
    p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
    arrowHead(p, QPointF(22.5, 8.5), QPointF(0.7, 0.7));
}

void translate(QPainter &p)
{
    // The shafts end inside the heads drawn after them, so no gap shows between line and arrow.
    p.drawLine(QPointF(16, 5), QPointF(16, 27));
    p.drawLine(QPointF(5, 16), QPointF(27, 16));
    arrowHead(p, QPointF(16, 3), QPointF(0, -1));
    arrowHead(p, QPointF(16, 29), QPointF(0, 1));
    arrowHead(p, QPointF(3, 16), QPointF(-1, 0));
    arrowHead(p, QPointF(29, 16), QPointF(1, 0));
}

void scale(QPainter &p)
{
    // The lens must stay hollow for the plus inside it to be seen.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 5, 15, 15));
    p.drawLine(QPointF(18, 18), QPointF(27, 27));
    p.drawLine(QPointF(9, 12.5), QPointF(16, 12.5));
    p.drawLine(QPointF(12.5, 9), QPointF(12.5, 16));
}

void following(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(6, 6, 20, 20));
    p.drawLine(QPointF(16, 2), QPointF(16, 9));
    p.drawLine(QPointF(16, 23), QPointF(16, 30));
    p.drawLine(QPointF(2, 16), QPointF(9, 16));
    p.drawLine(QPointF(23, 16), QPointF(30, 16));
    // The brush changes after the ring and the cross hairs, so only the dot of 6 pixels around
    // (16, 16) is filled.
    p.setBrush(stroke);
    p.drawEllipse(QRectF(13, 13, 6, 6));
}

// Gives each icon a fresh transparent canvas and the common pen; the drawing functions rely on
// that pen for their strokes. The result is false when the file cannot be saved.
bool write(const QString &path, const std::function<void(QPainter &)> &draw)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(stroke, 2.0, Qt::SolidLine, Qt::RoundCap));
    draw(painter);
    // The painter is ended before the image it draws on is saved.
    painter.end();
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Exactly one argument is expected; a wrong call returns 2, a failed write 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: scene-icons <output folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The && chain stops at the first icon that fails, so later ones are not attempted while
    // earlier ones remain. The output folder has to exist already, as nothing here creates it.
    const bool written = write(dir + "/rotate.png", rotate) && write(dir + "/translate.png", translate)
                         && write(dir + "/scale.png", scale) && write(dir + "/sceneFollowing.png", following);
    if (!written) {
        std::fprintf(stderr, "[ERROR]cannot write the icons into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
