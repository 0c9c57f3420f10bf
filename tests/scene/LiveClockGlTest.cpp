// Live actors keep going while nothing paints: the view's clock runs the update traversal, in
// which the actors solve, forward their pose and hand their frames to the recorder, whether the
// view is shown or not.
#include "LiveFixture.h"
#include "OneActorRecorder.h"

#include "actor/ActorModelCallback.h"
#include "actor/PoseDatagram.h"
#include "scene/ViewerWidget.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <vector>

namespace {

struct Concealment
{
    const char *name;
    bool needsWindowManager;
    std::function<void(QTabWidget &window)> conceal;
    std::function<bool(const QTabWidget &window, const ViewerWidget &viewer)> concealed;
};

void PrintTo(const Concealment &concealment, std::ostream *out)
{
    *out << concealment.name;
}

class LiveWhileConcealed : public LiveFixture, public ::testing::WithParamInterface<Concealment>
{
};

TEST_P(LiveWhileConcealed, DatagramsAndRecordedFramesKeepComing)
{
    // Only a window manager unmaps a minimised window; the bare X server of the tests has none.
    QTemporaryDir wmDir;
    QProcess windowManager;
    if (GetParam().needsWindowManager) {
        const QString twm = QStandardPaths::findExecutable(QStringLiteral("twm"));
        if (twm.isEmpty())
            GTEST_SKIP() << "no window manager (twm) to minimise the window";
        // New windows placed without a click; the X server of the tests has only the "fixed" font.
        QFile config(wmDir.filePath(QStringLiteral("twmrc")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("RandomPlacement\nTitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                     "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n");
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        windowManager.setProcessEnvironment(environment);
        windowManager.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        windowManager.setStandardErrorFile(QProcess::nullDevice());
        windowManager.start(twm, {QStringLiteral("-f"), config.fileName()});
        ASSERT_TRUE(windowManager.waitForStarted());
    }
    makeActor(5);
    feedSuit(5, 1, {0.8, 0.2, -0.4, 0.4});
    advance(0.2);
    OneActorRecorder recorder(&live->actor());
    live->actor().setPublishers(publishers(&recorder));
    live->actor().getCallback()->setRecordFlag(1);

    // The record thread's side: each solved frame's emission drains what the ring holds by
    // then, so every frame pushed is popped once (the first pop starts at the newest frame).
    std::vector<KeyFrameData> recorded;
    auto drain = [&] {
        KeyFrameData frame;
        while (recorder.ring.pop(frame))
            recorded.push_back(frame);
    };
    int solved = 0;
    QObject::connect(live->actor().getCallback().get(), &ActorModelCallback::algCalcPos,
                     [&](const std::vector<boneOutput> &) {
                         ++solved;
                         drain();
                     });

    // The 3D view on the first tab of a window, as in the main window.
    QTabWidget window;
    auto *viewer = new ViewerWidget;
    window.addTab(viewer, QStringLiteral("3D"));
    window.addTab(new QWidget, QStringLiteral("other"));
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    GetParam().conceal(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return GetParam().concealed(window, *viewer); }, 10000));

    // What has arrived so far, without waiting: the clock runs on this thread.
    auto arrived = [&] { return receiver.receiveUntil([](const QList<QByteArray> &) { return true; }, 0); };
    viewer->getModelGroup()->addChild(live->actor().model());
    constexpr int wanted = 100; // a second of the clock
    EXPECT_TRUE(QTest::qWaitFor([&] { return arrived().size() >= wanted; }, 20000)) << arrived().size() << " datagrams";
    viewer->getModelGroup()->removeChild(live->actor().model());
    drain();

    // Loopback datagrams are queued by the time they are sent.
    const QList<QByteArray> datagrams = arrived();
    ASSERT_GE(datagrams.size(), wanted);
    EXPECT_EQ(datagrams.size(), solved);
    // One datagram each frame of the clock, none skipped.
    uint32_t previous = 0;
    for (const QByteArray &bytes : datagrams) {
        pose::Datagram d;
        std::string error;
        ASSERT_TRUE(pose::read(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), d, error))
            << error;
        if (previous != 0) {
            EXPECT_EQ(d.frame, previous + 1);
        }
        previous = d.frame;
    }
    // The first recorded update saves the solver's state; every later one is a frame.
    EXPECT_TRUE(recorder.ring.stateSaved());
    EXPECT_EQ(recorded.size(), size_t(solved - 1));
    EXPECT_TRUE(GetParam().concealed(window, *viewer)) << "stayed concealed throughout";
}

INSTANTIATE_TEST_SUITE_P(
    ViewNotShown, LiveWhileConcealed,
    ::testing::Values(Concealment{"BehindAnotherTab", false, [](QTabWidget &window) { window.setCurrentIndex(1); },
                                  [](const QTabWidget &, const ViewerWidget &viewer) { return !viewer.isVisible(); }},
                      Concealment{"WindowMinimised", true,
                                  [](QTabWidget &window) {
                                      // Minimise once the window manager has framed the window.
                                      EXPECT_TRUE(QTest::qWaitFor(
                                          [&] { return window.frameGeometry() != window.geometry(); }, 10000));
                                      window.showMinimized();
                                  },
                                  [](const QTabWidget &window, const ViewerWidget &) {
                                      return window.isMinimized() && !window.windowHandle()->isExposed();
                                  }}),
    [](const ::testing::TestParamInfo<Concealment> &info) { return std::string(info.param.name); });

} // namespace
