#include "SceneFixtures.h"

#include "actor/AppContext.h"
#include "actor/NameTables.h"
#include "scene/HUDAxis.h"
#include "scene/MCManipulator.h"
#include "scene/MCViewManage.h"
#include "scene/MainView.h"
#include "scene/ToolkitDraw.h"
#include "scene/ViewerWidget.h"

#include <QAction>
#include <QGridLayout>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QImage>
#include <QOpenGLWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include <sched.h>
#include <unistd.h>

// Geometries in failure messages as x, y, width by height, not as their bytes.
static void PrintTo(const QRect &rect, std::ostream *os)
{
    *os << rect.x() << ", " << rect.y() << ", " << rect.width() << " by " << rect.height();
}

static void PrintTo(const QSize &size, std::ostream *os)
{
    *os << size.width() << " by " << size.height();
}

namespace {

const QColor clearColour(51, 51, 51);

bool near(const QColor &actual, const QColor &expected, int tolerance = 6)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
           && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Pixels in the lower left 80 by 80 square that are mostly `channel` (0 red, 1 green, 2 blue).
int cornerPixelsOf(const QImage &image, int channel)
{
    int count = 0;
    for (int y = image.height() - 80; y < image.height(); ++y) {
        for (int x = 0; x < 80; ++x) {
            const QColor c = image.pixelColor(x, y);
            const int v[] = {c.red(), c.green(), c.blue()};
            if (v[channel] > 150 && v[(channel + 1) % 3] < 100 && v[(channel + 2) % 3] < 100)
                ++count;
        }
    }
    return count;
}

// A shown 3D view under Xvfb with the axes model of the fixtures on the data path.
class ViewerGl : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        axesDir = new QTemporaryDir;
        scenefixtures::installAxesFile(axesDir->path());
    }
    static void TearDownTestSuite()
    {
        delete axesDir;
        axesDir = nullptr;
    }

    ViewerGl()
    {
        viewer = std::make_unique<ViewerWidget>();
        viewer->resize(400, 300);
        viewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
    }

    QOpenGLWidget *viewWidget(const char *name) const
    {
        return viewer->findChild<QOpenGLWidget *>(QLatin1String(name));
    }

    // Runs frames until Qt has laid out and initialised every GL widget, then grabs one.
    QImage render(const char *name)
    {
        QCoreApplication::processEvents();
        viewer->frame();
        viewer->frame();
        QOpenGLWidget *widget = viewWidget(name);
        return widget ? widget->grabFramebuffer() : QImage();
    }

    int gridItemsNamed(const char *name, int row, int column) const
    {
        QLayoutItem *item = viewer->getGridLayout()->itemAtPosition(row, column);
        return item && item->widget() && item->widget()->objectName() == QLatin1String(name) ? 1 : 0;
    }

    static QTemporaryDir *axesDir;
    std::unique_ptr<ViewerWidget> viewer;
};

QTemporaryDir *ViewerGl::axesDir = nullptr;

} // namespace

TEST_F(ViewerGl, OneViewShowsTheClearColourAndTheCornerAxis)
{
    const QImage image = render("LEFTUP_VIEW");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(viewer->getNumViews(), 1u);
    EXPECT_EQ(viewer->getGridLayout()->count(), 1);
    EXPECT_TRUE(near(image.pixelColor(2, 2), clearColour));
    EXPECT_TRUE(near(image.pixelColor(image.width() - 3, 2), clearColour));
    EXPECT_TRUE(near(image.pixelColor(image.width() - 3, image.height() - 3), clearColour));

    // From home the camera looks along +y: x points right and z up in the corner, y away.
    EXPECT_GT(cornerPixelsOf(image, 0), 20) << "x axis";
    EXPECT_GT(cornerPixelsOf(image, 2), 20) << "z axis";
    // The x axis reaches 0.7 of the half width: 28 pixels right of the corner's centre.
    const int row = image.height() - 1 - 40;
    EXPECT_GT(image.pixelColor(40 + 24, row).red(), 150);
    EXPECT_TRUE(near(image.pixelColor(40 + 33, row), clearColour));
}

// The most frequent colour of the rows from `top` to `bottom`, ignoring the corner axis.
QColor dominantColour(const QImage &image, int top, int bottom)
{
    std::map<QRgb, int> counts;
    for (int y = top; y < bottom; ++y) {
        for (int x = 80; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    return QColor(most->first);
}

// Grey pixels of the lower half clearly lighter than floor and sky: the grid's lines, which
// multisampling blends with what lies behind them.
int gridPixels(const QImage &image)
{
    int count = 0;
    for (int y = image.height() / 2; y < image.height(); ++y) {
        for (int x = 80; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 66 && std::abs(c.red() - c.green()) < 6 && std::abs(c.red() - c.blue()) < 6;
        }
    }
    return count;
}

TEST_F(ViewerGl, FloorPlaneAndGridLieBelowTheHorizon)
{
    const QColor plane(51, 54, 54); // (0.2, 0.21, 0.21) unlit
    QImage image = render("LEFTUP_VIEW");
    EXPECT_TRUE(near(dominantColour(image, 0, 30), clearColour, 0)) << "sky above the floor";
    EXPECT_TRUE(near(dominantColour(image, image.height() - 40, image.height()), plane, 1));
    EXPECT_GT(gridPixels(image), 1000);

    // Switching the plane off leaves the grid.
    AppContext::instance()->toolkitDraw->floorPlane->setNodeMask(0);
    image = render("LEFTUP_VIEW");
    EXPECT_TRUE(near(dominantColour(image, image.height() - 40, image.height()), clearColour, 0));
    EXPECT_GT(gridPixels(image), 1000);
    AppContext::instance()->toolkitDraw->floorPlane->setNodeMask(1);
}

TEST_F(ViewerGl, CornerAxisFollowsTheCameraRotationButNotItsPosition)
{
    render("LEFTUP_VIEW");
    osg::ref_ptr<HUDAxis> hud = viewer->getHudAxis();
    const osg::Matrixd atHome = hud->getViewMatrix();

    osg::ref_ptr<MCManipulator> manipulator = viewer->getManipulator();
    manipulator->panSide += osg::Vec3f(3.0f, 1.0f, 0.0f);
    manipulator->zoomStep(0.15f, false);
    render("LEFTUP_VIEW");
    EXPECT_EQ(hud->getViewMatrix(), atHome);

    ASSERT_TRUE(manipulator->calcMovement(0.4f, 0.1f, 1));
    const QImage turned = render("LEFTUP_VIEW");
    osg::Matrixd expected = viewer->getView(0)->getCamera()->getViewMatrix();
    expected.setTrans(0.0, 0.0, 0.0);
    expected = expected * osg::Matrixd::scale(0.7, 0.7, 0.7);
    const osg::Matrixd actual = hud->getViewMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.ptr()[i], expected.ptr()[i], 1e-9);
    EXPECT_NE(actual, atHome);
    EXPECT_GT(cornerPixelsOf(turned, 1), 10) << "after the turn the y axis shows";
}

TEST_F(ViewerGl, FourViewsTwiceThenOneView)
{
    MCViewManage &views = *viewer->getViewManage();
    QGridLayout *grid = viewer->getGridLayout();
    const auto showFourViews = [&](int round) {
        views.showFourViews();
        // The view manager lays the four views out from a timer once they exist.
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid->count() == 4; }, 10000)) << round;
        EXPECT_EQ(viewer->getNumViews(), 4u) << round;
        EXPECT_EQ(gridItemsNamed("LEFTUP_VIEW", 0, 0) + gridItemsNamed("RIGHTUP_VIEW", 0, 1)
                      + gridItemsNamed("LEFTDOWN_VIEW", 1, 0) + gridItemsNamed("RIGHTDOWN_VIEW", 1, 1),
                  4)
            << round;
        // As the user sees them: shown, which Qt does from the event loop too.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::all_of(std::begin(names::viewNames), std::end(names::viewNames),
                                   [&](const char *name) { return viewWidget(name)->isVisible(); });
            },
            10000))
            << round;
    };
    // Back to one view, the single view takes the whole panel again, at once and after the panel
    // is resized.
    const auto showOneView = [&](const char *after) {
        QPointer<QWidget> secondary = viewWidget("RIGHTUP_VIEW");
        views.showOneView();
        // The three widgets go from the event loop, as they do in the program.
        EXPECT_TRUE(QTest::qWaitFor([&] { return secondary.isNull(); }, 10000)) << after;
        EXPECT_EQ(viewer->getNumViews(), 1u) << after;
        EXPECT_EQ(grid->count(), 1) << after;
        for (const QSize size : {QSize(400, 300), QSize(520, 360)}) {
            viewer->resize(size);
            QCoreApplication::processEvents();
            EXPECT_EQ(viewWidget("LEFTUP_VIEW")->geometry(), grid->contentsRect()) << after << ", " << size.width();
        }
        const QImage one = render("LEFTUP_VIEW");
        EXPECT_EQ(one.size(), grid->contentsRect().size() * viewWidget("LEFTUP_VIEW")->devicePixelRatioF()) << after;
        EXPECT_TRUE(near(one.pixelColor(2, 2), clearColour)) << after;
        EXPECT_TRUE(near(one.pixelColor(one.width() - 3, one.height() - 3), clearColour)) << after;
        viewer->resize(400, 300);
    };

    showFourViews(0);
    showOneView("four views once");

    for (int round = 1; round <= 2; ++round)
        showFourViews(round);
    const QImage side = render("RIGHTDOWN_VIEW");
    ASSERT_FALSE(side.isNull());
    EXPECT_TRUE(near(side.pixelColor(side.width() - 3, 2), clearColour));
    EXPECT_GT(cornerPixelsOf(side, 2), 20) << "each secondary view has its own corner axis";

    // A second four-view layout puts the secondary cameras back home.
    osgViewer::View *top = views.findView(2);
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->getCameraManipulator()->getMatrix().getTrans().z(), 4.0, 1e-6);
    showOneView("four views twice");
}

// The template actor of the run tree, copied into the scene as a live actor: its silhouette is
// where the scene changed.
TEST_F(ViewerGl, ActorSilhouetteStandsOnTheFloor)
{
    viewer->loadDefaultModel(QString::fromLatin1(names::actorTemplateModelPath));
    ASSERT_TRUE(viewer->getTemplateModel());
    const QImage empty = render("LEFTUP_VIEW");
    ASSERT_TRUE(viewer->addActorModel(QStringLiteral("Actor1(Live)"), 0));
    const QImage image = render("LEFTUP_VIEW");

    osg::Camera *camera = viewer->getView(0)->getCamera();
    const osg::Matrixd toWindow =
        camera->getViewMatrix() * camera->getProjectionMatrix() * camera->getViewport()->computeWindowMatrix();
    auto changed = [&](const osg::Vec3d &world) {
        const osg::Vec3d w = world * toWindow;
        const QPoint p(int(w.x()), image.height() - 1 - int(w.y()));
        return !near(image.pixelColor(p), empty.pixelColor(p), 2);
    };
    for (const double height : {0.95, 1.3, 1.6})
        EXPECT_TRUE(changed(osg::Vec3d(0.0, 0.0, height))) << "body at " << height;
    for (const double side : {-1.0, 1.0})
        EXPECT_FALSE(changed(osg::Vec3d(side, 0.0, 0.9))) << "beside the body at " << side;
    EXPECT_FALSE(changed(osg::Vec3d(0.0, 0.0, 0.0) + osg::Vec3d(0.0, -1.0, 0.0))) << "floor in front";
}

// Largest difference of the three channels.
int colourDistance(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The actor has a colour of its own: its torso stands out from the dark background in one
// and in four views, and keeps its colour when the centre-of-gravity markers are drawn too.
TEST_F(ViewerGl, ActorColourReadsClearlyWhateverElseIsDrawn)
{
    viewer->loadDefaultModel(QString::fromLatin1(names::actorTemplateModelPath));
    ASSERT_TRUE(viewer->addActorModel(QStringLiteral("Actor1(Live)"), 0));
    MCViewManage &views = *viewer->getViewManage();
    const char *names[] = {"LEFTUP_VIEW", "RIGHTUP_VIEW", "LEFTDOWN_VIEW", "RIGHTDOWN_VIEW"};
    // The colour where the torso's centre line lies in view `index`.
    const auto torso = [&](int index) {
        const QImage image = render(names[index]);
        osg::Camera *camera = views.findView(index)->getCamera();
        const osg::Vec3d w = osg::Vec3d(0.0, 0.0, 1.3) * camera->getViewMatrix() * camera->getProjectionMatrix()
                             * camera->getViewport()->computeWindowMatrix();
        return image.pixelColor(int(w.x()), image.height() - 1 - int(w.y()));
    };

    const QColor alone = torso(0);
    EXPECT_GT(colourDistance(alone, clearColour), 60) << alone.name().toStdString();
    viewer->getGravityGroup()->setNodeMask(~0u);
    EXPECT_LE(colourDistance(torso(0), alone), 3) << "with the gravity markers";

    views.showFourViews();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->getGridLayout()->count() == 4; }, 10000));
    for (int index = 0; index < 4; ++index) {
        const QColor colour = torso(index);
        EXPECT_GT(colourDistance(colour, clearColour), 60) << names[index] << " " << colour.name().toStdString();
        if (index == 0) {
            EXPECT_LE(colourDistance(colour, alone), 3);
        }
    }
    viewer->getGravityGroup()->setNodeMask(0u);
    EXPECT_LE(colourDistance(torso(0), alone), 3) << "four views without the gravity markers";
}

// A viewer made in memory that held `fill` in every byte.
class ViewerInFilledMemory : public ViewerWidget
{
public:
    static void *operator new(std::size_t size)
    {
        void *memory = ::operator new(size);
        std::memset(memory, fill, size);
        return memory;
    }
    static void operator delete(void *memory) { ::operator delete(memory); }

    static inline unsigned char fill = 0;
};

// The viewer sets itself up (its views initialised, its windows realized) at its first frame
// that can be drawn, whatever the memory it was made in held: the flag it keeps for that is its
// own, not the base viewer's, which nothing sets: zeros, or the sanitizers' 0xbe (no bool),
// left it never set up.
TEST(ViewerSetUpGl, AtTheFirstDrawableFrameWhateverTheMemoryHeld)
{
    for (const unsigned char fill : {0x00, 0xbe}) {
        SCOPED_TRACE(int(fill));
        ViewerInFilledMemory::fill = fill;
        auto viewer = std::make_unique<ViewerInFilledMemory>();
        viewer->resize(400, 300);
        viewer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->isRealized(); }, 5000));
    }
}

// The viewer runs in the GUI thread's event loop: setting itself up must leave that thread free
// to run on any CPU, not pinned to the first one with the window, the update and the drawing.
TEST(ViewerSetUpGl, LeavesTheGuiThreadOnEveryCpu)
{
    // A viewer of an earlier test may have pinned this thread already.
    cpu_set_t before;
    CPU_ZERO(&before);
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    for (long cpu = 0; cpu < cpus && cpu < CPU_SETSIZE; ++cpu)
        CPU_SET(int(cpu), &before);
    if (CPU_COUNT(&before) < 2 || sched_setaffinity(0, sizeof before, &before) != 0)
        GTEST_SKIP() << "one CPU, or this thread may not run on all of them";
    auto viewer = std::make_unique<ViewerWidget>();
    viewer->resize(400, 300);
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->isRealized(); }, 5000));
    viewer->frame();
    cpu_set_t after;
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&before, &after)) << CPU_COUNT(&after) << " of " << CPU_COUNT(&before) << " CPUs left";
}

TEST(ViewPanelGl, FullWindowAndEscapeBack)
{
    MainView panel;
    panel.resize(640, 480);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto *modeButton = panel.findChild<QPushButton *>(QStringLiteral("modeButton"));
    EXPECT_EQ(modeButton->text(), QStringLiteral(" 实时模式"));
    panel.findChild<QAction *>(QStringLiteral("_ReplayModelAction"))->trigger();
    EXPECT_EQ(modeButton->text(), QStringLiteral("回放模式"));
    panel.findChild<QAction *>(QStringLiteral("_NormalModelAction"))->trigger();
    EXPECT_EQ(modeButton->text(), QStringLiteral("实时模式"));

    ViewerWidget *viewer = panel.viewerWidget;
    QWidget *shower = panel.findChild<QWidget *>(QStringLiteral("MainShower"));
    panel.findChild<QAction *>(QStringLiteral("FullWindow"))->trigger();
    (void)QTest::qWaitFor([&] { return viewer->isWindow() && (viewer->windowState() & Qt::WindowFullScreen); }, 5000);
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_TRUE(shower->isWindow());

    // Escape reaches the main manipulator through the view's event queue at a coming frame: the
    // first one once the view's GL context is current again after the move into a window. A
    // frame before that empties the queue, so Escape is pressed again until the view is back
    // (leaving full window twice changes nothing).
    QWidget *view = viewer->findChild<QOpenGLWidget *>(QStringLiteral("LEFTUP_VIEW"));
    ASSERT_TRUE(view);
    QElapsedTimer pressing;
    pressing.start();
    while (viewer->isWindow() && pressing.elapsed() < 20000) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        QCoreApplication::sendEvent(view, &escape);
        viewer->frame();
        (void)QTest::qWaitFor([&] { return !viewer->isWindow(); }, 250);
    }
    (void)QTest::qWaitFor([&] { return !viewer->isWindow() && viewer->isVisible(); }, 5000);
    EXPECT_FALSE(viewer->isWindow());
    EXPECT_FALSE(shower->isWindow());
    EXPECT_EQ(viewer->windowFlags() & Qt::WindowType_Mask, Qt::SubWindow);
    EXPECT_TRUE(viewer->isVisible());
}
