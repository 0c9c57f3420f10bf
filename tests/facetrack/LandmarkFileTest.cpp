/*
 * Checks landmark files in both directions: frames formatted and parsed as CSV lines, files
 * replayed through loadFile() and nextFrame(), and recordings written by LandmarkRecorder. Real
 * files in a temporary directory carry the data between the steps. nextFrame() fills the caller's
 * points and returns the progress in percent, so the replay tests check both. The recorder tests
 * supply their own clock, which makes the file names predictable.
 */
#include "facetrack/LandmarkCsv.h"
#include "facetrack/LandmarkRecorder.h"
#include "facetrack/ReplayFaceDataManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Triple = std::array<int, 3>;

// Fits only points read from a file: they are expected to come back with `valid` unset, even where
// numbers were present. Points built by hand as valid would fail here.
std::vector<Triple> triples(const LandmarkFrame &points)
{
    std::vector<Triple> out;
    for (const LandmarkPoint &p : points) {
        EXPECT_FALSE(p.valid);
        out.push_back({p.x, p.y, p.z});
    }
    return out;
}

// Writes `content` as a landmark file in `dir`.
QString writeLandmarkFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(QStringLiteral("face.csv"));
    // Closed by its destructor on return, so the content is written out before the caller loads
    // the path.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

TEST(LandmarkCsv, LineListsEveryPointAndSkipsNone)
{
    // The invalid middle point loses its 5,6,0 but keeps its place as three empty fields. Every
    // field, the last included, is followed by a comma.
    const LandmarkFrame points{{12, 34, 0, true}, {5, 6, 0, false}, {-7, 8, 0, true}};
    EXPECT_EQ(LandmarkCsv::formatLine(points), "12,34,0,,,,-7,8,0,\r\n");
    EXPECT_EQ(LandmarkCsv::formatLine({}), "\r\n");
}

TEST(LandmarkCsv, SeventyEightLandmarksComeBackAsSeventyEightPoints)
{
    LandmarkFrame points;
    // Every fifth point, from 0 to 75, is invalid. Dropping them would shift the later landmarks
    // to wrong indexes.
    for (int i = 0; i < 78; ++i)
        points.append({i, 2 * i, 0, i % 5 != 0});
    QByteArray line = LandmarkCsv::formatLine(points);
    // Takes off the \r\n, since parseLine() is given the bare line here.
    line.chop(2);
    const LandmarkFrame read = LandmarkCsv::parseLine(line);
    ASSERT_EQ(read.size(), 78);
    for (int i = 0; i < 78; ++i) {
        // Point 7 comes back as 7,14,0; point 5, written as empty fields, as 0,0,0.
        const Triple expected = i % 5 ? Triple{i, 2 * i, 0} : Triple{0, 0, 0};
        EXPECT_EQ(triples({read[i]})[0], expected) << i;
    }
}

struct LoadCase
{
    // Becomes part of the test's name, so it must be unique and hold no spaces or punctuation.
    const char *name;
    QByteArray content;
    std::vector<std::vector<Triple>> frames;
};

class LoaderTest : public ::testing::TestWithParam<LoadCase>
{
};

TEST_P(LoaderTest, ReadsEveryLineAsOneFrame)
{
    QTemporaryDir dir;
    const QString path = writeLandmarkFile(dir, GetParam().content);
    ReplayFaceDataManager data;
    ASSERT_EQ(data.loadFile(path), ReplayFaceDataManager::LoadResult::Loaded);
    EXPECT_EQ(data.path(), path);
    ASSERT_EQ(data.frameCount(), int(GetParam().frames.size()));
    for (const auto &expected : GetParam().frames) {
        // A fresh list for each step, so that an empty line is seen to give no points rather than
        // leftovers.
        LandmarkFrame points;
        data.nextFrame(points);
        EXPECT_EQ(triples(points), expected);
    }
}

// A field that is no whole number, or too large for an int, reads as 0 without moving its
// neighbours: "1.5,-3,+4" gives 0,-3,4. A triple cut short, such as "7,8", is dropped. An empty
// line is a frame of its own, surplus carriage returns add none, and the last line counts with or
// without a line end.
const LoadCase kLoadCases[] = {
    {"Numbers", "1,2,0,3,4,0,\r\n", {{{1, 2, 0}, {3, 4, 0}}}},
    {"InvalidPoint", ",,,5,6,0,\r\n", {{{0, 0, 0}, {5, 6, 0}}}},
    {"NotNumbers", "a,2,x,1.5,-3,+4,\r\n", {{{0, 2, 0}, {0, -3, 4}}}},
    {"TooLarge", "99999999999,1,0,\r\n", {{{0, 1, 0}}}},
    {"IncompleteTriple", "1,2,0,7,8\r\n", {{{1, 2, 0}}}},
    {"NoTrailingComma", "1,2,0\r\n", {{{1, 2, 0}}}},
    {"EmptyLines", "\r\n1,2,0,\r\n\r\n", {{}, {{1, 2, 0}}, {}}},
    {"CrCrLf", "1,2,0,\r\r\n\r\r\n3,4,0,\r\r\n", {{{1, 2, 0}}, {}, {{3, 4, 0}}}},
    {"LfOnly", "1,2,0,\n3,4,0,\n", {{{1, 2, 0}}, {{3, 4, 0}}}},
    {"LastLineUnterminated", "1,2,0,\r\n3,4,0,", {{{1, 2, 0}}, {{3, 4, 0}}}},
    {"EmptyFile", "", {}},
};

INSTANTIATE_TEST_SUITE_P(LandmarkFile, LoaderTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct ProgressCase
{
    int frames;
    std::vector<int> progress; // of the successive steps
};

class ProgressTest : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(ProgressTest, ReplayLoopsWithAnEmptyStep)
{
    QByteArray content;
    // The frame's index is its x, and each line holds one point.
    for (int i = 0; i < GetParam().frames; ++i)
        content += QByteArray::number(i) + ",1,0,\r\n";
    QTemporaryDir dir;
    ReplayFaceDataManager data;
    ASSERT_EQ(data.loadFile(writeLandmarkFile(dir, content)), ReplayFaceDataManager::LoadResult::Loaded);
    std::vector<int> progress;
    for (size_t i = 0; i < GetParam().progress.size(); ++i) {
        LandmarkFrame points;
        progress.push_back(data.nextFrame(points));
    }
    EXPECT_EQ(progress, GetParam().progress);
}

// Progress is the share of frames shown, rounded down: of three frames the first gives 100 / 3 =
// 33, and after 100 comes a step of 0 before the loop starts over. With 300 frames the first two
// steps also give 0 (100 / 300, 200 / 300), so a 0 alone does not tell the end of the loop.
// Without frames it stays 0.
INSTANTIATE_TEST_SUITE_P(LandmarkFile, ProgressTest,
                         ::testing::Values(ProgressCase{1, {100, 0, 100, 0}}, ProgressCase{3, {33, 66, 100, 0, 33}},
                                           ProgressCase{300, {0, 0, 1, 1}}, ProgressCase{0, {0, 0}}));

TEST(LandmarkFile, EndOfLoopLeavesThePointsAlone)
{
    QTemporaryDir dir;
    ReplayFaceDataManager data;
    ASSERT_EQ(data.loadFile(writeLandmarkFile(dir, "1,2,0,\r\n")), ReplayFaceDataManager::LoadResult::Loaded);
    LandmarkFrame points;
    EXPECT_EQ(data.nextFrame(points), 100);
    // Filled with a recognisable point: the step between loops must neither clear the list nor
    // write to it, so a caller keeps the face it had.
    LandmarkFrame end{{9, 9, 9, false}};
    EXPECT_EQ(data.nextFrame(end), 0);
    EXPECT_EQ(end.size(), 1);
    EXPECT_EQ(end[0].x, 9);
}

class UnreadableTest : public ::testing::TestWithParam<const char *>
{
};

// A device is no landmark file: read, it would never end.
TEST_P(UnreadableTest, LeavesNothingLoaded)
{
    QTemporaryDir dir;
    ReplayFaceDataManager data;
    // Loaded first so that the checks below show the failed load dropping these frames, unlike a
    // file refused for its size, which leaves the earlier one in place.
    ASSERT_EQ(data.loadFile(writeLandmarkFile(dir, "1,2,0,\r\n")), ReplayFaceDataManager::LoadResult::Loaded);
    // The temporary directory's name is known only at run time, so DIR stands in for it in the
    // parameters. "DIR" alone names the directory itself; the device paths pass through unchanged.
    const QString path = QString::fromUtf8(GetParam()).replace(QLatin1String("DIR"), dir.path());
    EXPECT_EQ(data.loadFile(path), ReplayFaceDataManager::LoadResult::Unreadable);
    EXPECT_EQ(data.frameCount(), 0);
    EXPECT_TRUE(data.path().isEmpty());
    LandmarkFrame points;
    EXPECT_EQ(data.nextFrame(points), 0);
}

INSTANTIATE_TEST_SUITE_P(LandmarkFile, UnreadableTest,
                         ::testing::Values("DIR/missing.csv", "DIR", "/dev/zero", "/dev/urandom"));

struct SizeCase
{
    const char *name;
    qint64 limit;
    qint64 size;
    ReplayFaceDataManager::LoadResult result;
};

class SizeLimitTest : public ::testing::TestWithParam<SizeCase>
{
};

// A file over the limit is refused before it is read, and the replay keeps what it had.
TEST_P(SizeLimitTest, FilesOverTheLimitAreRefused)
{
    QTemporaryDir dir;
    // The limit belongs to the manager and applies to both loads; the first file's 8 bytes fit
    // under each limit used.
    ReplayFaceDataManager data(GetParam().limit);
    const QString first = dir.filePath(QStringLiteral("first.csv"));
    QFile small(first);
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("1,2,0,\r\n");
    small.close();
    ASSERT_EQ(data.loadFile(first), ReplayFaceDataManager::LoadResult::Loaded);

    const QString second = dir.filePath(QStringLiteral("second.csv"));
    QFile big(second);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray("3,4,0,\r\n").repeated(8)); // 64 bytes
    // At 64 this changes nothing, at 65 it adds one zero byte, and the default limit is exceeded
    // without writing that much data.
    ASSERT_TRUE(big.resize(GetParam().size));        // beyond them zero bytes, stored as a hole
    big.close();

    EXPECT_EQ(data.loadFile(second), GetParam().result);
    const bool loaded = GetParam().result == ReplayFaceDataManager::LoadResult::Loaded;
    EXPECT_EQ(data.path(), loaded ? second : first);
    LandmarkFrame points;
    data.nextFrame(points);
    ASSERT_FALSE(points.isEmpty());
    // The x tells which file is being replayed: 3 comes from the second, 1 from the first.
    EXPECT_EQ(points[0].x, loaded ? 3 : 1);
}

// The limit is inclusive: 64 bytes load under a limit of 64, 65 do not.
INSTANTIATE_TEST_SUITE_P(LandmarkFile, SizeLimitTest,
                         ::testing::Values(SizeCase{"AtTheLimit", 64, 64, ReplayFaceDataManager::LoadResult::Loaded},
                                           SizeCase{"OneByteOver", 64, 65, ReplayFaceDataManager::LoadResult::TooLarge},
                                           SizeCase{"OverTheDefaultLimit", ReplayFaceDataManager::kMaxFileBytes,
                                                    ReplayFaceDataManager::kMaxFileBytes + 1,
                                                    ReplayFaceDataManager::LoadResult::TooLarge}),
                         [](const auto &info) { return std::string(info.param.name); });

class LandmarkRecorderTest : public ::testing::Test
{
protected:
    QString folder() const { return m_dir.path(); }
    // Sorted by name, so the comparisons do not depend on the order in which the directory lists
    // its entries.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
    QByteArray read(const QString &name) const
    {
        QFile file(QDir(folder()).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QDateTime now{QDate(2024, 1, 2), QTime(3, 4, 5)};
    // Reads `now` at each call, so a test moves the recorder's time by assigning to it.
    LandmarkRecorder::Clock clock = [this] { return now; };
    const LandmarkFrame face{{1, 2, 0, true}, {3, 4, 0, false}};

private:
    QTemporaryDir m_dir;
};

TEST_F(LandmarkRecorderTest, FileIsNamedAfterItsSecondAndEveryLineIsOnDisk)
{
    LandmarkRecorder recorder(folder(), clock);
    recorder.record(face);
    recorder.record(face);
    EXPECT_EQ(files(), QStringList{"20240102_030405_actorFace.csv"});
    // Read while the recorder is still open, so both lines must have left its buffers without a
    // close().
    EXPECT_EQ(read(files()[0]), "1,2,0,,,,\r\n1,2,0,,,,\r\n");
}

TEST_F(LandmarkRecorderTest, NewRecordingNeverTruncatesOneOfTheSameSecond)
{
    {
        // The inner scope destroys this recorder, leaving a finished file that holds the plain
        // name for that second.
        LandmarkRecorder first(folder(), clock);
        first.record(face);
    }
    LandmarkRecorder second(folder(), clock);
    second.record({{7, 8, 0, true}});
    // Closing does not end the recorder's use: the next face opens another file. As the clock
    // stands still, the plain name and _2 are taken by then, which leaves _3.
    second.close();
    second.record({{9, 9, 0, true}});
    EXPECT_EQ(files(), (QStringList{"20240102_030405_2_actorFace.csv", "20240102_030405_3_actorFace.csv",
                                    "20240102_030405_actorFace.csv"}));
    EXPECT_EQ(read("20240102_030405_actorFace.csv"), "1,2,0,,,,\r\n");
    EXPECT_EQ(read("20240102_030405_2_actorFace.csv"), "7,8,0,\r\n");
    EXPECT_EQ(read("20240102_030405_3_actorFace.csv"), "9,9,0,\r\n");
}

TEST_F(LandmarkRecorderTest, MissingFolderIsTriedAgainAtTheNextFace)
{
    const QString sub = QDir(folder()).filePath(QStringLiteral("ExportAnimation"));
    LandmarkRecorder recorder(sub, clock);
    // The recorder does not create the folder; it merely stays closed.
    recorder.record(face);
    EXPECT_FALSE(recorder.isOpen());
    ASSERT_TRUE(QDir().mkdir(sub));
    // One second on, the name ending in 030406 shows that the time is taken when the file is
    // opened, not at the failed attempt.
    now = now.addSecs(1);
    recorder.record(face);
    EXPECT_TRUE(recorder.isOpen());
    EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList{"20240102_030406_actorFace.csv"});
}

} // namespace
