// The calibration page's form and its side controls: forwarding, bones, incline, origin.

#include "StandPosWidget.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/AppContext.h"
#include "actor/UdpSocket.h"
#include "actor/solver/PositionSolver.h"
#include "animation/AnimationReplay.h"
#include "scene/MainView.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

QString angleText(float degrees)
{
    return QString::number(double(degrees), 'g', 6) + QStringLiteral("°");
}

// The widest of the pose label's texts at the pixel sizes it shows them: the countdown, the
// pose names and the calibration state.
int poseLabelWidth(const QFont &font)
{
    const std::pair<int, QString> texts[] = {{38, QStringLiteral("88")},
                                             {18, QStringLiteral("Pose")},
                                             {12, QStringLiteral("未校准")}};
    int widest = 0;
    for (const auto &[pixelSize, text] : texts) {
        QFont sized(font);
        sized.setPixelSize(pixelSize);
        widest = std::max(widest, QFontMetrics(sized).horizontalAdvance(text));
    }
    return widest + 8;
}

bool inReplayMode()
{
    const MainView *view = AppContext::instance()->mainView;
    return view && view->replayMode != 0;
}

} // namespace

void StandPosWidget::setupForm()
{
    resize(432, 710);
    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setAlignment(Qt::AlignCenter);
    showPicture("actor1.png");

    stdCalibration = new QCheckBox(QStringLiteral("标准"), this);
    stdCalibration->setObjectName(QStringLiteral("CBX_stdCalibration"));
    stdCalibration->setChecked(true);
    armCalibration = new QCheckBox(QStringLiteral("手臂"), this);
    armCalibration->setObjectName(QStringLiteral("CBX_armCalibration"));
    auto *choices = new QVBoxLayout;
    choices->addWidget(stdCalibration);
    choices->addWidget(armCalibration);

    QFont barFont(QStringLiteral("Aharoni"), 10, QFont::Bold);
    auto *names = new QVBoxLayout;
    auto *bars = new QVBoxLayout;
    const struct
    {
        Pose pose;
        const char *label;
        const char *labelName;
        const char *barName;
    } poses[] = {{Pose::Z, "Z_Pose", "label_ZPose", "progressBar_ZPos"},
                 {Pose::I, "I_Pose", "label_IPose", "progressBar_IPos"},
                 {Pose::T, "T_Pose", "label_TPose_2", "progressBar_TPos"},
                 {Pose::S, "S_Pose", "label_SPose_2", "progressBar_SPos"}};
    for (const auto &pose : poses) {
        auto *name = new QLabel(QString::fromLatin1(pose.label), this);
        name->setObjectName(QString::fromLatin1(pose.labelName));
        names->addWidget(name);
        auto *bar = new QProgressBar(this);
        bar->setObjectName(QString::fromLatin1(pose.barName));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setAlignment(Qt::AlignCenter);
        bar->setFont(barFont);
        // Room for "100%" is all a bar needs; it yields the rest to the labels and the button.
        bar->setMinimumWidth(QFontMetrics(barFont).horizontalAdvance(QStringLiteral("100%")) + 16);
        bars->addWidget(bar);
        progressBars[pose.pose] = bar;
    }

    poseLabel = new QLabel(QStringLiteral("未校准"), this);
    poseLabel->setObjectName(QStringLiteral("label_standardStatusTime"));
    poseLabel->setFont(QFont(QStringLiteral("Aharoni"), 9, QFont::Bold));
    poseLabel->setStyleSheet(QStringLiteral("color:#fff;\nborder-radius: 3px;"));
    poseLabel->setAlignment(Qt::AlignCenter);
    // A failure's reason runs over several lines; the countdown and the pose names must never
    // be cut, whatever the width they are given.
    poseLabel->setWordWrap(true);
    poseLabel->setMinimumWidth(poseLabelWidth(poseLabel->font()));

    // As wide as its text needs in the fonts at hand, where 60 pixels were too few; a minimum
    // width of its own would let the row squeeze it below that.
    startButton = new QPushButton(QStringLiteral("开始校准"), this);
    startButton->setObjectName(QStringLiteral("PB_autoStartCalibration"));
    startButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    startButton->setMinimumHeight(50);
    startButton->setMaximumHeight(70);

    auto *controls = new QHBoxLayout;
    controls->addLayout(choices);
    controls->addLayout(names);
    controls->addLayout(bars, 1);
    controls->addWidget(poseLabel, 1);
    controls->addWidget(startButton);

    auto *properties = new QGroupBox(QStringLiteral("属性"), this);
    properties->setObjectName(QStringLiteral("propertyGroupBox"));
    drawBone = new QCheckBox(QStringLiteral("骨 骼"), properties);
    drawBone->setObjectName(QStringLiteral("CBX_drawBone"));
    transMocap = new QCheckBox(QStringLiteral("转发动捕数据"), properties);
    transMocap->setObjectName(QStringLiteral("CBX_transMocap"));
    warnLabel = new QLabel(properties);
    warnLabel->setObjectName(QStringLiteral("LBL_warn"));
    inclineLabel = new QLabel(QStringLiteral("0.0"), properties);
    inclineLabel->setObjectName(QStringLiteral("label_bodyInclineAngle"));
    inclineSlider = new QSlider(Qt::Horizontal, properties);
    inclineSlider->setObjectName(QStringLiteral("horizontalSlider_bodyInclineAngle"));
    inclineSlider->setRange(0, 100);
    inclineSlider->setSingleStep(1);
    inclineSlider->setTickInterval(10);
    backToOrigin = new QPushButton(QStringLiteral("回到原点"), properties);
    backToOrigin->setObjectName(QStringLiteral("PB_backToOrigin"));

    auto *forwarding = new QHBoxLayout;
    forwarding->addWidget(transMocap);
    forwarding->addWidget(warnLabel);
    forwarding->addStretch();
    auto *incline = new QHBoxLayout;
    incline->addWidget(inclineLabel);
    incline->addWidget(inclineSlider, 1);
    auto *propertyLayout = new QVBoxLayout(properties);
    propertyLayout->addWidget(drawBone);
    propertyLayout->addLayout(forwarding);
    propertyLayout->addWidget(new QLabel(QStringLiteral("身体侧倾角度值设定（0°~ 10°）："), properties));
    propertyLayout->addLayout(incline);
    propertyLayout->addWidget(backToOrigin);

    statusTitle = new QLabel(QStringLiteral("校准状态："), this);
    statusTitle->setObjectName(QStringLiteral("StandardingTipsTitle"));
    statusTips = new QLabel(QStringLiteral("未校准"), this);
    statusTips->setObjectName(QStringLiteral("StandardingTips"));
    // The status texts still go to the tips label; only the pose label is shown.
    statusTitle->hide();
    statusTips->hide();

    auto *page = new QVBoxLayout(this);
    page->addWidget(pictureLabel);
    page->addLayout(controls);
    page->addWidget(properties);
    page->addWidget(statusTitle);
    page->addWidget(statusTips);
    page->addStretch();

    warningPixmap.load(QStringLiteral("./Resources/Images/warning.png"));
}

void StandPosWidget::showPicture(const char *file)
{
    pictureLabel->setPixmap(QPixmap(QStringLiteral("Resources/Images/") + QString::fromLatin1(file)));
}

void StandPosWidget::onShowUnity3DChecked(int state)
{
    UdpSocket *sender = AppContext::instance()->udpSocket;
    if (!sender)
        return;
    sender->sendSwitchPacket();
    sender->enabled = state != Qt::Unchecked;
    if (sender->enabled && sender->targets.isEmpty())
        showForwardListEmptyWarning();
    else
        clearForwardWarning();
}

void StandPosWidget::showForwardListEmptyWarning()
{
    warnLabel->setPixmap(warningPixmap);
    warnLabel->setToolTip(QStringLiteral("数据转发列表为空，请在：\r\n设置->选项->数据转发\r\n"
                                         "中添加需要转发到的远程IP地址与端口对。"));
}

void StandPosWidget::clearForwardWarning()
{
    warnLabel->clear();
    warnLabel->setToolTip(QString());
}

void StandPosWidget::onShowBoneChecked(int state)
{
    const bool show = state == Qt::Checked;
    if (inReplayMode()) {
        // The replayed takes' bones; their skin stays as it is.
        if (AnimationReplay *replay = AppContext::instance()->animationReplay)
            replay->showBone(show);
        return;
    }
    if (!actorModel)
        return;
    actorModel->showBone(show);
    onShowSkinChecked(!show);
}

void StandPosWidget::onShowSkinChecked(bool show)
{
    if (inReplayMode()) {
        if (AnimationReplay *replay = AppContext::instance()->animationReplay)
            replay->showSkin(show);
    } else if (actorModel) {
        actorModel->showSkin(show);
    }
}

void StandPosWidget::onSliderInclineAngleChanged(int value)
{
    if (!actorModel)
        return;
    const float angle = float(value) / 10.0f;
    actorModel->solver()->inclineAngle = angle;
    inclineLabel->setText(angleText(angle));
}

void StandPosWidget::onBackToOrigin()
{
    if (actorModel && actorModel->getCallback() && actorModel->solver())
        actorModel->solver()->backToOriginRequested = true;
}

void StandPosWidget::setBackToOriginEnabled(bool enabled)
{
    backToOrigin->setEnabled(enabled);
}
