// The staged "dark" theme: it parses, its pictures exist, it looks the same whichever order
// the program reads its files in, and it leaves room for the status bar's link pictures.
#include "TestPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

QString themeDir()
{
    return testpaths::runDir() + "/Resources/QSS/Theme/dark";
}

// Sorted because a directory iterator promises no order; the order tests need a fixed starting
// point.
QStringList themeFiles()
{
    QStringList files;
    QDirIterator it(themeDir(), {"*.qss"}, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Joins the files with nothing in between, so each one has to end with a finished rule. It checks
// with EXPECT because ASSERT cannot be used in a function that returns a value.
QString concatenated(const QStringList &files)
{
    QString text;
    for (const QString &path : files) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
        text += QString::fromLocal8Bit(file.readAll());
    }
    return text;
}

// A widget's own sheet combines with the application's: this one sets just the pictures, which
// leaves the indicator's size to the theme.
const char *const chargeBoxSheet =
    "QCheckBox::indicator:unchecked {\nimage: url(./Resources/Images/chargeNotLinked.png);\n\n}"
    "\n\n\nQCheckBox::indicator:checked {\nimage: url(./Resources/Images/chargeLinked.png);\n}";

// One of each widget family the theme styles, in a window with a dock and a status bar.
std::unique_ptr<QMainWindow> gallery()
{
    auto window = std::make_unique<QMainWindow>();
    QMenu *menu = window->menuBar()->addMenu(QString::fromUtf8("窗口(&W)"));
    menu->addAction(QString::fromUtf8("时间轴(&T)"))->setCheckable(true);

    // The widgets are created without a parent; adding them to a layout, tab or window hands them
    // over, so deleting the window deletes them all.
    auto *tabs = new QTabWidget;
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *def = new QPushButton(QString::fromUtf8("确  定"));
    def->setDefault(true);
    auto *disabled = new QPushButton(QString::fromUtf8("取  消"));
    disabled->setEnabled(false);
    auto *tool = new QToolButton;
    tool->setText("T");
    tool->setCheckable(true);
    tool->setChecked(true);
    auto *check = new QCheckBox(QString::fromUtf8("标准"));
    check->setChecked(true);
    auto *radio = new QRadioButton("XYZ");
    radio->setChecked(true);
    auto *combo = new QComboBox;
    combo->addItems({"60fps", "120fps"});
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    auto *progress = new QProgressBar;
    progress->setValue(65);
    auto *group = new QGroupBox(QString::fromUtf8("属性"));
    // Installs itself on the group box, which is what makes group->layout() on the next line
    // valid.
    new QHBoxLayout(group);
    group->layout()->addWidget(new QSpinBox);
    for (QWidget *w : std::initializer_list<QWidget *>{def, disabled, tool, check, radio, combo,
                                                       new QLineEdit("127.0.0.1"), slider, progress, group})
        layout->addWidget(w);
    tabs->addTab(page, QString::fromUtf8("校准"));
    tabs->addTab(new QTableWidget(3, 3), QString::fromUtf8("表格"));
    window->setCentralWidget(tabs);

    auto *dock = new QDockWidget(QString::fromUtf8("设备列表"));
    auto *tree = new QTreeWidget;
    auto *top = new QTreeWidgetItem(tree, QStringList{"Actor1(Live)"});
    // Forty rows are more than the 400 pixel high window can show, which brings the tree's scroll
    // bar into the picture.
    for (int i = 0; i < 40; ++i)
        new QTreeWidgetItem(top, QStringList{QString::number(i)});
    tree->expandAll();
    // Gives the picture a selected row, so that the selection's style is compared too.
    tree->setCurrentItem(top->child(1));
    dock->setWidget(tree);
    window->addDockWidget(Qt::LeftDockWidgetArea, dock);

    auto *charge = new QCheckBox;
    // Lets a rule that selects by object name reach this box.
    charge->setObjectName("chargeStatusCheck");
    charge->setEnabled(false);
    charge->setStyleSheet(chargeBoxSheet);
    window->statusBar()->addPermanentWidget(charge);
    // A fixed size, so that two grabs differ only by their style.
    window->resize(900, 400);
    return window;
}

// Sets the sheet for the whole application, then builds a fresh window so that nothing carries
// over from the previous sheet. Events are processed first so that the layout has settled when the
// window is grabbed. The window goes away on return, but the sheet stays until the next call or
// TearDown.
QImage look(const QString &sheet)
{
    qApp->setStyleSheet(sheet);
    const auto window = gallery();
    window->show();
    QApplication::processEvents();
    return window->grab().toImage();
}

// A Qt message handler is a plain function without a context argument, so what it collects has to
// live outside the test.
QStringList styleWarnings;

void collectStyleWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Unrelated warnings must not fail the theme. They are dropped, as this handler does not pass
    // messages on.
    if (type != QtDebugMsg && message.contains("style", Qt::CaseInsensitive))
        styleWarnings << message;
}

class DarkTheme : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sheets name their pictures relative to the program's working directory.
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(testpaths::runDir()));
        // With a single file there would be no order to vary.
        ASSERT_GE(themeFiles().size(), 2) << "the theme is split by widget family";
    }
    void TearDown() override
    {
        // The application object outlives the test, so a sheet left on it would style the widgets
        // of later tests.
        qApp->setStyleSheet(QString());
        QDir::setCurrent(previousDir);
    }

    QString previousDir;
};

TEST_F(DarkTheme, ParsesAndPolishesWithoutWarnings)
{
    styleWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectStyleWarnings);
    look(concatenated(themeFiles()));
    // Restored before the check, so that the handler is not left in place for other tests.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(styleWarnings.isEmpty()) << styleWarnings.join('\n').toStdString();
}

TEST_F(DarkTheme, LooksTheSameWhateverTheFileOrder)
{
    // When two rules are equally specific the later one wins, so rules in different files that
    // compete for a property change the look with the order. Files a, b, c are tried as abc, cba
    // and bac.
    QStringList files = themeFiles();
    const QImage forward = look(concatenated(files));
    std::reverse(files.begin(), files.end());
    const QImage backward = look(concatenated(files));
    std::rotate(files.begin(), files.begin() + 1, files.end());
    const QImage rotated = look(concatenated(files));
    EXPECT_TRUE(forward == backward);
    EXPECT_TRUE(forward == rotated);
    // Guards the comparisons above, which would also hold if the sheets had no effect at all.
    EXPECT_FALSE(forward == look(QString())) << "the theme changes the look";
}

TEST_F(DarkTheme, EveryPictureItNamesIsStaged)
{
    // Captures the path without surrounding blanks: "url( ./a.png )" gives "./a.png".
    const QRegularExpression url(R"(url\(\s*([^)\s]+)\s*\))");
    int named = 0;
    for (const QString &path : themeFiles()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        auto matches = url.globalMatch(QString::fromUtf8(file.readAll()));
        while (matches.hasNext()) {
            const QString picture = matches.next().captured(1);
            ++named;
            // The path is relative and resolves against the run tree, which SetUp made the working
            // directory.
            EXPECT_FALSE(QImage(picture).isNull())
                << QFileInfo(path).fileName().toStdString() << " names " << picture.toStdString();
        }
    }
    // Fails if the pattern stops finding pictures, instead of passing with nothing checked.
    EXPECT_GT(named, 5);
}

TEST_F(DarkTheme, StatusBarLinkBoxesShowTheirPicturesWhole)
{
    qApp->setStyleSheet(concatenated(themeFiles()));
    QStatusBar bar;
    auto *charge = new QCheckBox;
    charge->setEnabled(false);
    charge->setStyleSheet(chargeBoxSheet);
    bar.addPermanentWidget(charge);
    bar.show();
    // Lets the bar be shown and its box styled before the style is asked for sizes.
    QApplication::processEvents();
    QStyleOptionButton option;
    // Copies the box's state, such as disabled, into the option, because style rules can depend on
    // it.
    option.initFrom(charge);
    // The widget's own style is asked, as that is the one that applies the sheets to the
    // indicator.
    const QRect indicator = charge->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, charge);
    // An indicator of any other size would crop or scale the picture, or leave space around it.
    EXPECT_EQ(indicator.size(), QImage("Resources/Images/chargeNotLinked.png").size());
}

} // namespace
