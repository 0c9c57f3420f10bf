/*
 * Checks the cache file that keeps a take's solver states, contact triples and converted frames as
 * equal-sized records behind a 12-byte header. Lists built by sampleCache go through writeRecords
 * into a temporary directory; the tests then look at the raw bytes or read them back with
 * readRecords and compare. State i, contact i and frame i share record i, so the three lists have
 * to stay in step. Damaged files, odd header sizes and refused writes are covered too, along with
 * the naming of the cache file.
 */
#include "TakeSamples.h"

#include "animation/TakeCacheFormat.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace takesamples;

// A converted frame: driving rotations x, y, z, w, the root position in the first three
// footVectors.
KeyFrameData converted(int i)
{
    KeyFrameData f = frame(i, 0.01 * i);
    // A record stores three footVectors only, so the others are zeroed here; otherwise comparing
    // the whole array after a read could not succeed.
    std::fill(f.footVectors.begin() + 3, f.footVectors.end(), 0.0f);
    return f;
}

// The lists a cache's records are written from and read into.
struct Records
{
    // Handed to the reader alone; the writer is given just the three lists.
    takecache::Sizes sizes;
    SolverStateList states;
    std::vector<ifDerivation> contacts;
    KeyFrameList frames;
};

bool writeRecords(const std::string &path, const Records &records, std::string &error)
{
    return takecache::write(path, records.states, records.contacts, records.frames, error);
}

// A file that cannot be opened gives false before the reader runs, which leaves `error` as the
// caller passed it.
bool readRecords(const std::string &path, Records &records, takeio::ReadError &error)
{
    const takeio::File file = takeio::openForReading(path);
    return file && takecache::read(file.get(), records.sizes, records.states, records.contacts, records.frames, error);
}

// Gives one state more than frames: sampleCache(2, ...) holds states 0, 1 and 2 but two contacts
// and two frames. The writer has to go by the frame count and leave the last state out.
Records sampleCache(int frames, std::size_t values, std::size_t flags)
{
    Records cache;
    for (int i = 0; i <= frames; ++i) {
        SolverState s = state(values, flags);
        // Numbers the states, so that a record written in the wrong place shows up in a
        // comparison.
        s.values[0] = float(i);
        cache.states.push_back(s);
    }
    for (int i = 0; i < frames; ++i) {
        // The triples run {0,1,0}, {1,1,1}, {0,1,0}, {1,1,0}, so neighbouring records differ.
        cache.contacts.push_back({std::uint8_t(i % 2), 1, std::uint8_t(i == 1)});
        cache.frames.push_back(converted(i));
    }
    return cache;
}

// Each test gets its own temporary directory, removed with the fixture, so file names can repeat
// between tests and a directory listing shows one test's files only.
class TakeCacheFormat : public ::testing::Test
{
protected:
    std::string path(const char *name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    QTemporaryDir dir;
};

TEST_F(TakeCacheFormat, WriterPutsEveryFieldAtItsOffset)
{
    const Records cache = sampleCache(2, 512, 22);
    std::string error;
    ASSERT_TRUE(writeRecords(path("take.TRE"), cache, error)) << error;
    const QByteArray bytes = fileBytes(QString::fromStdString(path("take.TRE")));
    // With 512 values and 22 flags a record is 2048 + 22 + 3 + 414 = 2487 bytes, and two of them
    // after the header make a file of 4986.
    const std::size_t S = 4 * 512, B = 22, record = S + B + 3 + 414;
    ASSERT_EQ(record, 417u + 4 * 512 + 22);
    ASSERT_EQ(std::size_t(bytes.size()), 12 + 2 * record) << "one record per frame, not per state";
    EXPECT_EQ(at<std::int32_t>(bytes, 0), std::int32_t(S));
    EXPECT_EQ(at<std::int32_t>(bytes, 4), std::int32_t(B));
    EXPECT_EQ(at<std::int32_t>(bytes, 8), 3);
    for (std::size_t i = 0; i < 2; ++i) {
        // Record 0 starts at byte 12, record 1 at 12 + 2487 = 2499.
        const std::size_t r = 12 + i * record;
        for (std::size_t k = 0; k < 512; ++k)
            EXPECT_EQ(at<float>(bytes, r + 4 * k), cache.states[i].values[k]);
        for (std::size_t k = 0; k < B; ++k)
            EXPECT_EQ(at<std::uint8_t>(bytes, r + S + k), cache.states[i].flags[k] ? 1 : 0);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(at<std::uint8_t>(bytes, r + S + B + k), cache.contacts[i][k]);
        // The 414 frame bytes: time at 0 (8 bytes), 92 rotation floats at 8, three root floats at
        // 376, six toe floats at 388 and the two contact flags at 412 and 413.
        const std::size_t f = r + S + B + 3;
        const KeyFrameData &frame = cache.frames[i];
        EXPECT_EQ(at<double>(bytes, f), frame.time);
        for (std::size_t k = 0; k < 92; ++k)
            EXPECT_EQ(at<float>(bytes, f + 8 + 4 * k), frame.rotations[k]);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(at<float>(bytes, f + 376 + 4 * k), frame.footVectors[k]);
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_EQ(at<float>(bytes, f + 388 + 4 * k), frame.toePoints[k]);
        EXPECT_EQ(at<std::uint8_t>(bytes, f + 412), frame.contactFlags[0] ? 1 : 0);
        EXPECT_EQ(at<std::uint8_t>(bytes, f + 413), frame.contactFlags[1] ? 1 : 0);
    }
}

// The reader gets back what was written, and a record cut short is the only one lost.
TEST_F(TakeCacheFormat, ReaderReturnsWholeRecords)
{
    const Records cache = sampleCache(6, 540, 22);
    std::string error;
    ASSERT_TRUE(writeRecords(path("take.TRE"), cache, error)) << error;
    const QByteArray whole = fileBytes(QString::fromStdString(path("take.TRE")));
    const std::size_t record = 417 + 4 * 540 + 22;
    // Cutting one byte spoils the last record, and cutting record - 1 leaves a single byte of it;
    // both must give five whole records.
    for (const std::size_t cut : {std::size_t(0), std::size_t(1), record - 1}) {
        SCOPED_TRACE(cut);
        QByteArray bytes = whole;
        bytes.chop(int(cut));
        ASSERT_TRUE(writeFile(QString::fromStdString(path("cut.TRE")), bytes.constData(), std::size_t(bytes.size())));
        // Read into fresh lists and into lists of other lengths kept from earlier reads.
        for (const std::size_t kept : {std::size_t(0), std::size_t(1)}) {
            Records read;
            // Eight frames are more than the file holds and three states fewer, so the reader has
            // to both shrink and grow lists it is given.
            read.frames.resize(8 * kept);
            read.states.resize(3 * kept);
            takeio::ReadError readError;
            ASSERT_TRUE(readRecords(path("cut.TRE"), read, readError)) << readError.message;
            const std::size_t expected = cut == 0 ? 6 : 5;
            ASSERT_EQ(read.frames.size(), expected);
            ASSERT_EQ(read.states.size(), expected);
            ASSERT_EQ(read.contacts.size(), expected);
            for (std::size_t i = 0; i < expected; ++i) {
                EXPECT_TRUE(read.states[i].sameAs(cache.states[i]));
                EXPECT_EQ(read.contacts[i], cache.contacts[i]);
                EXPECT_EQ(read.frames[i].time, cache.frames[i].time);
                EXPECT_EQ(read.frames[i].rotations, cache.frames[i].rotations);
                EXPECT_EQ(read.frames[i].footVectors, cache.frames[i].footVectors);
                EXPECT_EQ(read.frames[i].toePoints, cache.frames[i].toePoints);
                EXPECT_EQ(read.frames[i].contactFlags, cache.frames[i].contactFlags);
            }
        }
    }
}

// A take's worth of records goes to the file a slice at a time on the writer's thread, the disk
// flushing as it goes: every record comes out whole and in its place.
TEST_F(TakeCacheFormat, LongCacheComesOutRecordByRecord)
{
    // At 2487 bytes a record this comes to 22,383,012 bytes with the header.
    const int frames = 9000; // more bytes than the disk is asked to flush at once, many slices
    Records cache = sampleCache(frames, 512, 22);
    for (int i = 0; i < frames; ++i) {
        // Marks the last value and the last flag of each state; with values[0] already numbered, a
        // record shifted or torn at either end no longer matches. The state is copied out, changed
        // and put back with assign.
        SolverState s = cache.states[std::size_t(i)].state();
        s.values[511] = -float(i);
        s.flags[21] = i % 5 == 0;
        cache.states.assign(std::size_t(i), s);
    }
    std::string error;
    ASSERT_TRUE(writeRecords(path("take.TRE"), cache, error)) << error;
    Records read;
    takeio::ReadError readError;
    ASSERT_TRUE(readRecords(path("take.TRE"), read, readError)) << readError.message;
    ASSERT_EQ(read.frames.size(), std::size_t(frames));
    for (std::size_t i = 0; i < std::size_t(frames); ++i) {
        // ASSERT stops at the first bad record instead of reporting thousands.
        ASSERT_TRUE(read.states[i].sameAs(cache.states[i])) << i;
        ASSERT_EQ(read.contacts[i], cache.contacts[i]) << i;
        ASSERT_EQ(read.frames[i].time, cache.frames[i].time) << i;
        ASSERT_EQ(read.frames[i].rotations, cache.frames[i].rotations) << i;
    }
}

// Sizes that cannot describe a record fail at once instead of reading or allocating by them;
// a longer forced-contact part gives its first three bytes.
TEST_F(TakeCacheFormat, HeaderSizesAreChecked)
{
    struct Case
    {
        std::int32_t stateBytes, flags, contactBytes;
        bool readable;
    };
    // The refused sizes are negative, not a multiple of four bytes for the float values (6), or
    // huge (1 << 30). Zero values and zero flags are accepted.
    const Case cases[] = {
        {-4, 0, 3, false},      {6, 0, 3, false},       {0, -1, 3, false}, {0, 0, -3, false}, {1 << 30, 0, 3, false},
        {0, 1 << 30, 3, false}, {0, 0, 1 << 30, false}, {0, 0, 3, true},   {8, 2, 5, true},   {8, 2, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.stateBytes) + " " + std::to_string(c.flags) + " "
                     + std::to_string(c.contactBytes));
        std::vector<std::uint8_t> bytes(12);
        takeio::putI32(bytes.data(), c.stateBytes);
        takeio::putI32(bytes.data() + 4, c.flags);
        takeio::putI32(bytes.data() + 8, c.contactBytes);
        if (c.readable) {
            // For {8, 2, 5} the record is 15 + 414 = 429 bytes. Refused cases keep the bare
            // 12-byte header.
            const std::size_t record = std::size_t(c.stateBytes + c.flags + c.contactBytes) + 414;
            bytes.resize(12 + record, 7);
        }
        ASSERT_TRUE(writeFile(QString::fromStdString(path("h.TRE")), bytes.data(), bytes.size()));
        Records read;
        takeio::ReadError error;
        ASSERT_EQ(readRecords(path("h.TRE"), read, error), c.readable) << error.message;
        if (c.readable) {
            ASSERT_EQ(read.frames.size(), 1u);
            EXPECT_EQ(read.states[0].valueCount, std::size_t(c.stateBytes / 4));
            EXPECT_EQ(read.states[0].flagCount, std::size_t(c.flags));
            // Every byte after the header is 7, so five contact bytes read as {7, 7, 7} and a
            // single one as {7, 0, 0}, the absent ones being zero.
            EXPECT_EQ(read.contacts[0],
                      (ifDerivation{std::uint8_t(c.contactBytes > 0 ? 7 : 0), std::uint8_t(c.contactBytes > 1 ? 7 : 0),
                                    std::uint8_t(c.contactBytes > 2 ? 7 : 0)}));
        }
    }
}

// A new cache replaces the old one whole; one that cannot be written leaves the old one and no
// temporary file behind.
TEST_F(TakeCacheFormat, WriteReplacesTheOldCacheWhole)
{
    std::string error;
    ASSERT_TRUE(writeRecords(path("take.TRE"), sampleCache(3, 512, 22), error)) << error;
    ASSERT_TRUE(writeRecords(path("take.TRE"), sampleCache(1, 512, 22), error)) << error;
    Records read;
    takeio::ReadError readError;
    ASSERT_TRUE(readRecords(path("take.TRE"), read, readError));
    EXPECT_EQ(read.frames.size(), 1u);

    // State 2 belongs to the last of three frames, so its 540 values among states of 512 would
    // break the equal record size, and the write is refused.
    Records mixed = sampleCache(3, 512, 22);
    SolverState longer = mixed.states[2].state();
    longer.values.resize(540);
    mixed.states.assign(2, longer);
    EXPECT_FALSE(writeRecords(path("take.TRE"), mixed, error));
    EXPECT_NE(error.find("differs"), std::string::npos) << error;
    // Two contacts for three frames are refused as well.
    Records short_ = sampleCache(3, 512, 22);
    short_.contacts.pop_back();
    EXPECT_FALSE(writeRecords(path("take.TRE"), short_, error));
    EXPECT_FALSE(writeRecords(path("missing/take.TRE"), sampleCache(1, 512, 22), error));

    // Emptied first, since the earlier read already left one frame here and would hide a read that
    // filled nothing.
    read = {};
    ASSERT_TRUE(readRecords(path("take.TRE"), read, readError));
    EXPECT_EQ(read.frames.size(), 1u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("take.TRE")});
}

// Three characters are replaced whatever they are, and counted as characters, not bytes: the last
// case drops three Chinese characters, which take nine bytes in UTF-8.
TEST_F(TakeCacheFormat, CachePathReplacesTheLastThreeCharacters)
{
    EXPECT_EQ(takecache::cachePath("./ExportAnimation/20240102_030405_Actor1(Live).RAW"),
              "./ExportAnimation/20240102_030405_Actor1(Live).TRE");
    EXPECT_EQ(takecache::cachePath("take.raw"), "take.TRE");
    EXPECT_EQ(takecache::cachePath("动作.录制文"), "动作.TRE");
}

} // namespace
