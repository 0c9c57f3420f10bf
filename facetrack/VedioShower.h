#pragma once

#include <QTimer>
#include <QWidget>

class RenderBaseQt;

// The live view: paints the renderer's latest picture, repainting every 10 ms while
// tracking runs.
class VedioShower : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRepaintIntervalMs = 10;

    explicit VedioShower(QWidget *parent = nullptr);

    void setRender(RenderBaseQt *renderer);
    void startRepaint();
    void stopRepaint();
    bool isRepainting() const { return m_repaintTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RenderBaseQt *m_renderer = nullptr;
    QTimer m_repaintTimer;
};
