#include "SyntheticTake.h"
#include "TakeSamples.h"
#include "TakeStateCopy.h"

#include "actor/solver/SolverSegments.h"
#include "animation/HFileBufferInputStream.h"
#include "animation/Take.h"
#include "animation/TakeCacheFormat.h"
#include "animation/TakeValues.h"
#include "platform/HugePageRegion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr int takeFrames = 400;
// Where the state block's value count F lies in a take: after the header area, the body
// dimensions, the geometry and the pose blocks.
constexpr qint64 stateCountAt = 16384 + 124 + 400 + 368;

bool sameFrame(const KeyFrameData &a, const KeyFrameData &b)
{
    const auto same = [](const auto &x, const auto &y) { return std::memcmp(x.data(), y.data(), sizeof x) == 0; };
    return std::memcmp(&a.time, &b.time, sizeof a.time) == 0 && same(a.rotations, b.rotations)
           && same(a.footVectors, b.footVectors) && same(a.toePoints, b.toePoints) && a.contactFlags == b.contactFlags;
}

// Compares the solved part of two loads record by record, `a`'s states as given; the first
// difference is reported.
void expectSameSolve(const Take &a, const SolverStateList &statesOfA, const Take &b)
{
    ASSERT_EQ(a.convertedFrames().size(), b.convertedFrames().size());
    ASSERT_EQ(a.contacts().size(), b.contacts().size());
    ASSERT_GE(statesOfA.size(), a.convertedFrames().size());
    ASSERT_GE(b.solverStates().size(), a.convertedFrames().size());
    const SolverStateList statesOfB = copyOfStates(b.solverStates());
    for (std::size_t k = 0; k < a.convertedFrames().size(); ++k) {
        ASSERT_TRUE(sameFrame(a.convertedFrames()[k], b.convertedFrames()[k])) << "frame " << k;
        ASSERT_TRUE(statesOfA[k].sameAs(statesOfB[k])) << "state " << k;
        ASSERT_EQ(a.contacts()[k], b.contacts()[k]) << "contacts " << k;
    }
}

void expectSameSolve(const Take &a, const Take &b)
{
    expectSameSolve(a, copyOfStates(a.solverStates()), b);
}

// A take of the synthetic gait in a fresh folder, read the way the replay reads it.
class TakeReader : public ::testing::Test
{
protected:
    TakeReader()
    {
        gait.walk(SyntheticGait::Parameters::forFrames(takeFrames));
        path = dir.filePath(QStringLiteral("20240101_120000_Actor1(Live).RAW"));
        EXPECT_TRUE(synthetictake::write(path.toStdString(), gait));
    }

    struct Load
    {
        bool ok = false;
        bool fromCache = false;
        int finished = 0;
        std::size_t dropped = 0;
        QString message;
    };

    Load load(Take &take, const QString &from) const
    {
        HFileBufferInputStream reader(from, take);
        Load result;
        QObject::connect(&reader, &HFileBufferInputStream::finished, [&result] { ++result.finished; });
        reader.analysisFile();
        result.ok = reader.getResult();
        result.fromCache = reader.cacheUsed();
        result.dropped = reader.droppedFrames();
        result.message = reader.message();
        return result;
    }
    Load load(Take &take) const { return load(take, path); }

    QString cache() const { return QString::fromStdString(takecache::cachePath(path.toStdString())); }

    QTemporaryDir dir;
    SyntheticGait gait;
    QString path;
};

TEST_F(TakeReader, FirstLoadSolvesEveryFrameAndWritesTheCache)
{
    Take take;
    const Load first = load(take);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    EXPECT_EQ(first.finished, 1);
    EXPECT_FALSE(first.fromCache);
    EXPECT_TRUE(first.message.isEmpty()) << first.message.toStdString();

    const rawtake::Header header = synthetictake::headerOf(gait);
    EXPECT_EQ(take.header().bodyDimensions, header.bodyDimensions);
    EXPECT_EQ(take.header().geometry, header.geometry);
    ASSERT_EQ(take.recordedFrames().size(), std::size_t(takeFrames));
    EXPECT_TRUE(sameFrame(take.recordedFrames()[7], synthetictake::frameOf(gait, 7)));
    EXPECT_EQ(take.convertedFrames().size(), take.recordedFrames().size());
    EXPECT_EQ(take.contacts().size(), take.recordedFrames().size());
    ASSERT_EQ(take.solverStates().size(), take.recordedFrames().size() + 1) << "the state after the last frame too";
    EXPECT_TRUE(copyOfStates(take.solverStates())[0].sameAs(synthetictake::stateOf()));

    // The converted frames are the solver's: rotations x, y, z, w, the pelvis less the hips
    // offset as the root, the recorded toe points and contacts.
    TakeSolverStore store;
    store.states.push_back(synthetictake::stateOf());
    const TakeSolveResult solved = solveTake(TakeSolveMode::Load, gait.geometry(), gait.frames(), 0, store);
    ASSERT_TRUE(solved.ok);
    for (std::size_t k : {std::size_t(0), std::size_t(takeFrames / 2), std::size_t(takeFrames - 1)}) {
        const KeyFrameData &c = take.convertedFrames()[k];
        EXPECT_EQ(c.time, take.recordedFrames()[k].time);
        const SolverQuat &q = solved.frames[k].rotations[SegLeftUpperLeg];
        const float *r = &c.rotations[4 * SegLeftUpperLeg];
        EXPECT_EQ((std::array<float, 4>{r[0], r[1], r[2], r[3]}), (std::array<float, 4>{q.x, q.y, q.z, q.w}));
        const SolverVec3 &pelvis = solved.frames[k].positions[SegPelvis];
        EXPECT_EQ(c.footVectors, (std::array<float, 6>{pelvis.x - synthetictake::hipsOffset[0],
                                                       pelvis.y - synthetictake::hipsOffset[1],
                                                       pelvis.z - synthetictake::hipsOffset[2]}));
        EXPECT_EQ(c.toePoints, take.recordedFrames()[k].toePoints);
        EXPECT_EQ(c.contactFlags, take.recordedFrames()[k].contactFlags);
    }

    // One cache record per frame, record 0 holding the take's state block.
    Take written;
    takecache::Sizes sizes;
    takeio::ReadError error;
    ASSERT_TRUE(written.readCache(cache().toStdString(), sizes, error)) << error.message;
    ASSERT_EQ(written.convertedFrames().size(), take.recordedFrames().size());
    EXPECT_TRUE(copyOfStates(written.solverStates())[0].sameAs(synthetictake::stateOf()));
    EXPECT_TRUE(sameFrame(written.convertedFrames().back(), take.convertedFrames().back()));
}

TEST_F(TakeReader, CachedLoadGivesByteIdenticalFrames)
{
    Take solved;
    ASSERT_TRUE(load(solved).ok);
    Take fresh;
    const Load cached = load(fresh);
    ASSERT_TRUE(cached.ok);
    EXPECT_TRUE(cached.fromCache);
    EXPECT_EQ(fresh.solverStates().size(), fresh.recordedFrames().size())
        << "a cache holds the states before each frame";
    expectSameSolve(solved, fresh);

    // The replay reads the next take into one it unloaded: what that held before is overwritten.
    SyntheticGait longer;
    longer.walk(SyntheticGait::Parameters::forFrames(takeFrames * 2));
    const QString longerPath = dir.filePath(QStringLiteral("20240101_120100_Actor1(Live).RAW"));
    ASSERT_TRUE(synthetictake::write(longerPath.toStdString(), longer));
    Take reused;
    ASSERT_TRUE(load(reused, longerPath).ok);
    ASSERT_GT(reused.recordedFrames().size(), std::size_t(takeFrames));
    ASSERT_TRUE(load(reused).fromCache);
    EXPECT_EQ(reused.recordedFrames().size(), std::size_t(takeFrames));
    expectSameSolve(solved, reused);
}

// Without huge pages (a system that has none) the stores are plain memory: solved and cached
// loads give the same take.
TEST_F(TakeReader, PlainMemoryLoadsTheSameTake)
{
    Take onHugePages;
    ASSERT_TRUE(load(onHugePages).ok);
    const bool advised = HugePageRegion::advised();
    HugePageRegion::setAdvised(false);
    Take cached;
    const Load fromCache = load(cached);
    ASSERT_TRUE(QFile::remove(cache()));
    Take solved;
    const Load fromSolve = load(solved);
    HugePageRegion::setAdvised(advised);
    ASSERT_TRUE(fromCache.ok && fromCache.fromCache);
    ASSERT_TRUE(fromSolve.ok && !fromSolve.fromCache);
    expectSameSolve(onHugePages, cached);
    expectSameSolve(onHugePages, solved);
}

// A change to a file's bytes, named for the test's name.
struct Damage
{
    const char *name;
    std::function<void(QByteArray &)> apply;
};

void PrintTo(const Damage &damage, std::ostream *out)
{
    *out << damage.name;
}

std::string nameOf(const ::testing::TestParamInfo<Damage> &info)
{
    return info.param.name;
}

class DamagedFile : public TakeReader, public ::testing::WithParamInterface<Damage>
{
protected:
    static void damage(const QString &name)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        GetParam().apply(bytes);
        ASSERT_TRUE(file.resize(0) && file.seek(0));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
};

using CacheThatDoesNotBelong = DamagedFile;

// A cache that is not the take's own is solved again and replaced; the next load uses it.
TEST_P(CacheThatDoesNotBelong, IsSolvedAgainAndReplaced)
{
    Take reference;
    ASSERT_TRUE(load(reference).ok);
    // The reference reads its states from the cache it wrote, which is about to be damaged.
    const SolverStateList referenceStates = copyOfStates(reference.solverStates());
    damage(cache());

    Take take;
    const Load again = load(take);
    ASSERT_TRUE(again.ok);
    EXPECT_FALSE(again.fromCache);
    EXPECT_FALSE(again.message.isEmpty());
    EXPECT_EQ(take.solverStates().size(), take.recordedFrames().size() + 1);
    expectSameSolve(reference, referenceStates, take);

    Take next;
    EXPECT_TRUE(load(next).fromCache) << "the cache was written again";
    expectSameSolve(reference, referenceStates, next);
}

void putU32(QByteArray &b, qint64 at, std::uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

void putF32(QByteArray &b, qint64 at, float v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// Record sizes of the cache header: S, B, A.
std::int32_t headerValue(const QByteArray &bytes, int at)
{
    std::int32_t v;
    std::memcpy(&v, bytes.constData() + at, 4);
    return v;
}
void setHeaderValue(QByteArray &bytes, int at, std::int32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}
std::size_t recordSize(const QByteArray &bytes)
{
    return std::size_t(headerValue(bytes, 0) + headerValue(bytes, 4) + headerValue(bytes, 8)) + takecache::frameSize;
}

// Where the converted frame of cache record k starts: after the state and the contact bytes.
std::size_t frameAt(const QByteArray &bytes, std::size_t k)
{
    return takecache::headerSize + k * recordSize(bytes)
           + std::size_t(headerValue(bytes, 0) + headerValue(bytes, 4) + headerValue(bytes, 8));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, CacheThatDoesNotBelong,
    ::testing::Values(
        Damage{"Short", [](QByteArray &b) { b.chop(int(recordSize(b))); }},
        Damage{"CutRecord", [](QByteArray &b) { b.chop(5); }},
        Damage{"ExtraRecord", [](QByteArray &b) { b.append(b.right(int(recordSize(b)))); }},
        Damage{"Empty", [](QByteArray &b) { b.clear(); }},
        Damage{"OtherStartState",
               [](QByteArray &b) { b[int(takecache::headerSize)] = char(b[int(takecache::headerSize)] ^ 0x40); }},
        Damage{"OtherTime",
               [](QByteArray &b) {
                   // Frame 3's time: after three records and the state and contact bytes.
                   const std::size_t at = takecache::headerSize + 3 * recordSize(b)
                                          + std::size_t(headerValue(b, 0) + headerValue(b, 4) + headerValue(b, 8));
                   b[int(at)] = char(b[int(at)] ^ 0x01);
               }},
        Damage{"OtherFlagCount",
               [](QByteArray &b) {
                   // Same record size, one flag more and one state float less.
                   setHeaderValue(b, 0, headerValue(b, 0) - 4);
                   setHeaderValue(b, 4, headerValue(b, 4) + 4);
               }},
        // Numbers no solve gives: a state that would make every later frame non-finite, a
        // pose that would be replayed as it stands.
        Damage{"StateValueNotANumber",
               [](QByteArray &b) { putF32(b, qint64(takecache::headerSize + 5 * recordSize(b)) + 40, NAN); }},
        Damage{"StateValueHuge",
               [](QByteArray &b) { putF32(b, qint64(takecache::headerSize + 6 * recordSize(b)), 1e30f); }},
        Damage{"RotationInfinite", [](QByteArray &b) { putF32(b, qint64(frameAt(b, 7)) + 8 + 4 * 13, INFINITY); }},
        Damage{"RootHuge", [](QByteArray &b) { putF32(b, qint64(frameAt(b, 9)) + 8 + 368, 1e30f); }},
        Damage{"ToePointNotANumber", [](QByteArray &b) { putF32(b, qint64(frameAt(b, 11)) + 8 + 380 + 20, NAN); }},
        Damage{"HugeSizes", [](QByteArray &b) { setHeaderValue(b, 0, 0x7ffffff0); }},
        Damage{"NegativeSizes", [](QByteArray &b) { setHeaderValue(b, 4, -8); }}),
    nameOf);

TEST_F(TakeReader, UnwritableCacheLeavesTheTakeLoadable)
{
    // A folder where the cache should be: it cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(cache()));
    for (int round = 0; round < 2; ++round) {
        Take take;
        const Load loaded = load(take);
        ASSERT_TRUE(loaded.ok);
        EXPECT_FALSE(loaded.fromCache) << "the next load solves again";
        EXPECT_FALSE(loaded.message.isEmpty());
        EXPECT_EQ(take.convertedFrames().size(), std::size_t(takeFrames));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no half-written cache is left";
}

using BrokenTakeFails = DamagedFile;

// A take that cannot be read fails once, writes no cache and needs no memory it claims.
TEST_P(BrokenTakeFails, WithOneFinishedAndNoCache)
{
    damage(path);
    Take take;
    const Load failed = load(take);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.finished, 1);
    EXPECT_FALSE(failed.message.isEmpty());
    EXPECT_FALSE(QFile::exists(cache()));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, BrokenTakeFails,
    ::testing::Values(Damage{"CutInTheHeader", [](QByteArray &b) { b.truncate(16000); }},
                      Damage{"FourteenBodyDimensions", [](QByteArray &b) { putU32(b, 16384, 14); }},
                      Damage{"StateCountBeyondTheFile", [](QByteArray &b) { putU32(b, stateCountAt, 0x7fffffffu); }},
                      Damage{"FlagCountBeyondTheFile", [](QByteArray &b) { putU32(b, stateCountAt + 4, 0xfffffff0u); }},
                      Damage{"CutInTheState", [](QByteArray &b) { b.truncate(int(stateCountAt) + 12); }}),
    nameOf);

// A number no body has, in the take's body dimensions, geometry or solver state: every frame
// solved from it would be non-finite, so the take is refused with the field named.
struct NumberNoBodyHas
{
    const char *name;
    qint64 offset;
    float value;
    const char *field;
};

void PrintTo(const NumberNoBodyHas &number, std::ostream *out)
{
    *out << number.name;
}

class TakeWithANumberNoBodyHas : public TakeReader, public ::testing::WithParamInterface<NumberNoBodyHas>
{
};

TEST_P(TakeWithANumberNoBodyHas, IsRefusedNamingTheField)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    putF32(bytes, GetParam().offset, GetParam().value);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    Take take;
    const Load refused = load(take);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.finished, 1);
    EXPECT_TRUE(refused.message.contains(QString::fromUtf8(GetParam().field))) << refused.message.toStdString();
    EXPECT_FALSE(QFile::exists(cache()));
}

constexpr qint64 geometryAt = 16508;
constexpr qint64 startPoseAt = 16908;
constexpr qint64 stateValuesAt = stateCountAt + 8;

INSTANTIATE_TEST_SUITE_P(
    Fields, TakeWithANumberNoBodyHas,
    ::testing::Values(
        NumberNoBodyHas{"BodyDimensionNotANumber", 16388 + 8 * 3 + 4, NAN, "body dimension 3 is nan"},
        NumberNoBodyHas{"BodyDimensionNegative", 16388 + 8 * 14 + 4, -20.0f, "body dimension 14 is -20"},
        NumberNoBodyHas{"SegmentLengthNotANumber", geometryAt + 4 * (4 * 8 + 3), NAN,
                        "length of segment \"rightupperarm\" is nan"},
        NumberNoBodyHas{"SegmentVectorHuge", geometryAt + 4 * (4 * 15 + 2), 1e30f,
                        "z of segment \"rightupperleg\" is 1e+30"},
        NumberNoBodyHas{"SegmentLengthNegative", geometryAt + 4 * (4 * 16 + 3), -0.4f,
                        "length of segment \"rightlowerleg\" is -0.4"},
        NumberNoBodyHas{"SegmentLongerThanAnyBody", geometryAt + 4 * 3, 11.0f, "length of segment \"pelvis\" is 11"},
        NumberNoBodyHas{"TrunkLengthInfinite", geometryAt + 4 * 92, INFINITY, "trunk length is inf"},
        NumberNoBodyHas{"NeckOffsetHuge", geometryAt + 4 * 94, -1e30f, "\"NeckLeftShoulder\" y is -1e+30"},
        NumberNoBodyHas{"HipsOffsetHuge", geometryAt + 4 * 96, 1e30f, "\"Hips\" x is 1e+30"},
        NumberNoBodyHas{"StartPoseNotANumber", startPoseAt + 4 * (4 * 6 + 1), NAN,
                        "start pose: y of segment \"head\" is nan"},
        NumberNoBodyHas{"StartPoseInfinite", startPoseAt + 4 * (4 * 22 + 3), -INFINITY,
                        "start pose: w of segment \"lefttoe\" is -inf"},
        NumberNoBodyHas{"StateValueNotANumber", stateValuesAt + 4 * 17, NAN, "solver state value 17 is nan"},
        NumberNoBodyHas{"StateValueHuge", stateValuesAt + 4 * 5, 1e30f, "solver state value 5 is 1e+30"}),
    [](const ::testing::TestParamInfo<NumberNoBodyHas> &info) { return std::string(info.param.name); });

// A recorded frame holding a number no pose has is left out and counted; the others load, from
// the solve and from its cache alike, and nothing non-finite reaches the replay.
TEST_F(TakeReader, FramesWithNumbersNoPoseHasAreLeftOutAndCounted)
{
    const qint64 framesAt = stateValuesAt + 4 * qint64(synthetictake::stateOf().values.size())
                            + qint64(synthetictake::stateOf().flags.size());
    const struct
    {
        int frame;
        int offset; // in the frame record
        float value;
    } damages[] = {{5, 8 + 4 * 13, NAN}, {9, 400 + 4 * 4, INFINITY}, {20, 376 + 4, 1e30f}, {21, 8, -1e30f}};
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (const auto &damage : damages)
        putF32(bytes, framesAt + damage.frame * qint64(rawtake::frameRecordSize) + damage.offset, damage.value);
    // Frame 30's time, a double.
    const double noTime = NAN;
    std::memcpy(bytes.data() + framesAt + 30 * qint64(rawtake::frameRecordSize), &noTime, sizeof noTime);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    for (const bool fromCache : {false, true}) {
        SCOPED_TRACE(fromCache);
        Take take;
        const Load loaded = load(take);
        ASSERT_TRUE(loaded.ok) << loaded.message.toStdString();
        EXPECT_EQ(loaded.fromCache, fromCache);
        EXPECT_EQ(loaded.dropped, 5u);
        EXPECT_TRUE(loaded.message.contains(QStringLiteral("frame 5: rotation value 13 is nan")))
            << loaded.message.toStdString();
        ASSERT_EQ(take.recordedFrames().size(), std::size_t(takeFrames - 5));
        ASSERT_EQ(take.convertedFrames().size(), take.recordedFrames().size());
        EXPECT_TRUE(sameFrame(take.recordedFrames()[5], synthetictake::frameOf(gait, 6)));
        EXPECT_TRUE(sameFrame(take.recordedFrames()[8], synthetictake::frameOf(gait, 10)));
        for (const KeyFrameData &frame : take.convertedFrames())
            ASSERT_EQ(takevalues::convertedFrameFault(frame), "") << frame.time;
    }
}

// A first load leaves the solver states in the cache it wrote and reads them from there. Whatever
// becomes of the file afterwards, the take amends and saves exactly as a take holding its states
// itself: a file removed or replaced is still read as it was written, one changed in place is
// solved again.
using CacheChangedWhileLoaded = DamagedFile;

TEST_P(CacheChangedWhileLoaded, LeavesAmendAndSaveAsTheyWere)
{
    Take inCache;
    ASSERT_TRUE(load(inCache).ok);
    Take inMemory;
    ASSERT_TRUE(load(inMemory).fromCache) << "a take read from its cache holds the states itself";
    EXPECT_TRUE(inCache.solverStates().inFile());
    EXPECT_FALSE(inMemory.solverStates().inFile());
    damage(cache());

    // A later amendment first, then an earlier one, as the foot-contact editor may ask.
    for (Take *take : {&inCache, &inMemory}) {
        std::vector<SolvedFrame> poses;
        std::string why;
        ASSERT_TRUE(take->amend(Take::LeftFoot, 300, 310, Take::Contact, poses, why)) << why;
        ASSERT_TRUE(take->amend(Take::RightFoot, 100, 120, Take::NoContact, poses, why)) << why;
    }
    expectSameSolve(inMemory, inCache);
    const QString saved[] = {dir.filePath(QStringLiteral("inCache.TRE")), dir.filePath(QStringLiteral("inMemory.TRE"))};
    std::string error;
    ASSERT_TRUE(inCache.writeCache(saved[0].toStdString(), error)) << error;
    ASSERT_TRUE(inMemory.writeCache(saved[1].toStdString(), error)) << error;
    EXPECT_TRUE(takesamples::fileBytes(saved[0]) == takesamples::fileBytes(saved[1]));
}

// Saved without an amendment, the states the changed file no longer gives are solved again
// while the cache is written.
TEST_P(CacheChangedWhileLoaded, SavesAsATakeHoldingItsStates)
{
    Take inCache;
    ASSERT_TRUE(load(inCache).ok);
    Take inMemory;
    ASSERT_TRUE(load(inMemory).fromCache);
    damage(cache());

    const QString saved[] = {dir.filePath(QStringLiteral("inCache.TRE")), dir.filePath(QStringLiteral("inMemory.TRE"))};
    std::string error;
    ASSERT_TRUE(inCache.writeCache(saved[0].toStdString(), error)) << error;
    ASSERT_TRUE(inMemory.writeCache(saved[1].toStdString(), error)) << error;
    EXPECT_FALSE(inCache.solverStates().inFile());
    EXPECT_TRUE(takesamples::fileBytes(saved[0]) == takesamples::fileBytes(saved[1]));
}

INSTANTIATE_TEST_SUITE_P(Changes, CacheChangedWhileLoaded,
                         ::testing::Values(Damage{"RewrittenAsItWas", [](QByteArray &) {}},
                                           Damage{"OneStateValueOther",
                                                  [](QByteArray &b) {
                                                      putF32(b, qint64(takecache::headerSize + 150 * recordSize(b)),
                                                             0.5f);
                                                  }},
                                           Damage{"CutShort", [](QByteArray &b) { b.truncate(b.size() / 2); }},
                                           Damage{"Emptied", [](QByteArray &b) { b.clear(); }}),
                         nameOf);

TEST_F(TakeReader, CacheRemovedOrReplacedWhileLoadedIsStillReadAsWritten)
{
    Take inCache;
    ASSERT_TRUE(load(inCache).ok);
    const SolverStateList written = copyOfStates(inCache.solverStates());
    ASSERT_TRUE(QFile::remove(cache()));
    Take other;
    ASSERT_TRUE(load(other).ok) << "solved again into a new cache at the same path";
    ASSERT_TRUE(QFile::remove(cache()));
    const SolverStateList read = copyOfStates(inCache.solverStates());
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t k = 0; k < read.size(); ++k)
        ASSERT_TRUE(read[k].sameAs(written[k])) << k;
}

TEST_F(TakeReader, MissingTakeFails)
{
    Take take;
    const Load failed = load(take, dir.filePath(QStringLiteral("missing.RAW")));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.finished, 1);
}

// A take recorded from the middle of a session starts from the solver's state at that frame:
// restored from it, the replay's solver continues exactly as the one that ran before.
TEST_F(TakeReader, TakeStartedMidSessionContinuesTheSolveThatRanBefore)
{
    Take whole;
    ASSERT_TRUE(load(whole).ok);

    constexpr std::size_t start = takeFrames / 3;
    rawtake::Header header = synthetictake::headerOf(gait);
    header.forcedContact = whole.contacts()[start - 1];
    std::vector<std::uint8_t> bytes = rawtake::encodeHeader(header);
    const std::vector<std::uint8_t> state =
        rawtake::encodeSolverState(copyOfStates(whole.solverStates())[start].state());
    bytes.insert(bytes.end(), state.begin(), state.end());
    for (std::size_t k = start; k < std::size_t(takeFrames); ++k) {
        std::uint8_t record[rawtake::frameRecordSize];
        rawtake::encodeFrame(synthetictake::frameOf(gait, k), record);
        bytes.insert(bytes.end(), record, record + sizeof record);
    }
    const QString later = dir.filePath(QStringLiteral("20240101_120500_Actor1(Live).RAW"));
    QFile file(later);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    file.close();

    Take part;
    ASSERT_TRUE(load(part, later).ok);
    ASSERT_EQ(part.convertedFrames().size(), takeFrames - start);
    for (std::size_t k = 0; k < part.convertedFrames().size(); ++k) {
        ASSERT_TRUE(sameFrame(part.convertedFrames()[k], whole.convertedFrames()[start + k])) << "frame " << start + k;
        ASSERT_EQ(part.contacts()[k], whole.contacts()[start + k]) << "frame " << start + k;
    }
}

} // namespace
