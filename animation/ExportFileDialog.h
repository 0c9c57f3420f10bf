#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class ActorModel;
class PlaybackControls;
class Ui_ExportFileDialog;
class exportData;

// The export dialog of the recording-file dock: name, folder, rate and type of the file, the
// export's progress, export and cancel. An export covers the time line's play range, or the
// whole take when the dock set the whole-take flag; the exported actor is the replay's current
// one, asked for when the export starts. The first frame of the export goes to the time line's
// current-frame display through showExportFrame.
class ExportFileDialog : public QDialog
{
    Q_OBJECT
public:
    using ModelSource = std::function<ActorModel *()>;

    // `exporter` may live on the export thread; `timeLine` and `currentModel` are read at every
    // export.
    ExportFileDialog(exportData *exporter, const PlaybackControls *timeLine, ModelSource currentModel,
                     QWidget *parent = nullptr);
    ~ExportFileDialog() override;

    // Set by the dock: the next export covers 0 to the take's duration; cleared when an export
    // starts.
    void setWholeTake(bool whole) { wholeTake_ = whole; }
    bool wholeTake() const { return wholeTake_; }
    void setTakeDuration(double seconds) { takeDuration_ = seconds; }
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

    std::unique_ptr<Ui_ExportFileDialog> ui;
    bool wholeTake_ = false;
    double takeDuration_ = 0.0;
    exportData *exporter_;
    const PlaybackControls *timeLine_;
    ModelSource currentModel_;
};
