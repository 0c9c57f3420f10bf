#pragma once

#include <QSlider>

#include <vector>

// The time line's frame slider: its 2000 positions map onto the play range [frameMin,
// frameMax], and a ruler of frame numbers is drawn along it. A frame outside the range hides
// the handle, which comes back where it was.
class Slider : public QSlider
{
    Q_OBJECT
public:
    struct Tick
    {
        int x;
        int frame;
        bool labelled; // long, with its number
    };

    explicit Slider(QWidget *parent = nullptr);

    // Moves the handle to `frame`, or hides it when the frame lies outside the range.
    void setCurrentFrame(float frame);
    // The position of `frame` in the current range; 0 when the range is empty.
    int positionOf(float frame) const;
    void showHandle();
    void hideHandle();

    // The ruler over [frameMin, frameMax] on a slider `width` pixels wide: a tick every e
    // frames (range / 150, at least 1), labelled every 5e. Only the ticks are visited, so a long
    // take costs no more than a short one.
    static std::vector<Tick> rulerTicks(float frameMin, float frameMax, int width, int pageStep);

    float frameMin = 0.0f;
    float frameMax = 60.0f;
    int positionCount = 2000;
    int savedPosition = 0;
    float currentFrame = 0.0f;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_handleHidden = false;
};
