#pragma once

#include <QLabel>

// A label whose picture takes the room its layout has left, up to the picture's own size, and
// shrinks in proportion when there is less: on a short page the controls laid out with it keep
// their places.
class FittingPictureLabel : public QLabel
{
    Q_OBJECT
public:
    explicit FittingPictureLabel(QWidget *parent = nullptr);

    // Shows `picture`, never larger than it is.
    void setPicture(const QPixmap &picture);
    // A thumbnail: the label asks for little and grows into what is left.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Where the picture is drawn: the largest rectangle of its proportions, at most its own
    // size, that fits the label's contents, placed by the label's alignment.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize withMargins(const QSize &size) const;
};
