#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QMenu;

// One entry of a strip: a frame's foot contact (1 contact, 0 none) and its time in seconds.
struct FrameState
{
    std::int32_t status = 0;
    double time = 0.0;
};

// One foot's strip of the foot-contact editor: over the time line's play range, a coloured run
// per stretch of frames with the same contact, the selection and a red line at the replay time.
// A right-button drag selects a time range and offers to set its frames to contact, no contact
// or the status they had when the take was loaded.
class FrameAmendControl : public QWidget
{
    Q_OBJECT
public:
    explicit FrameAmendControl(QWidget *parent = nullptr);

    // The frame within 0.001 s of `time`, else the last frame before it (frame 0 before the
    // first when there are two or more); -1 when `time` lies 0.001 s or more after the last
    // frame, or the only frame lies after it.
    static int frameAt(const std::vector<FrameState> &frames, double time);

    void clearFrames();
    void appendFrame(const FrameState &current, const FrameState &loaded);
    const std::vector<FrameState> &currentStates() const { return m_current; }
    // Seconds; a negative start is shown from 0.
    void setPlayRange(float start, float end);
    void setCurrentTime(float time);

signals:
    // A time in seconds picked by a press or drag.
    void sigSetFrameTime(float time);
    void sigChangeStatus();
    // Frames first..last were set to 1 (contact), 0 (no contact) or 2 (their load-time status).
    void sigChangeFrame(int first, int last, int status);

public slots:
    void onActionContact();
    void onActionNoContact();
    void onActionDefault();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setSelection(int status);
    float timeAtX(double x) const;
    int xOf(double time) const;

    std::vector<FrameState> m_current;
    std::vector<FrameState> m_loaded;
    QMenu *m_menu;
    float m_rangeStart = -1.0f;
    float m_rangeEnd = -1.0f;
    std::optional<float> m_currentTime;
    bool m_dragging = false;
    float m_selectionStart = -1.0f;
    float m_selectionEnd = -1.0f;
};
