// The live road's output on a fixed input, bit for bit: a walking suit (the simulated router's
// motion) fed frame by frame to a live actor that records and forwards, 400 updates 10 ms apart
// on a test clock. Every datagram sent, every key frame recorded, every solved frame published
// to the plots and every pose given to the skeleton is hashed; the hashes must equal those kept
// in fixtures/live-walk-run.txt. Speeding the update up must not move a single bit.
//
// A change that means to alter this output writes the file again with
//   STRIVORA_WRITE_GOLDEN=1 tests/bin/actor_live_golden_test
// and says why in its commit.

#include "LiveFixture.h"
#include "OneActorRecorder.h"
#include "WalkingSuit.h"

#include "actor/ActorModelCallback.h"
#include "actor/FrameRingBuffer.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTextStream>

#include <optional>
#include <type_traits>

namespace {

constexpr uint32_t suit = 7;
constexpr int updates = 400;
constexpr double firstMotionSecond = -0.5; // half a second of standing, then the walk starts

QString goldenPath()
{
    return testpaths::sourceDir() + QStringLiteral("/tests/actor/fixtures/live-walk-run.txt");
}

// FNV-1a, 64 bits, over the bytes of every value added.
class Hash
{
public:
    void bytes(const void *data, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            value ^= static_cast<const uint8_t *>(data)[i];
            value *= 0x100000001b3ull;
        }
    }
    template <typename T>
    void add(const T &v)
    {
        static_assert(std::is_arithmetic_v<T>);
        bytes(&v, sizeof v);
    }
    void add(const std::string &s) { bytes(s.data(), s.size()); }
    template <typename Values>
    void addAll(const Values &values)
    {
        for (const auto &v : values)
            add(v);
    }
    template <typename T>
    void add(const std::vector<T> &values)
    {
        for (const T &v : values)
            add(T(v));
    }
    void add(const SolverQuat &q) { add(q.w), add(q.x), add(q.y), add(q.z); }
    void add(const SolverVec3 &v) { add(v.x), add(v.y), add(v.z); }
    QString text() const { return QStringLiteral("%1").arg(value, 16, 16, QLatin1Char('0')); }

private:
    uint64_t value = 0xcbf29ce484222325ull;
};

// One line of the file: the frame number and four hashes, "-" where the frame has nothing.
struct FrameHashes
{
    QString datagram = QStringLiteral("-");
    QString key = QStringLiteral("-");
    QString solved = QStringLiteral("-");
    QString pose = QStringLiteral("-");

    QString line(int frame) const
    {
        return QStringLiteral("%1 %2 %3 %4 %5").arg(frame).arg(datagram, key, solved, pose);
    }
};

class LiveRunGolden : public LiveFixture
{
protected:
    // Hashes of the run, one line per update.
    QStringList run()
    {
        const WalkingSuit walk(suit);
        if (!walk.valid())
            return {};
        makeActor(suit);
        OneActorRecorder recorder(&live->actor());
        live->actor().setPublishers(publishers(&recorder));
        ActorModelCallback &update = *live->actor().getCallback();
        update.setRecordFlag(1);
        std::optional<Hash> solved;
        QObject::connect(&update, &ActorModelCallback::algCalcPos, [&](std::vector<boneOutput> outputs) {
            solved.emplace();
            for (const boneOutput &o : outputs) {
                solved->add(o.name);
                solved->add(o.position);
                solved->add(o.rotationA);
                solved->add(o.rotationB);
                solved->add(o.rotationC);
            }
        });

        QStringList lines;
        WalkingSuit::Frames frames;
        int received = 0;
        for (int k = 0; k < updates; ++k) {
            advance(0.01);
            walk.frames(uint16_t(k + 1), firstMotionSecond + 0.01 * k, 1000, frames); // no delay lines
            for (const SensorFrame &frame : frames)
                live->item().onNewUsbData(frame);
            solved.reset();
            live->update(unsigned(k + 1));

            FrameHashes frame;
            const QList<QByteArray> datagrams = receiver.receive(received + 1);
            if (datagrams.size() > received) {
                Hash h;
                for (int d = received; d < datagrams.size(); ++d)
                    h.bytes(datagrams[d].constData(), size_t(datagrams[d].size()));
                received = datagrams.size();
                frame.datagram = h.text();
            }
            KeyFrameData key;
            if (recorder.ring.pop(key)) {
                Hash h;
                h.add(key.time);
                h.addAll(key.rotations);
                h.addAll(key.footVectors);
                h.addAll(key.toePoints);
                h.addAll(key.contactFlags);
                frame.key = h.text();
            } else if (recorder.ring.stateSaved() && k == 0) {
                std::vector<float> values;
                std::vector<bool> flags;
                recorder.ring.savedState(values, flags);
                Hash h;
                h.add(values);
                h.add(flags);
                frame.key = h.text();
            }
            if (solved)
                frame.solved = solved->text();
            Hash pose;
            for (const auto &[bone, q] : live->actor().targetQuats()) {
                pose.add(bone);
                pose.add(q.x()), pose.add(q.y()), pose.add(q.z()), pose.add(q.w());
            }
            const osg::Matrixd &root = live->actor().getSkeleton()->getMatrix();
            for (int i = 0; i < 16; ++i)
                pose.add(root.ptr()[i]);
            frame.pose = pose.text();
            lines << frame.line(k + 1);
        }
        return lines;
    }
};

TEST_F(LiveRunGolden, WalkingSuitGivesTheKeptDatagramsKeysAndPoses)
{
    const QStringList lines = run();
    ASSERT_EQ(lines.size(), updates) << "no walk in the simulated router's motions";

    QFile file(goldenPath());
    if (QProcessEnvironment::systemEnvironment().contains(QStringLiteral("STRIVORA_WRITE_GOLDEN"))) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << goldenPath().toStdString();
        QTextStream out(&file);
        out << "# frame datagram key solved pose (tests/actor/LiveRunGoldenTest.cpp)\n";
        for (const QString &line : lines)
            out << line << '\n';
        GTEST_SKIP() << "wrote " << goldenPath().toStdString();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << goldenPath().toStdString();
    QStringList kept;
    for (const QString &line : QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            kept << line;
    }
    ASSERT_EQ(kept.size(), lines.size());
    // Every hash is checked; the first difference says where the road changed.
    static const char *const columns[] = {"frame", "datagram", "key", "solved", "pose"};
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList got = lines[i].split(QLatin1Char(' '));
        const QStringList want = kept[i].split(QLatin1Char(' '));
        ASSERT_EQ(got.size(), 5);
        ASSERT_EQ(want.size(), 5) << "line " << i + 1 << " of the kept run";
        for (int c = 0; c < 5; ++c)
            ASSERT_EQ(got[c].toStdString(), want[c].toStdString()) << "update " << i + 1 << ", " << columns[c];
    }
}

} // namespace
