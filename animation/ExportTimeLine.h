#pragma once

// What the export dialog reads from the time line at every export, and the frame it shows
// there: the time line sits above the export, which reaches it through this interface. The
// program hands the time line dock's implementation to the dialog.
class ExportTimeLine
{
public:
    virtual ~ExportTimeLine() = default;

    // Frames per second of the time line.
    virtual float currentFps() const = 0;
    // First and last frame of the play range.
    virtual float playRangeStart() const = 0;
    virtual float playRangeEnd() const = 0;
    // The current-frame display: whole frames and hundredths.
    virtual void setFrameDisplay(int frame, int hundredths) = 0;
};
