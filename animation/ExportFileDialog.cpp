/*
 * Turns the dialog's fields into one export call and follows the running export through the
 * exporter's signals. A click on export checks folder and name, works out the time range in
 * seconds and sets the target before exportAnimation is called. Once that call is made, the export
 * button stays disabled until progress reaches 100, a failure is reported or the user cancels.
 * Those three ways out go through ready(), which makes the dialog usable for the next export.
 */
#include "animation/ExportFileDialog.h"

#include "animation/FileNameCheck.h"
#include "animation/ReplayedTake.h"
#include "animation/exportData.h"
#include "fbx/FbxWriterRegistry.h"
#include "platform/Prompter.h"
#include "scene/PlaybackControls.h"
#include "ui_ExportFileDialog.h"

#include <QIcon>
#include <QRegularExpressionValidator>

namespace {

// Keeps the shape "name (*.extension)", because onExportBtnClicked cuts the type name off at the
// last space.
const QString bvhType = QStringLiteral("Biovision BVH (*.bvh)");
const QString noticeStyle = QStringLiteral("QPushButton { width:50px; height:20px; }");

} // namespace

ExportFileDialog::ExportFileDialog(exportData *exporter, const PlaybackControls *timeLine, TakeSource currentTake,
                                   QWidget *parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui_ExportFileDialog>()),
      m_exporter(exporter),
      m_timeLine(timeLine),
      m_currentTake(std::move(currentTake))
{
    m_ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral("Resources/Images/StrivoraLogo.png")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Letters, underscores and digits: the language of "^([a-zA-Z]*_*\d*)*$" without its
    // nested repetitions, which take exponential time to refuse a long name.
    m_ui->newNameEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[a-zA-Z_0-9]*$")), this));
    // Only the formats that are really written are offered.
    m_ui->typeBox->addItem(bvhType);
    for (const fbx::FbxWriterRegistry::Format &format : fbx::FbxWriterRegistry::formats())
        if (format.writable)
            m_ui->typeBox->addItem(QString::fromStdString(format.description));

    connect(m_ui->selectDirectoryBtn, &QPushButton::clicked, this, &ExportFileDialog::onSelectDirectory);
    connect(m_ui->cancleBtn, &QPushButton::clicked, this, &ExportFileDialog::onCancelBtnClicked);
    connect(m_ui->exportBtn, &QPushButton::clicked, this, &ExportFileDialog::onExportBtnClicked);
    // Without an exporter the dialog still opens, but a click on export does nothing. With the
    // default connection type, signals from an exporter on another thread are queued, so these
    // slots touch the widgets on the dialog's own thread.
    if (m_exporter) {
        connect(m_exporter, &exportData::onSendProgressBarValue, this, &ExportFileDialog::onSetProgressBarValue);
        connect(m_exporter, &exportData::exportFailed, this, &ExportFileDialog::onExportFailed);
    }
}

ExportFileDialog::~ExportFileDialog() = default;

void ExportFileDialog::setTakeName(const QString &name)
{
    m_ui->newNameEdit->setText(name);
}

void ExportFileDialog::onSelectDirectory()
{
    const QString folder =
        Prompter::instance().existingDirectory(this, QStringLiteral("选择保存目录"), QStringLiteral("/home"));
    // A cancelled choice keeps the folder the dialog had.
    if (!folder.isEmpty())
        m_ui->directoryEdit->setText(folder + QLatin1Char('/'));
}

void ExportFileDialog::onExportBtnClicked()
{
    m_ui->exportBtn->setEnabled(false);
    const QString folder = m_ui->directoryEdit->text();
    const QString name = m_ui->newNameEdit->text();
    if (folder.isEmpty() || name.isEmpty() || !m_exporter) {
        m_ui->exportBtn->setEnabled(true);
        return;
    }
    if (const QString refusal = FileNameCheck::refusal(name); !refusal.isEmpty()) {
        onExportFailed(refusal);
        return;
    }
    const QString typeText = m_ui->typeBox->currentText();
    // "Biovision BVH (*.bvh)" becomes "Biovision BVH". A text without a space is kept whole, since
    // left(-1) returns the full string.
    const QString type = typeText.left(typeText.lastIndexOf(QLatin1Char(' ')));
    const int rate = m_ui->rateBox->currentText().toInt();
    // Folder and name are joined without a separator because onSelectDirectory already put the
    // slash at the folder's end.
    m_exporter->setTarget(type, folder + name);

    const int fps = m_timeLine ? int(m_timeLine->currentFps()) : 0;
    double begin = 0.0;
    double end = m_takeDuration;
    // A whole take needs no frame rate, as its range is already in seconds. The play range is in
    // frames: 30 to 90 at 30 fps gives 1 s to 3 s.
    if (!m_wholeTake) {
        if (fps <= 0) {
            onExportFailed(QStringLiteral("导出未能开始：时间轴的帧率无效"));
            return;
        }
        begin = m_timeLine->playRangeStart() / fps;
        end = m_timeLine->playRangeEnd() / fps;
    }
    // Back to frames for the display: a start of 0.5 s at 25 fps is frame 12.5, sent as 12 and 50.
    const float frame = float(begin * fps);
    const int whole = int(frame);
    emit showExportFrame(whole, int((frame - float(whole)) * 100));
    // Cleared only past the checks, so an attempt refused for its name still covers the whole take
    // when the user tries again.
    m_wholeTake = false;
    const ReplayedTake *take = m_currentTake ? m_currentTake() : nullptr;
    m_exporter->exportAnimation(take ? take->actor() : nullptr, take ? take->sharedTake() : nullptr, begin, end,
                                1.0 / rate);
}

void ExportFileDialog::onSetProgressBarValue(int value)
{
    m_ui->progressBar->setValue(value);
    if (value == 100) {
        close();
        ready();
    }
}

// Also called directly for refusals found before the export starts; the dialog stays open so that
// the user can correct the input.
void ExportFileDialog::onExportFailed(const QString &reason)
{
    ready();
    Prompter::instance().information(nullptr, QStringLiteral("提示"), reason, noticeStyle);
}

void ExportFileDialog::onCancelBtnClicked()
{
    if (m_exporter)
        m_exporter->cancel();
    ready();
    close();
}

void ExportFileDialog::ready()
{
    m_ui->progressBar->setValue(0);
    m_ui->exportBtn->setEnabled(true);
}
