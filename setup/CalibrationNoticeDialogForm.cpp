// The form of the node calibration notice: its three pages and the bottom bar.
#include "setup/CalibrationNoticeDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The node positions 0 to 16, as the table heads its columns.
const char *const nodeNames[] = {"骻 部",  "后 背", "头 部",  "左 肩",  "左上臂", "左小臂", "左 手",  "右 肩", "右上臂",
                                 "右小臂", "右 手", "左大腿", "左小腿", "左 脚",  "右大腿", "右小腿", "右 脚"};
// The array takes its length from its initialisers, so a name added or dropped stops the build
// here instead of shifting or missing a column heading.
static_assert(std::size(nodeNames) == NodeCalibrationClearer::NodeCount);

// The path is relative to the working directory, and an image that cannot be loaded leaves the
// label blank without an error. With `scaled` the picture stretches to fill the label, without
// regard to its proportions; otherwise it keeps its size and is centred.
QLabel *picture(const char *file, QWidget *parent, bool scaled = false)
{
    auto *label = new QLabel(parent);
    label->setPixmap(QPixmap(QStringLiteral("Resources/Images/") + QLatin1String(file)));
    label->setScaledContents(scaled);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *text(const char *utf8, QWidget *parent)
{
    auto *label = new QLabel(QString::fromUtf8(utf8), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Creates the widgets that the constructor and the slots use through the member pointers, so it
// must run before makeConnections() and before any page is set. The order of the addTab() calls is
// the page numbering of setCurrentTab(): 0 welcome, 1 connection, 2 calibration.
void CalibrationNoticeDialog::buildForm()
{
    setFixedSize(980, 635);
    showCalibrationStepsWidget = new QTabWidget(this);
    showCalibrationStepsWidget->setObjectName(QStringLiteral("showCalibrationStepsWidget"));
    showCalibrationStepsWidget->setStyleSheet(
        QStringLiteral("QTabWidget::pane { border-width: 0px; border-color: rgb(48, 104, 151); border-style: outset; "
                       "background-color: transparent; }"));
    showCalibrationStepsWidget->addTab(buildWelcomePage(), QStringLiteral("Welcome"));
    showCalibrationStepsWidget->addTab(buildConnectionPage(), QStringLiteral("Connection"));
    showCalibrationStepsWidget->addTab(buildCalibrationPage(), QStringLiteral("Calibration"));
    // With the tab bar hidden, the user turns pages with the two buttons below, whose enabled
    // state setCurrentTab() adjusts to the page.
    showCalibrationStepsWidget->tabBar()->hide();

    notNoticeCheckBox = new QCheckBox(QStringLiteral("不再提示"), this);
    notNoticeCheckBox->setObjectName(QStringLiteral("notNoticeCheckBox"));
    // Takes the object name as Latin-1 but the label as UTF-8, since the labels are Chinese. The
    // dialog is the parent and so deletes the buttons.
    auto button = [this](const char *name, const char *label) {
        auto *b = new QPushButton(QString::fromUtf8(label), this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(80, 25);
        return b;
    };
    preBtn = button("preBtn", "上一页");
    nextBtn = button("nextBtn", "下一页");
    finishBtn = button("finishBtn", "完成");
    auto *bar = new QHBoxLayout;
    bar->addWidget(notNoticeCheckBox);
    bar->addStretch();
    bar->addWidget(preBtn);
    bar->addWidget(nextBtn);
    bar->addWidget(finishBtn);

    auto *layout = new QVBoxLayout(this);
    // The pages take all spare height, so the bar stays at its natural height at the bottom.
    layout->addWidget(showCalibrationStepsWidget, 1);
    layout->addLayout(bar);

    // The action is put on no widget here; onConnectionListMenu() adds it to a menu that lives for
    // one click. As the dialog owns it, it outlives each of those menus.
    clearNodeAction = new QAction(QStringLiteral("清空磁场"), this);
    clearNodeAction->setObjectName(QStringLiteral("clearNodeAction"));
}

// The page is created without a parent; addTab() in buildForm() takes ownership of it. The same
// holds for the other two pages.
QWidget *CalibrationNoticeDialog::buildWelcomePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(picture("welcome.png", page), 1);
    QLabel *line = text("第一次使用该设备或更换使用地点，请重新校准节点。", page);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    return page;
}

QWidget *CalibrationNoticeDialog::buildConnectionPage()
{
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    // The first instruction spans both columns; below it each column pairs a text with its
    // picture.
    layout->addWidget(text("1、连接路由器：连接电源，用USB线连接电脑。", page), 0, 0, 1, 2);
    layout->addWidget(text("2、打开节点电源，等待所有节点连接到电脑。节点连接到电脑如图：", page), 1, 0);
    layout->addWidget(text("3.节点校准操作示意图", page), 1, 1);
    layout->addWidget(picture("nodeLinked_Notice.png", page, true), 2, 0);
    layout->addWidget(picture("NodeCalibration_Notice.png", page, true), 2, 1);
    // Only the picture row stretches, so the texts above keep their height and the scaled pictures
    // fill the rest.
    layout->setRowStretch(2, 1);
    return page;
}

// Also creates the three members that change with the actor: the name label, the node table and
// the clear button. They must exist before onSetCurActor() or a sensor report arrives.
QWidget *CalibrationNoticeDialog::buildCalibrationPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    actorNameLabel = new QLabel(QStringLiteral("当前模型：无"), page);
    actorNameLabel->setObjectName(QStringLiteral("actorNameLabel"));
    actorNameLabel->setWordWrap(true);
    layout->addWidget(actorNameLabel);

    struct Step
    {
        const char *file, *caption, *text;
    };
    const Step steps[] = {
        {"pose1.png", "节点水平放置，俯视图", "步骤一：节点水平放置，同一方向旋转4圈以上。"},
        {"pose2.png", "节点竖直放置，俯视图", "步骤二：节点竖直放置，面向节点正面，同一方向旋转4圈以上。"},
        {"pose3.png", "节点竖直放置，俯视图", "步骤三：节点竖直放置，面向节点侧面，同一方向旋转4圈以上。"},
    };
    // One column per step: picture, centred caption, then the instruction. Another step needs only
    // another entry in the array above.
    auto *panels = new QHBoxLayout;
    for (const Step &step : steps) {
        auto *panel = new QVBoxLayout;
        panel->addWidget(picture(step.file, page));
        QLabel *caption = text(step.caption, page);
        caption->setAlignment(Qt::AlignCenter);
        panel->addWidget(caption);
        panel->addWidget(text(step.text, page));
        panels->addLayout(panel);
    }
    layout->addLayout(panels, 1);

    // A single row with one column per node, so a column number serves directly as the node index
    // in sensor reports and in the clear command.
    nodeCalibrationTable = new QTableWidget(1, NodeCalibrationClearer::NodeCount, page);
    nodeCalibrationTable->setObjectName(QStringLiteral("nodeCalibrationTable"));
    QStringList headers;
    for (const char *name : nodeNames)
        headers << QString::fromUtf8(name);
    nodeCalibrationTable->setHorizontalHeaderLabels(headers);
    for (int column = 0; column < headers.size(); ++column)
        nodeCalibrationTable->horizontalHeaderItem(column)->setToolTip(headers[column]);
    nodeCalibrationTable->setVerticalHeaderLabels({QStringLiteral("校准状态")});
    // Each cell gets its item now, because onSensorStatusChanged() writes through item(0, i)
    // without testing it for null.
    for (int column = 0; column < NodeCalibrationClearer::NodeCount; ++column) {
        auto *cell = new QTableWidgetItem;
        cell->setTextAlignment(Qt::AlignCenter);
        nodeCalibrationTable->setItem(0, column, cell);
    }
    // The cell texts are program state, not just display: a tick typed by hand would make the
    // clearer count that node as calibrated.
    nodeCalibrationTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Nothing is highlighted, but the table still has a current cell, which is what the context
    // menu and the clear command rely on.
    nodeCalibrationTable->setSelectionMode(QAbstractItemView::NoSelection);
    nodeCalibrationTable->horizontalHeader()->setDefaultSectionSize(45);
    // Seventeen columns share the dialog's fixed width: the node names keep their width by
    // giving up the theme's side padding, and a font too wide for that still leaves the whole
    // name in the tooltip.
    nodeCalibrationTable->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { padding: 4px 0px; }"));
    // The columns divide the available width evenly: less than 980 / 17, about 57 pixels each,
    // once the row header and margins are taken off.
    nodeCalibrationTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    nodeCalibrationTable->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Makes the table emit customContextMenuRequested() for a right click; without this policy
    // onConnectionListMenu() would not be called.
    nodeCalibrationTable->setContextMenuPolicy(Qt::CustomContextMenu);
    nodeCalibrationTable->setFixedHeight(80);
    layout->addWidget(nodeCalibrationTable);

    layout->addWidget(
        text("为了保证节点校准的准确性，请保证节点远离磁场干扰。点击开始校准按钮，开始所有节点的初始校准。", page));
    auto *legend = new QHBoxLayout;
    // Explains the three marks that onSensorStatusChanged() writes, so a change to a mark there
    // must be repeated here. An empty cell, a node without a link, has no entry.
    for (const char *line : {"√：节点校准完成", "×：节点未校准", "M：节点受到强磁干扰，校准时请远离磁场干扰"})
        legend->addWidget(text(line, page));
    legend->addStretch();
    // Labelled as starting the calibration, the button works by clearing: its click ends in
    // clearAll() for the current suit. onSetCurActor() disables it for a placeholder suit.
    clearAllMagneticBtn = new QPushButton(QStringLiteral("开 始 校 准"), page);
    clearAllMagneticBtn->setObjectName(QStringLiteral("clearAllMagneticBtn"));
    clearAllMagneticBtn->setFixedSize(90, 30);
    legend->addWidget(clearAllMagneticBtn);
    layout->addLayout(legend);
    return page;
}
