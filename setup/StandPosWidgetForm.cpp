// The calibration page's form and its side controls: forwarding, bones, incline, origin.

#include "StandPosWidget.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/UdpSocket.h"
#include "actor/solver/PositionSolver.h"
#include "animation/AnimationReplay.h"
#include "setup/FittingPictureLabel.h"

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

// Six significant digits hide the float's rounding: 2.3f widens to 2.29999995 but still reads
// 2.3°.
QString angleText(float degrees)
{
    return QString::number(double(degrees), 'g', 6) + QStringLiteral("°");
}

// The widest of the pose label's texts at the pixel sizes it shows them: the countdown, the
// pose names and the calibration state.
int poseLabelWidth(const QFont &font)
{
    // Two digits stand for the widest countdown. The pose letter sits on its own line above the
    // longer word, so the word alone is measured.
    const std::pair<int, QString> texts[] = {
        {38, QStringLiteral("88")}, {18, QStringLiteral("Pose")}, {12, QStringLiteral("未校准")}};
    int widest = 0;
    for (const auto &[pixelSize, text] : texts) {
        QFont sized(font);
        sized.setPixelSize(pixelSize);
        widest = std::max(widest, QFontMetrics(sized).horizontalAdvance(text));
    }
    // The extra 8 pixels keep the text off the label's edges.
    return widest + 8;
}

} // namespace

// Creates the controls, arranges them from top to bottom and fills the pointers that the other
// methods use without a test. It must therefore run once, before any of them. Widgets belong to
// the page or the property box, which delete them, so the raw pointers need no cleanup.
void StandPosWidget::setupForm()
{
    resize(432, 710);
    // The pose picture yields the room that the controls below it need on a short panel.
    pictureLabel = new FittingPictureLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setAlignment(Qt::AlignCenter);
    showPicture("actor1.png");

    m_stdCalibration = new QCheckBox(QStringLiteral("标准"), this);
    m_stdCalibration->setObjectName(QStringLiteral("CBX_stdCalibration"));
    m_stdCalibration->setChecked(true);
    m_armCalibration = new QCheckBox(QStringLiteral("手臂"), this);
    m_armCalibration->setObjectName(QStringLiteral("CBX_armCalibration"));
    auto *choices = new QVBoxLayout;
    choices->addWidget(m_stdCalibration);
    choices->addWidget(m_armCalibration);

    QFont barFont(QStringLiteral("Aharoni"), 10, QFont::Bold);
    auto *names = new QVBoxLayout;
    auto *bars = new QVBoxLayout;
    // One row per pose keeps label, bar and map entry together. The object names are spelled out
    // because they follow no common pattern: label_ZPose, but label_TPose_2. A new pose needs a
    // row here as well as entries in the letter and picture tables, which are indexed by its
    // value.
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
        // The range matches the percentages that showProgress passes on unchanged.
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setAlignment(Qt::AlignCenter);
        bar->setFont(barFont);
        // Room for "100%" is all a bar needs; it yields the rest to the labels and the button.
        bar->setMinimumWidth(QFontMetrics(barFont).horizontalAdvance(QStringLiteral("100%")) + 16);
        bars->addWidget(bar);
        // showProgress finds the bar through this entry; the layout alone would give no access by
        // pose.
        m_progressBars[pose.pose] = bar;
    }

    m_poseLabel = new QLabel(QStringLiteral("未校准"), this);
    m_poseLabel->setObjectName(QStringLiteral("label_standardStatusTime"));
    m_poseLabel->setFont(QFont(QStringLiteral("Aharoni"), 9, QFont::Bold));
    // A first look without size or background. setPoseLabel replaces this whole sheet as soon as
    // it is given a pixel size.
    m_poseLabel->setStyleSheet(QStringLiteral("color:#fff;\nborder-radius: 3px;"));
    m_poseLabel->setAlignment(Qt::AlignCenter);
    // A failure's reason runs over several lines; the countdown and the pose names must never
    // be cut, whatever the width they are given.
    m_poseLabel->setWordWrap(true);
    // Measured from the label's font, so this has to follow setFont.
    m_poseLabel->setMinimumWidth(poseLabelWidth(m_poseLabel->font()));

    // As wide as its text needs in the fonts at hand, where 60 pixels were too few; a minimum
    // width of its own would let the row squeeze it below that.
    m_startButton = new QPushButton(QStringLiteral("开始校准"), this);
    m_startButton->setObjectName(QStringLiteral("PB_autoStartCalibration"));
    // Fixed holds the width at the size hint, which follows the button's text, while the height
    // may vary between 50 and 70 pixels.
    m_startButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_startButton->setMinimumHeight(50);
    m_startButton->setMaximumHeight(70);

    auto *controls = new QHBoxLayout;
    controls->addLayout(choices);
    controls->addLayout(names);
    // Bars and pose label share the spare width equally through their stretch of 1; the boxes,
    // names and button take what they need.
    controls->addLayout(bars, 1);
    controls->addWidget(m_poseLabel, 1);
    controls->addWidget(m_startButton);

    auto *properties = new QGroupBox(QStringLiteral("属性"), this);
    properties->setObjectName(QStringLiteral("propertyGroupBox"));
    m_drawBone = new QCheckBox(QStringLiteral("骨 骼"), properties);
    m_drawBone->setObjectName(QStringLiteral("CBX_drawBone"));
    m_transMocap = new QCheckBox(QStringLiteral("转发动捕数据"), properties);
    m_transMocap->setObjectName(QStringLiteral("CBX_transMocap"));
    m_warnLabel = new QLabel(properties);
    m_warnLabel->setObjectName(QStringLiteral("LBL_warn"));
    m_inclineLabel = new QLabel(QStringLiteral("0.0"), properties);
    m_inclineLabel->setObjectName(QStringLiteral("label_bodyInclineAngle"));
    m_inclineSlider = new QSlider(Qt::Horizontal, properties);
    m_inclineSlider->setObjectName(QStringLiteral("horizontalSlider_bodyInclineAngle"));
    // Positions are tenths of a degree, so 0 to 100 covers 0° to 10°. The factor of 10 appears
    // again in setCurrentActor and onSliderInclineAngleChanged, and all three must agree.
    m_inclineSlider->setRange(0, 100);
    m_inclineSlider->setSingleStep(1);
    m_inclineSlider->setTickInterval(10);
    m_backToOrigin = new QPushButton(QStringLiteral("回到原点"), properties);
    m_backToOrigin->setObjectName(QStringLiteral("PB_backToOrigin"));

    auto *forwarding = new QHBoxLayout;
    forwarding->addWidget(m_transMocap);
    forwarding->addWidget(m_warnLabel);
    forwarding->addStretch();
    auto *incline = new QHBoxLayout;
    incline->addWidget(m_inclineLabel);
    incline->addWidget(m_inclineSlider, 1);
    auto *propertyLayout = new QVBoxLayout(properties);
    propertyLayout->addWidget(m_drawBone);
    propertyLayout->addLayout(forwarding);
    propertyLayout->addWidget(new QLabel(QStringLiteral("身体侧倾角度值设定（0°~ 10°）："), properties));
    propertyLayout->addLayout(incline);
    propertyLayout->addWidget(m_backToOrigin);

    m_statusTitle = new QLabel(QStringLiteral("校准状态："), this);
    m_statusTitle->setObjectName(QStringLiteral("StandardingTipsTitle"));
    m_statusTips = new QLabel(QStringLiteral("未校准"), this);
    m_statusTips->setObjectName(QStringLiteral("StandardingTips"));
    // The status texts still go to the tips label; only the pose label is shown.
    m_statusTitle->hide();
    m_statusTips->hide();

    auto *page = new QVBoxLayout(this);
    // The stretch of 1 gives the picture the height that the rows below leave over.
    page->addWidget(pictureLabel, 1);
    page->addLayout(controls);
    page->addWidget(properties);
    page->addWidget(m_statusTitle);
    page->addWidget(m_statusTips);
    page->addStretch();

    // Loaded once and reused for each warning. The path is relative, so it depends on the working
    // directory; if the load fails, the pixmap stays null and the warning has its tooltip but no
    // icon.
    warningPixmap.load(QStringLiteral("./Resources/Images/warning.png"));
}

// Expects a bare file name, looked up under the working directory. A file that cannot be read
// gives a null pixmap, which is passed on like a picture.
void StandPosWidget::showPicture(const char *file)
{
    pictureLabel->setPicture(QPixmap(QStringLiteral("Resources/Images/") + QString::fromLatin1(file)));
}

void StandPosWidget::onShowUnity3DChecked(int state)
{
    UdpSocket *sender = m_with.forwarding;
    if (!sender)
        return;
    // The switch packet goes out on turning on and on turning off, before the flag changes, so
    // during this call the sender still holds its previous state.
    sender->sendSwitchPacket();
    sender->enabled = state != Qt::Unchecked;
    // An empty target list does not turn forwarding off again; the switch stays on and the warning
    // shows beside it. Any other outcome removes a warning left from before.
    if (sender->enabled && sender->targets().isEmpty())
        showForwardListEmptyWarning();
    else
        clearForwardWarning();
}

// The icon's tooltip carries the explanation, so both are set here and both are removed in
// clearForwardWarning.
void StandPosWidget::showForwardListEmptyWarning()
{
    m_warnLabel->setPixmap(warningPixmap);
    m_warnLabel->setToolTip(QStringLiteral("数据转发列表为空，请在：\r\n设置->选项->数据转发\r\n"
                                           "中添加需要转发到的远程IP地址与端口对。"));
}

void StandPosWidget::clearForwardWarning()
{
    m_warnLabel->clear();
    m_warnLabel->setToolTip(QString());
}

// In real time bones and skin exclude each other: ticking the box shows the bones and hides the
// skin, clearing it does the reverse. During a replay the choice goes to the replay and the
// current actor's model is left alone.
void StandPosWidget::onShowBoneChecked(int state)
{
    const bool show = state == Qt::Checked;
    if (inReplayMode()) {
        // The replayed takes' bones; their skin stays as it is.
        if (m_with.replay)
            m_with.replay->showBone(show);
        return;
    }
    if (!actorModel)
        return;
    actorModel->showBone(show);
    // Replay mode has already returned above, so this call reaches the branch for the current
    // model.
    onShowSkinChecked(!show);
}

// Addresses the same target as the bones: the replay while one is shown, otherwise the current
// model. If that target is absent, nothing happens.
void StandPosWidget::onShowSkinChecked(bool show)
{
    if (inReplayMode()) {
        if (m_with.replay)
            m_with.replay->showSkin(show);
    } else if (actorModel) {
        actorModel->showSkin(show);
    }
}

void StandPosWidget::onSliderInclineAngleChanged(int value)
{
    if (!actorModel)
        return;
    // Position 25 becomes 2.5°. The value goes straight into the current model's solver, and the
    // label shows the same number. setCurrentActor does the reverse, with the signal blocked so
    // that showing an angle does not write it back.
    const float angle = float(value) / 10.0f;
    actorModel->solver()->inclineAngle = angle;
    m_inclineLabel->setText(angleText(angle));
}

// Raises a flag on the solver and returns; nothing is moved within this call. Without a model, a
// callback on it or a solver, the click has no effect.
void StandPosWidget::onBackToOrigin()
{
    if (actorModel && actorModel->getCallback() && actorModel->solver())
        actorModel->solver()->backToOriginRequested = true;
}

void StandPosWidget::setBackToOriginEnabled(bool enabled)
{
    // A disabled button sends no clicks, so onBackToOrigin is not reached from the page until it
    // is enabled again.
    m_backToOrigin->setEnabled(enabled);
}
