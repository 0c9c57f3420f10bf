#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class PlaybackControls;
class ReplayedTake;
class Ui_ExportFileDialog;
class exportData;

// The export dialog of the recording-file dock: name, folder, rate and type of the file, the
// export's progress, export and cancel. An export covers the time line's play range, or the
// whole take when the dock set the whole-take flag; the exported take is the replay's current
// one, asked for when the export starts. The first frame of the export goes to the time line's
// current-frame display through showExportFrame.
class ExportFileDialog : public QDialog
{
    Q_OBJECT
public:
    using TakeSource = std::function<ReplayedTake *()>;

    // `exporter` may live on the export thread; `timeLine` and `currentTake` are read at every
    // export.
    ExportFileDialog(exportData *exporter, const PlaybackControls *timeLine, TakeSource currentTake,
                     QWidget *parent = nullptr);
    ~ExportFileDialog() override;

    // Set by the dock: the next export covers 0 to the take's duration; cleared when an export
    // starts.
    void setWholeTake(bool whole) { m_wholeTake = whole; }
    bool wholeTake() const { return m_wholeTake; }
    void setTakeDuration(double seconds) { m_takeDuration = seconds; }
    void setTakeName(const QString &name);

signals:
    // The frame an export starts at, for the time line's display: whole frames and hundredths.
    void showExportFrame(int frame, int hundredths);

public slots:
    void onSelectDirectory();
    void onCancelBtnClicked();
    void onExportBtnClicked();
    void onSetProgressBarValue(int value);
    void onExportFailed(const QString &reason);

private:
    void ready();

    std::unique_ptr<Ui_ExportFileDialog> m_ui;
    bool m_wholeTake = false;
    double m_takeDuration = 0.0;
    exportData *m_exporter;
    const PlaybackControls *m_timeLine;
    TakeSource m_currentTake;
};
