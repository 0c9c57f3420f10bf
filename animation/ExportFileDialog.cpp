#include "animation/ExportFileDialog.h"

#include "animation/exportData.h"
#include "fbx/FbxWriterRegistry.h"
#include "platform/Prompter.h"
#include "scene/PlaybackControls.h"
#include "ui_ExportFileDialog.h"

#include <QIcon>
#include <QRegularExpressionValidator>

namespace {

const QString bvhType = QStringLiteral("Biovision BVH (*.bvh)");
const QString noticeStyle = QStringLiteral("QPushButton { width:50px; height:20px; }");

} // namespace

ExportFileDialog::ExportFileDialog(exportData *exporter, const PlaybackControls *timeLine, ModelSource currentModel,
                                   QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui_ExportFileDialog>()), exporter_(exporter), timeLine_(timeLine),
      currentModel_(std::move(currentModel))
{
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral("Resources/Images/StrivoraLogo.png")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Letters, underscores and digits: the language of "^([a-zA-Z]*_*\d*)*$" without its
    // nested repetitions, which take exponential time to refuse a long name.
    ui->newNameEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[a-zA-Z_0-9]*$")), this));
    // Only the formats that are really written are offered.
    ui->typeBox->addItem(bvhType);
    for (const fbx::FbxWriterRegistry::Format &format : fbx::FbxWriterRegistry::formats())
        if (format.writable)
            ui->typeBox->addItem(QString::fromStdString(format.description));

    connect(ui->selectDirectoryBtn, &QPushButton::clicked, this, &ExportFileDialog::onSelectDirectory);
    connect(ui->cancleBtn, &QPushButton::clicked, this, &ExportFileDialog::onCancelBtnClicked);
    connect(ui->exportBtn, &QPushButton::clicked, this, &ExportFileDialog::onExportBtnClicked);
    if (exporter_) {
        connect(exporter_, &exportData::onSendProgressBarValue, this, &ExportFileDialog::onSetProgressBarValue);
        connect(exporter_, &exportData::exportFailed, this, &ExportFileDialog::onExportFailed);
    }
}

ExportFileDialog::~ExportFileDialog() = default;

void ExportFileDialog::setTakeName(const QString &name)
{
    ui->newNameEdit->setText(name);
}

void ExportFileDialog::onSelectDirectory()
{
    const QString folder =
        Prompter::instance().existingDirectory(this, QStringLiteral("选择保存目录"), QStringLiteral("/home"));
    // A cancelled choice keeps the folder the dialog had.
    if (!folder.isEmpty())
        ui->directoryEdit->setText(folder + QLatin1Char('/'));
}

void ExportFileDialog::onExportBtnClicked()
{
    ui->exportBtn->setEnabled(false);
    const QString folder = ui->directoryEdit->text();
    const QString name = ui->newNameEdit->text();
    if (folder.isEmpty() || name.isEmpty() || !exporter_) {
        ui->exportBtn->setEnabled(true);
        return;
    }
    const QString typeText = ui->typeBox->currentText();
    const QString type = typeText.left(typeText.lastIndexOf(QLatin1Char(' ')));
    const int rate = ui->rateBox->currentText().toInt();
    exporter_->setTarget(type, folder + name);

    const int fps = timeLine_ ? int(timeLine_->currentFps()) : 0;
    double begin = 0.0;
    double end = takeDuration_;
    if (!wholeTake_) {
        if (fps <= 0) {
            onExportFailed(QStringLiteral("导出未能开始：时间轴的帧率无效"));
            return;
        }
        begin = timeLine_->playRangeStart() / fps;
        end = timeLine_->playRangeEnd() / fps;
    }
    const float frame = float(begin * fps);
    const int whole = int(frame);
    emit showExportFrame(whole, int((frame - float(whole)) * 100));
    wholeTake_ = false;
    exporter_->exportAnimation(currentModel_ ? currentModel_() : nullptr, begin, end, 1.0 / rate);
}

void ExportFileDialog::onSetProgressBarValue(int value)
{
    ui->progressBar->setValue(value);
    if (value == 100) {
        close();
        ready();
    }
}

void ExportFileDialog::onExportFailed(const QString &reason)
{
    ready();
    Prompter::instance().information(nullptr, QStringLiteral("提示"), reason, noticeStyle);
}

void ExportFileDialog::onCancelBtnClicked()
{
    if (exporter_)
        exporter_->cancel();
    ready();
    close();
}

void ExportFileDialog::ready()
{
    ui->progressBar->setValue(0);
    ui->exportBtn->setEnabled(true);
}
