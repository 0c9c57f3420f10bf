/*
 * Turns the parts of a take into bytes and back, and works out a take's duration from its file.
 * The readers share one file position and have to run in file order, header, solver state, frames,
 * since each starts where the one before stopped. A bad header or state is reported through
 * ReadError, whereas readFrames() takes a short end as normal and returns the whole records.
 * readDuration() uses the first two readers to find where the frames begin, and from the length
 * behind that point decides whether the last eight bytes are a duration.
 */
#include "animation/RawTakeFormat.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace takeio;

namespace rawtake {

namespace {

double lastEight(std::FILE *file, std::int64_t size)
{
    std::uint8_t tail[durationSize];
    if (fseeko(file, size - off_t(durationSize), SEEK_SET) != 0
        || std::fread(tail, 1, sizeof tail, file) != sizeof tail)
        return 0.0;
    return getF64(tail);
}

} // namespace

std::vector<std::uint8_t> encodeHeader(const Header &header)
{
    std::vector<std::uint8_t> bytes(stateOffset, 0);
    putI32(bytes.data(), header.forcedContactLength);
    std::copy(header.forcedContact.begin(), header.forcedContact.end(), bytes.begin() + 4);
    std::uint8_t *out = bytes.data() + bodyDimensionsOffset;
    putU32(out, std::uint32_t(bodyDimensionCount));
    out += 4;
    // All 15 entries are written whatever the map holds: a missing index gets 0 and one outside
    // 0..14 is left out. Index 2 lands at 16384 + 4 + 2 × 8 = 16404.
    for (std::int32_t index = 0; index < bodyDimensionCount; ++index, out += 8) {
        const auto it = header.bodyDimensions.find(index);
        putI32(out, index);
        putF32(out + 4, it == header.bodyDimensions.end() ? 0.0f : it->second);
    }
    out = putF32s(out, header.geometry.data(), header.geometry.size());
    putF32s(out, header.pose.data(), header.pose.size());
    return bytes;
}

std::array<std::uint8_t, 7> encodeForcedContact(const ifDerivation &bytes)
{
    std::array<std::uint8_t, 7> out{};
    putI32(out.data(), forcedContactLength);
    std::copy(bytes.begin(), bytes.end(), out.begin() + 4);
    return out;
}

std::vector<std::uint8_t> encodeSolverState(const SolverState &state)
{
    std::vector<std::uint8_t> bytes(8 + 4 * state.values.size() + state.flags.size());
    putU32(bytes.data(), std::uint32_t(state.values.size()));
    putU32(bytes.data() + 4, std::uint32_t(state.flags.size()));
    std::uint8_t *out = putF32s(bytes.data() + 8, state.values.data(), state.values.size());
    for (bool flag : state.flags)
        *out++ = flag ? 1 : 0;
    return bytes;
}

// The offsets are fixed: time at 0, rotations at 8, foot vectors at 376, toe points at 400 and the
// contact bytes at 424, which makes 426. decodeFrame() steps through the same order.
void encodeFrame(const KeyFrameData &frame, std::uint8_t *out)
{
    putF64(out, frame.time);
    out = putF32s(out + 8, frame.rotations.data(), rotationFloats);
    out = putF32s(out, frame.footVectors.data(), footFloats);
    out = putF32s(out, frame.toePoints.data(), toeFloats);
    for (std::size_t i = 0; i < 2; ++i)
        out[i] = frame.contactFlags[i] ? 1 : 0;
}

void decodeFrame(const std::uint8_t *in, KeyFrameData &frame)
{
    frame.time = getF64(in);
    in = getF32s(in + 8, frame.rotations.data(), rotationFloats);
    in = getF32s(in, frame.footVectors.data(), footFloats);
    in = getF32s(in, frame.toePoints.data(), toeFloats);
    frame.contactFlags = {in[0] != 0, in[1] != 0};
}

std::array<std::uint8_t, durationSize> encodeDuration(double seconds)
{
    std::array<std::uint8_t, durationSize> out{};
    putF64(out.data(), seconds);
    return out;
}

double roundDuration(double seconds)
{
    // Adding 0.5 and cutting the fraction rounds times from zero up to the nearest millisecond:
    // 12.3456 gives 12346.1, then 12346, then 12.346.
    return double(std::int64_t(seconds * 1000.0 + 0.5)) / 1000.0;
}

bool readHeader(std::FILE *file, Header &header, ReadError &error)
{
    std::vector<std::uint8_t> bytes(stateOffset);
    if (!readExact(file, bytes.data(), headerAreaSize, "header", error))
        return false;
    header.forcedContactLength = getI32(bytes.data());
    // The length comes from the file, so it is limited to 0..3 before it serves as a copy count;
    // the header keeps the number as read.
    const std::int32_t contactBytes = std::clamp(header.forcedContactLength, 0, forcedContactLength);
    header.forcedContact = {};
    std::copy_n(bytes.begin() + 4, contactBytes, header.forcedContact.begin());

    std::uint8_t *in = bytes.data() + bodyDimensionsOffset;
    if (!readExact(file, in, bodyDimensionsSize, "body dimensions", error))
        return false;
    const std::uint32_t count = getU32(in);
    // The parts behind the list are read at fixed offsets, which hold only for 15 entries.
    if (count != std::uint32_t(bodyDimensionCount)) {
        error = {"body dimensions: " + std::to_string(count) + " entries instead of 15", bodyDimensionsOffset};
        return false;
    }
    header.bodyDimensions.clear();
    // The indices are taken as stored, so a repeated one overwrites the earlier value and the map
    // ends up with fewer than 15.
    for (in += 4; in < bytes.data() + geometryOffset; in += 8)
        header.bodyDimensions[getI32(in)] = getF32(in + 4);

    if (!readExact(file, bytes.data() + geometryOffset, stateOffset - geometryOffset, "geometry and pose", error))
        return false;
    const std::uint8_t *pose = getF32s(bytes.data() + geometryOffset, header.geometry.data(), header.geometry.size());
    getF32s(pose, header.pose.data(), header.pose.size());
    return true;
}

bool readSolverState(std::FILE *file, SolverState &state, ReadError &error)
{
    std::uint8_t counts[8];
    if (!readExact(file, counts, sizeof counts, "solver state counts", error))
        return false;
    // Held in 64 bits so that 4 × valueCount cannot wrap, as it would in 32 bits from 2^30 values
    // on.
    const std::uint64_t valueCount = getU32(counts);
    const std::uint64_t flagCount = getU32(counts + 4);
    const std::int64_t at = position(file);
    const std::int64_t size = fileSize(file);
    if (at < 0 || size < at || 4 * valueCount + flagCount > std::uint64_t(size - at)) {
        error = {"solver state: " + std::to_string(valueCount) + " values and " + std::to_string(flagCount)
                     + " flags do not fit in the file",
                 stateOffset, true};
        return false;
    }
    std::vector<std::uint8_t> bytes(4 * valueCount + flagCount);
    if (!readExact(file, bytes.data(), bytes.size(), "solver state", error))
        return false;
    // state changes only from here on; a failed read leaves it as it was.
    state.values.resize(valueCount);
    const std::uint8_t *in = getF32s(bytes.data(), state.values.data(), valueCount);
    state.flags.resize(flagCount);
    for (std::size_t i = 0; i < flagCount; ++i)
        state.flags[i] = in[i] != 0;
    return true;
}

std::size_t readFrames(std::FILE *file, KeyFrameList &frames)
{
    constexpr std::size_t recordsPerRead = 4;
    std::uint8_t block[recordsPerRead * frameRecordSize];
    std::size_t total = 0;
    for (;;) {
        // The division drops the duration or a record cut short. 10 records and a duration give 4,
        // 4 and 2, the last from 860 bytes, and a count below 4 ends the loop.
        const std::size_t got = std::fread(block, 1, sizeof block, file) / frameRecordSize;
        for (std::size_t i = 0; i < got; ++i, ++total) {
            if (total == frames.size())
                frames.emplace_back();
            decodeFrame(block + i * frameRecordSize, frames[total]);
        }
        if (got < recordsPerRead) {
            frames.resize(total);
            return total;
        }
    }
}

double readDuration(std::FILE *file)
{
    const std::int64_t size = fileSize(file);
    // Shorter than a header: cut while it was created.
    if (size < std::int64_t(stateOffset))
        return 0.0;
    Header header;
    SolverState state;
    ReadError error;
    if (readHeader(file, header, error)) {
        // A duration right after the pose is read as the two counts. 2.5 seconds give 0 values and
        // 1074003968 flags, with no bytes left to hold them, so the read fails; 0.0 gives two zero
        // counts, which pass as an empty state, and the other branch returns 0.
        if (!readSolverState(file, state, error)) {
            // Only a take stopped before its first frame holds the duration right after the
            // pose. Anything else is a take cut inside its state block; so is one cut right
            // after the state counts, whose flag count reads as a denormal high word.
            if (size != std::int64_t(stateOffset + durationSize))
                return 0.0;
            const double duration = lastEight(file, size);
            return duration == 0.0 || (std::isnormal(duration) && duration > 0.0) ? duration : 0.0;
        } else {
            const std::int64_t framesStart = position(file);
            // With 10 frames a finished body is 4268 bytes, 8 more than whole records. A body of
            // 4360 bytes leaves 100, so the time of the tenth record, 9 × 426 bytes in, is used.
            const std::uint64_t body = std::uint64_t(size - framesStart);
            // A finished take ends in whole records and the duration; anything else lost its end.
            if (body % frameRecordSize != durationSize) {
                const std::uint64_t records = body / frameRecordSize;
                std::uint8_t time[8];
                if (records == 0 || fseeko(file, framesStart + off_t((records - 1) * frameRecordSize), SEEK_SET) != 0
                    || std::fread(time, 1, sizeof time, file) != sizeof time)
                    return 0.0;
                return roundDuration(getF64(time));
            }
        }
    }
    return lastEight(file, size);
}

double readDuration(const std::string &path)
{
    const File file = openForReading(path);
    return file ? readDuration(file.get()) : 0.0;
}

} // namespace rawtake
