/*
 * Pins down the byte layout of a take file, and how the readers behave on files that are cut,
 * altered or nearly empty. One test writes through RawTakeFile and checks the fields by offset;
 * another reads sample bytes through Take, so writer and reader are not merely compared with each
 * other. Two tests feed the low-level readers streams over cut or changed bytes. Those readers
 * work in sequence on one stream, header, solver state, then frames, each starting where the one
 * before stopped.
 */
#include "TakeSamples.h"

#include "animation/RawTakeFile.h"
#include "animation/RawTakeFormat.h"
#include "animation/Take.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace takesamples;

// unique_ptr skips its deleter for a null pointer, so a failed open never reaches fclose.
struct FileCloser
{
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The first `size` bytes as a file.
File memoryFile(std::vector<std::uint8_t> &bytes, std::size_t size)
{
    // The stream works on the caller's buffer, so bytes must outlive it. With a size of 0 it gets
    // this static byte's address, which stays valid after the return.
    static std::uint8_t none = 0;
    return File(fmemopen(size == 0 ? &none : bytes.data(), size, "rb"));
}

class RawTakeFormat : public ::testing::Test
{
protected:
    std::string path(const char *name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    QTemporaryDir dir;
};

// Every field where the format puts it, read back by offset.
TEST_F(RawTakeFormat, WriterPutsEveryFieldAtItsOffset)
{
    const SolverState state = takesamples::state(512, 22);
    const rawtake::Header header = takesamples::header();
    std::string error;
    bool exists = false;
    const std::string file = path("take.RAW");
    std::unique_ptr<RawTakeFile> take = RawTakeFile::create(file, header, error, exists);
    ASSERT_TRUE(take) << error;
    ASSERT_TRUE(take->writeSolverState(state));
    // Called after the state, yet it belongs at the start of the file; the frames that follow must
    // still go to the end.
    ASSERT_TRUE(take->writeForcedContact({1, 0, 1}));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(take->appendFrame(frame(i, 0.5 * i)));
    // Differs from the last frame's time, 1.0, so the tail is shown to come from finish().
    ASSERT_TRUE(take->finish(1.25));

    const QByteArray bytes = fileBytes(QString::fromStdString(file));
    const std::size_t F = 512, B = 22;
    // The first frame starts at 17276 + 8 + 2048 + 22 = 19354; three records and the duration
    // bring the file to 20640 bytes.
    const std::size_t frames = 17276 + 8 + 4 * F + B;
    ASSERT_EQ(std::size_t(bytes.size()), frames + 3 * 426 + 8);

    // The forced contact is a 4-byte length, then a byte per entry, with zeros up to offset 16384.
    EXPECT_EQ(at<std::int32_t>(bytes, 0), 3);
    EXPECT_EQ(at<std::uint8_t>(bytes, 4), 1);
    EXPECT_EQ(at<std::uint8_t>(bytes, 5), 0);
    EXPECT_EQ(at<std::uint8_t>(bytes, 6), 1);
    EXPECT_EQ(QByteArray(bytes.constData() + 7, 16384 - 7), QByteArray(16384 - 7, '\0'));

    // Fifteen pairs of a 4-byte index and a float fill 16388 to 16507; 100 geometry floats run to
    // 16907 and 92 pose floats to 17275, right before the state block.
    EXPECT_EQ(at<std::uint32_t>(bytes, 16384), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(at<std::int32_t>(bytes, 16388 + 8 * i), i);
        EXPECT_EQ(at<float>(bytes, 16392 + 8 * i), header.bodyDimensions.at(i));
    }
    for (std::size_t k = 0; k < 100; ++k)
        EXPECT_EQ(at<float>(bytes, 16508 + 4 * k), header.geometry[k]) << "geometry " << k;
    for (std::size_t k = 0; k < 92; ++k)
        EXPECT_EQ(at<float>(bytes, 16908 + 4 * k), header.pose[k]) << "pose " << k;

    EXPECT_EQ(at<std::uint32_t>(bytes, 17276), F);
    EXPECT_EQ(at<std::uint32_t>(bytes, 17280), B);
    for (std::size_t k = 0; k < F; ++k)
        EXPECT_EQ(at<float>(bytes, 17284 + 4 * k), state.values[k]);
    for (std::size_t k = 0; k < B; ++k)
        EXPECT_EQ(at<std::uint8_t>(bytes, 17284 + 4 * F + k), state.flags[k] ? 1 : 0);

    // A record is 8 bytes of time, 368 of rotations, 24 of foot vectors, 24 of toe points and 2
    // flags: 426 with no padding.
    for (int i = 0; i < 3; ++i) {
        const KeyFrameData expected = frame(i, 0.5 * i);
        const std::size_t record = frames + 426 * std::size_t(i);
        EXPECT_EQ(at<double>(bytes, record), expected.time);
        for (std::size_t k = 0; k < 92; ++k)
            EXPECT_EQ(at<float>(bytes, record + 8 + 4 * k), expected.rotations[k]);
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(at<float>(bytes, record + 376 + 4 * k), expected.footVectors[k]);
            EXPECT_EQ(at<float>(bytes, record + 400 + 4 * k), expected.toePoints[k]);
        }
        EXPECT_EQ(at<std::uint8_t>(bytes, record + 424), expected.contactFlags[0] ? 1 : 0);
        EXPECT_EQ(at<std::uint8_t>(bytes, record + 425), expected.contactFlags[1] ? 1 : 0);
    }
    EXPECT_EQ(at<double>(bytes, std::size_t(bytes.size()) - 8), 1.25);
}

TEST_F(RawTakeFormat, ReaderReturnsWhatWasWritten)
{
    // 540 values against 512 in the writer's test: the reader must take the count from the file.
    const SolverState state = takesamples::state(540, 22);
    std::vector<std::uint8_t> bytes = takeBytes(state, 4, 0.03);
    ASSERT_TRUE(writeFile(QString::fromStdString(path("t.RAW")), bytes.data(), bytes.size()));

    Take take;
    takeio::ReadError error;
    ASSERT_TRUE(take.readRecording(path("t.RAW"), error)) << error.message;
    const rawtake::Header header = takesamples::header();
    EXPECT_EQ(take.header().forcedContactLength, 3);
    EXPECT_EQ(take.header().forcedContact, (ifDerivation{1, 0, 1}));
    EXPECT_EQ(take.header().bodyDimensions, header.bodyDimensions);
    EXPECT_EQ(take.header().geometry, header.geometry);
    EXPECT_EQ(take.header().pose, header.pose);
    EXPECT_EQ(take.startState().values, state.values);
    EXPECT_EQ(take.startState().flags, state.flags);
    const KeyFrameList &frames = take.recordedFrames();
    ASSERT_EQ(frames.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const KeyFrameData expected = frame(i, i * 0.01);
        EXPECT_EQ(frames[i].time, expected.time);
        EXPECT_EQ(frames[i].rotations, expected.rotations);
        EXPECT_EQ(frames[i].footVectors, expected.footVectors);
        EXPECT_EQ(frames[i].toePoints, expected.toePoints);
        EXPECT_EQ(frames[i].contactFlags, expected.contactFlags);
    }
    EXPECT_EQ(rawtake::readDuration(path("t.RAW")), 0.03);
}

// A take cut at any length reads as far as it is whole, and never anything more; its duration
// is the tail when the take ends in one, else the time of its last whole frame.
TEST_F(RawTakeFormat, TakeCutAtEveryLengthReadsUpToItsLastWholeFrame)
{
    const SolverState state = takesamples::state(5, 3);
    std::vector<std::uint8_t> bytes = takeBytes(state, 3, 7.5);
    // 17276 + 8 + 20 + 3 = 17307, so the whole take is 18593 bytes.
    const std::size_t framesStart = rawtake::stateOffset + 8 + 4 * 5 + 3;
    ASSERT_EQ(bytes.size(), framesStart + 3 * 426 + 8);
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
        SCOPED_TRACE(size);
        File file = memoryFile(bytes, size);
        ASSERT_TRUE(file);
        rawtake::Header header;
        SolverState read;
        KeyFrameList frames;
        takeio::ReadError error;
        const bool headerRead = rawtake::readHeader(file.get(), header, error);
        ASSERT_EQ(headerRead, size >= rawtake::stateOffset);
        if (headerRead) {
            const bool stateRead = rawtake::readSolverState(file.get(), read, error);
            ASSERT_EQ(stateRead, size >= framesStart);
            if (stateRead) {
                EXPECT_EQ(read.values, state.values);
                // The division drops a partial record. In the full take 1286 / 426 is 3, so the
                // 8-byte tail is not taken for a frame.
                ASSERT_EQ(rawtake::readFrames(file.get(), frames), (size - framesStart) / 426);
                for (std::size_t i = 0; i < frames.size(); ++i)
                    EXPECT_EQ(frames[i].time, 0.01 * double(i));
            }
        }

        // A fresh stream, as the reads above have moved the first one by an amount that depends on
        // the size.
        File again = memoryFile(bytes, size);
        const double duration = rawtake::readDuration(again.get());
        // The full length is tested first because it too leaves 8 bytes after whole records. A cut
        // at 17307 + 434 holds one record and the next frame's time, 0.01. A cut at 17307 + 900
        // holds two records and 48 stray bytes, so the second frame's time, again 0.01, is the
        // duration.
        if (size == bytes.size())
            EXPECT_EQ(duration, 7.5);
        else if (size >= framesStart && (size - framesStart) % 426 == 8)
            // Cut 8 bytes into a record: those bytes, the next frame's time, pass for the duration.
            EXPECT_EQ(duration, 0.01 * double((size - framesStart) / 426));
        else if (size < framesStart + 426)
            EXPECT_EQ(duration, 0.0);
        else
            EXPECT_EQ(duration, 0.01 * double((size - framesStart) / 426 - 1)) << "recomputed from the frames";
    }
}

TEST_F(RawTakeFormat, CountsBeyondTheFileAreRejectedBeforeAllocating)
{
    std::vector<std::uint8_t> bytes = takeBytes(takesamples::state(4, 2), 1, 0.0);
    struct Case
    {
        std::size_t offset;
        std::uint32_t value;
        bool headerRead;
        bool stateRead;
    };
    // The first count must be exactly 15. 0x40000000 values of 4 bytes make 2^32 bytes, which is 0
    // in 32-bit arithmetic, so the size check has to be done in a wider type. Five values instead
    // of four still fit in the file and are accepted, although everything after them shifts.
    const Case cases[] = {
        {16384, 14, false, false},         {16384, 16, false, false},
        {16384, 0, false, false},          {16384, 0xFFFFFFFFu, false, false},
        {17276, 0xFFFFFFFFu, true, false}, {17280, 0xFFFFFFFFu, true, false},
        {17276, 0x40000000u, true, false}, {17276, 5, true, true}, // one more value: a flag byte read as one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<std::uint8_t> changed = bytes;
        // Stores the count low byte first, as the file does.
        for (int i = 0; i < 4; ++i)
            changed[c.offset + std::size_t(i)] = std::uint8_t(c.value >> (8 * i));
        File file = memoryFile(changed, changed.size());
        rawtake::Header header;
        SolverState state;
        takeio::ReadError error;
        const bool headerRead = rawtake::readHeader(file.get(), header, error);
        EXPECT_EQ(headerRead, c.headerRead);
        // A refused header must name the offset of the bad count.
        if (!headerRead)
            EXPECT_EQ(error.offset, c.offset);
        else
            EXPECT_EQ(rawtake::readSolverState(file.get(), state, error), c.stateRead) << error.message;
    }
}

// A take stopped before its first frame: the writer gives it an empty state block, so it reads
// as a take of no frames; the bare form, duration right after the pose, still reads as before.
TEST_F(RawTakeFormat, TakeWithoutFramesStaysReadable)
{
    std::string error;
    bool exists = false;
    std::unique_ptr<RawTakeFile> take = RawTakeFile::create(path("empty.RAW"), takesamples::header(), error, exists);
    ASSERT_TRUE(take) << error;
    ASSERT_TRUE(take->finish(4.5));
    Take read;
    takeio::ReadError readError;
    ASSERT_TRUE(read.readRecording(path("empty.RAW"), readError)) << readError.message;
    EXPECT_TRUE(read.recordedFrames().empty());
    EXPECT_EQ(read.header().forcedContactLength, 0);
    EXPECT_EQ(rawtake::readDuration(path("empty.RAW")), 4.5);

    // The 8 duration bytes sit where the two state counts are expected. 0.0 is all zero bits, so
    // both counts are 0 and the take reads as empty. 4.5 is 0x4012000000000000: the first count is
    // 0 but the second is 0x40120000, far more flags than the file holds, so the read fails. The
    // duration is found either way.
    for (const double duration : {0.0, 4.5}) {
        std::vector<std::uint8_t> bare = rawtake::encodeHeader(takesamples::header());
        const auto tail = rawtake::encodeDuration(duration);
        bare.insert(bare.end(), tail.begin(), tail.end());
        ASSERT_TRUE(writeFile(QString::fromStdString(path("bare.RAW")), bare.data(), bare.size()));
        EXPECT_EQ(read.readRecording(path("bare.RAW"), readError), duration == 0.0);
        EXPECT_EQ(rawtake::readDuration(path("bare.RAW")), duration);
    }
}

TEST_F(RawTakeFormat, DurationOfMissingOrTinyFilesIsZero)
{
    EXPECT_EQ(rawtake::readDuration(path("missing.RAW")), 0.0);
    // One byte short of a double.
    const std::uint8_t seven[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(writeFile(QString::fromStdString(path("tiny.RAW")), seven, sizeof seven));
    EXPECT_EQ(rawtake::readDuration(path("tiny.RAW")), 0.0);
}

TEST_F(RawTakeFormat, DurationIsRoundedToWholeMilliseconds)
{
    // Halves go up, 1234.5 ms to 1235, and rounding can carry: 599999.6 ms becomes 600 s.
    EXPECT_EQ(rawtake::roundDuration(1.2344), 1.234);
    EXPECT_EQ(rawtake::roundDuration(1.2345), 1.235);
    EXPECT_EQ(rawtake::roundDuration(599.9996), 600.0);
    EXPECT_EQ(rawtake::roundDuration(0.0), 0.0);
}

} // namespace
