#include "animation/TakeCacheFormat.h"

#include "platform/ReplacingFile.h"

#include <algorithm>
#include <memory>

using namespace takeio;

namespace takecache {

namespace {

// Far beyond any solver state (at most 540 values and 22 flags), small enough to allocate.
constexpr std::int32_t maxStateBytes = 1 << 16;
constexpr std::int32_t maxContactBytes = 1 << 10;

void encodeRecord(SolverStateView state, const ifDerivation &contact, const KeyFrameData &frame, std::uint8_t *out)
{
    for (std::size_t i = 0; i < state.valueCount; ++i, out += 4)
        putF32(out, state.values[i]);
    for (std::size_t i = 0; i < state.flagCount; ++i)
        *out++ = state.flags[i] != 0 ? 1 : 0;
    for (std::uint8_t byte : contact)
        *out++ = byte;
    putF64(out, frame.time);
    out += 8;
    const auto putList = [&out](const float *values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, out += 4)
            putF32(out, values[i]);
    };
    putList(frame.rotations.data(), frame.rotations.size());
    putList(frame.footVectors.data(), rootFloats);
    putList(frame.toePoints.data(), frame.toePoints.size());
    for (bool contact : frame.contactFlags)
        *out++ = contact ? 1 : 0;
}

// Decodes record k into element k of the lists, reusing an element that is already there.
void decodeRecord(const std::uint8_t *in, std::size_t valueCount, std::size_t flagCount, std::size_t contactCount,
                  std::size_t k, Cache &cache)
{
    // The lists kept from earlier reads need not be of one length.
    if (k >= cache.states.size())
        cache.states.resize(k + 1);
    if (k >= cache.contacts.size())
        cache.contacts.resize(k + 1);
    if (k >= cache.frames.size())
        cache.frames.resize(k + 1);
    const SolverStateList::Slot state = cache.states.write(k, valueCount, flagCount);
    for (std::size_t i = 0; i < valueCount; ++i, in += 4)
        state.values[i] = getF32(in);
    for (std::size_t i = 0; i < flagCount; ++i)
        state.flags[i] = in[i] != 0;
    in += flagCount;
    ifDerivation &contact = cache.contacts[k];
    contact = {};
    for (std::size_t i = 0; i < contact.size() && i < contactCount; ++i)
        contact[i] = in[i];
    in += contactCount;
    KeyFrameData &frame = cache.frames[k];
    frame.time = getF64(in);
    in += 8;
    const auto getList = [&in](float *values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i, in += 4)
            values[i] = getF32(in);
    };
    getList(frame.rotations.data(), frame.rotations.size());
    // The rest of the foot vectors stays zero, as in a converted frame.
    frame.footVectors = {};
    getList(frame.footVectors.data(), rootFloats);
    getList(frame.toePoints.data(), frame.toePoints.size());
    frame.contactFlags = {in[0] != 0, in[1] != 0};
}

} // namespace

std::string cachePath(const std::string &takePath)
{
    // Three characters back, not three bytes: a UTF-8 character may take several.
    std::size_t cut = takePath.size();
    for (int characters = 0; characters < 3 && cut > 0; ++characters) {
        do
            --cut;
        while (cut > 0 && (std::uint8_t(takePath[cut]) & 0xC0) == 0x80);
    }
    return takePath.substr(0, cut) + "TRE";
}

bool write(const std::string &path, const Cache &cache, std::string &error)
{
    return write(path, cache.states, cache.contacts, cache.frames, error);
}

// Records are encoded into a slice of this many and written a slice at a time.
constexpr std::size_t recordsPerWrite = 256;

Writer::Writer(const std::string &path, std::size_t valueCount, std::size_t flagCount)
    : file(path), valueCount(valueCount), flagCount(flagCount),
      recordSize(4 * valueCount + flagCount + forcedContactLength + frameSize),
      slice(std::max(headerSize, recordsPerWrite * recordSize))
{
    putI32(slice.data(), std::int32_t(4 * valueCount));
    putI32(slice.data() + 4, std::int32_t(flagCount));
    putI32(slice.data() + 8, forcedContactLength);
    used = headerSize;
}

bool Writer::add(SolverStateView state, const ifDerivation &contact, const KeyFrameData &frame)
{
    if (!failure.empty())
        return false;
    if (state.valueCount != valueCount || state.flagCount != flagCount) {
        failure = "solver state " + std::to_string(records) + " differs in size from the first";
        return false;
    }
    if (used + recordSize > slice.size() && !writeSlice())
        return false;
    encodeRecord(state, contact, frame, slice.data() + used);
    used += recordSize;
    ++records;
    return true;
}

bool Writer::writeSlice()
{
    if (!file.write(slice.data(), used)) {
        failure = file.error();
        return false;
    }
    used = 0;
    return true;
}

bool Writer::commit(std::string &error)
{
    if (failure.empty() && writeSlice() && !file.commit())
        failure = file.error();
    error = failure;
    return failure.empty();
}

bool write(const std::string &path, const SolverStateList &states, const std::vector<ifDerivation> &contacts,
           const KeyFrameList &frames, std::string &error)
{
    const std::size_t count = frames.size();
    if (states.size() < count || contacts.size() < count) {
        error = "a cache record needs a solver state and a forced-contact record per frame";
        return false;
    }
    const SolverStateView first = states.empty() ? SolverStateView{} : states[0];
    Writer writer(path, first.valueCount, first.flagCount);
    for (std::size_t k = 0; k < count; ++k) {
        if (!writer.add(states[k], contacts[k], frames[k]))
            break;
    }
    return writer.commit(error);
}

bool read(std::FILE *file, Cache &cache, ReadError &error)
{
    std::uint8_t header[headerSize];
    if (!readExact(file, header, headerSize, "cache header", error))
        return false;
    const std::int32_t stateBytes = getI32(header);
    const std::int32_t flagCount = getI32(header + 4);
    const std::int32_t contactCount = getI32(header + 8);
    if (stateBytes < 0 || stateBytes % 4 != 0 || stateBytes > maxStateBytes || flagCount < 0 ||
        flagCount > maxStateBytes || contactCount < 0 || contactCount > maxContactBytes) {
        error = {"cache header: sizes " + std::to_string(stateBytes) + ", " + std::to_string(flagCount) + ", " +
                     std::to_string(contactCount) + " cannot describe a record",
                 0};
        return false;
    }
    cache.sizes = {stateBytes, flagCount, contactCount};
    const std::size_t recordSize = std::size_t(stateBytes) + std::size_t(flagCount) + std::size_t(contactCount) + frameSize;
    // Sized once, for the records the file can hold.
    const std::int64_t size = fileSize(file);
    const std::int64_t at = position(file);
    if (size > at) {
        const std::size_t records = std::size_t(size - at) / recordSize;
        cache.states.reset(records, std::size_t(stateBytes) / 4, std::size_t(flagCount));
        cache.contacts.reserve(records);
        cache.frames.reserve(records);
    }
    constexpr std::size_t recordsPerRead = 4;
    std::vector<std::uint8_t> block(recordsPerRead * recordSize);
    std::size_t total = 0;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file) / recordSize;
        for (std::size_t i = 0; i < got; ++i, ++total)
            decodeRecord(block.data() + i * recordSize, std::size_t(stateBytes) / 4, std::size_t(flagCount),
                         std::size_t(contactCount), total, cache);
        if (got < recordsPerRead) {
            cache.states.resize(total);
            cache.contacts.resize(total);
            cache.frames.resize(total);
            return true;
        }
    }
}

bool read(const std::string &path, Cache &cache, ReadError &error)
{
    const File file = openForReading(path);
    if (!file) {
        error = {"cannot open " + path, 0};
        return false;
    }
    return read(file.get(), cache, error);
}

} // namespace takecache
