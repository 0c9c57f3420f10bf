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
    out = putF32s(out, state.values, state.valueCount);
    for (std::size_t i = 0; i < state.flagCount; ++i)
        *out++ = state.flags[i] != 0 ? 1 : 0;
    for (std::uint8_t byte : contact)
        *out++ = byte;
    putF64(out, frame.time);
    out += 8;
    out = putF32s(out, frame.rotations.data(), frame.rotations.size());
    out = putF32s(out, frame.footVectors.data(), rootFloats);
    out = putF32s(out, frame.toePoints.data(), frame.toePoints.size());
    for (bool contact : frame.contactFlags)
        *out++ = contact ? 1 : 0;
}

// Decodes record k into element k of the lists, reusing an element that is already there.
void decodeRecord(const std::uint8_t *in, std::size_t valueCount, std::size_t flagCount, std::size_t contactCount,
                  std::size_t k, SolverStateList &states, std::vector<ifDerivation> &contacts, KeyFrameList &frames)
{
    // The lists kept from earlier reads need not be of one length.
    if (k >= states.size())
        states.resize(k + 1);
    if (k >= contacts.size())
        contacts.resize(k + 1);
    if (k >= frames.size())
        frames.resize(k + 1);
    const SolverStateList::Slot state = states.write(k, valueCount, flagCount);
    in = getF32s(in, state.values, valueCount);
    for (std::size_t i = 0; i < flagCount; ++i)
        state.flags[i] = in[i] != 0;
    in += flagCount;
    ifDerivation &contact = contacts[k];
    contact = {};
    for (std::size_t i = 0; i < contact.size() && i < contactCount; ++i)
        contact[i] = in[i];
    in += contactCount;
    KeyFrameData &frame = frames[k];
    frame.time = getF64(in);
    in += 8;
    in = getF32s(in, frame.rotations.data(), frame.rotations.size());
    // The rest of the foot vectors stays zero, as in a converted frame.
    frame.footVectors = {};
    in = getF32s(in, frame.footVectors.data(), rootFloats);
    in = getF32s(in, frame.toePoints.data(), frame.toePoints.size());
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

// Records are encoded into a slice of this many and written a slice at a time.
constexpr std::size_t recordsPerWrite = 256;
// Slices waiting for the writing thread; the caller fills one more, and the thread writes one.
constexpr std::size_t slicesWaiting = 2;
// Bytes the writing thread gives the disk to flush at a time, on the flushing thread.
constexpr long long flushRun = 16LL << 20;

Writer::Writer(const std::string &path, std::size_t valueCount, std::size_t flagCount)
    : m_file(path),
      m_valueCount(valueCount),
      m_flagCount(flagCount),
      m_recordSize(recordSize(valueCount, flagCount)),
      m_slices(slicesWaiting + 2, std::vector<std::uint8_t>(std::max(headerSize, recordsPerWrite * m_recordSize)))
{
    m_failure = m_file.error();
    putI32(m_slices[0].data(), std::int32_t(4 * valueCount));
    putI32(m_slices[0].data() + 4, std::int32_t(flagCount));
    putI32(m_slices[0].data() + 8, forcedContactLength);
    m_used = headerSize;
    if (m_failure.empty()) {
        m_flusher = std::make_unique<WriterThread>(1);
        m_writer = std::make_unique<WriterThread>(slicesWaiting);
    }
}

Writer::~Writer()
{
    // What was handed over is written before the file is given up.
    m_writer.reset();
    m_flusher.reset();
}

bool Writer::add(SolverStateView state, const ifDerivation &contact, const KeyFrameData &frame)
{
    if (failed())
        return false;
    if (state.valueCount != m_valueCount || state.flagCount != m_flagCount) {
        m_failure = "solver state " + std::to_string(m_records) + " differs in size from the first";
        return false;
    }
    if (m_used + m_recordSize > m_slices[m_current].size())
        handOver();
    encodeRecord(state, contact, frame, m_slices[m_current].data() + m_used);
    m_used += m_recordSize;
    ++m_records;
    return true;
}

void Writer::handOver()
{
    // The writing thread holds at most slicesWaiting + 1 slices, the last ones handed over, so
    // the slice after this one is free to fill.
    const std::vector<std::uint8_t> &slice = m_slices[m_current];
    const std::size_t bytes = m_used;
    m_writer->post([this, &slice, bytes] { writeSlice(slice, bytes); });
    m_current = (m_current + 1) % m_slices.size();
    m_used = 0;
}

void Writer::writeSlice(const std::vector<std::uint8_t> &slice, std::size_t bytes)
{
    if (m_writeFailed.load())
        return;
    if (!m_file.write(slice.data(), bytes)) {
        m_writeFailed = true;
        return;
    }
    // The disk flushes on a thread of its own, so that writing never waits for it; a flush still
    // running when the next run is written is not doubled.
    m_unflushed += static_cast<long long>(bytes);
    if (m_unflushed >= flushRun && !m_flushing.exchange(true)) {
        m_unflushed = 0;
        m_flusher->post([this] {
            // A failed flush makes the commit fail; writing on until then costs nothing.
            m_file.flushWritten();
            m_flushing = false;
        });
    }
}

bool Writer::commit(std::string &error)
{
    return finish(error, nullptr);
}

bool Writer::commit(std::string &error, std::shared_ptr<const CachedStates> &kept)
{
    int fd = -1;
    if (!finish(error, &fd))
        return false;
    kept = std::make_shared<const CachedStates>(fd, m_valueCount, m_flagCount, m_records);
    return true;
}

bool Writer::finish(std::string &error, int *kept)
{
    if (m_failure.empty() && m_used > 0)
        handOver();
    // Every slice written and every flush done; the threads' failures can be read now.
    m_writer.reset();
    m_flusher.reset();
    if (m_failure.empty() && m_writeFailed.load())
        m_failure = m_file.error();
    if (m_failure.empty() && !(kept ? m_file.commitKeepingOpen(*kept) : m_file.commit()))
        m_failure = m_file.error();
    error = m_failure;
    return m_failure.empty();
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

bool read(std::FILE *file, Sizes &sizes, SolverStateList &states, std::vector<ifDerivation> &contacts,
          KeyFrameList &frames, ReadError &error)
{
    std::uint8_t header[headerSize];
    if (!readExact(file, header, headerSize, "cache header", error))
        return false;
    const std::int32_t stateBytes = getI32(header);
    const std::int32_t flagCount = getI32(header + 4);
    const std::int32_t contactCount = getI32(header + 8);
    if (stateBytes < 0 || stateBytes % 4 != 0 || stateBytes > maxStateBytes || flagCount < 0
        || flagCount > maxStateBytes || contactCount < 0 || contactCount > maxContactBytes) {
        error = {"cache header: sizes " + std::to_string(stateBytes) + ", " + std::to_string(flagCount) + ", "
                     + std::to_string(contactCount) + " cannot describe a record",
                 0};
        return false;
    }
    sizes = {stateBytes, flagCount, contactCount};
    const std::size_t recordSize =
        std::size_t(stateBytes) + std::size_t(flagCount) + std::size_t(contactCount) + frameSize;
    // Sized once, for the records the file can hold.
    const std::int64_t size = fileSize(file);
    const std::int64_t at = position(file);
    if (size > at) {
        const std::size_t records = std::size_t(size - at) / recordSize;
        states.reset(records, std::size_t(stateBytes) / 4, std::size_t(flagCount));
        contacts.reserve(records);
        frames.reserve(records);
    }
    constexpr std::size_t recordsPerRead = 4;
    std::vector<std::uint8_t> block(recordsPerRead * recordSize);
    std::size_t total = 0;
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file) / recordSize;
        for (std::size_t i = 0; i < got; ++i, ++total)
            decodeRecord(block.data() + i * recordSize, std::size_t(stateBytes) / 4, std::size_t(flagCount),
                         std::size_t(contactCount), total, states, contacts, frames);
        if (got < recordsPerRead) {
            states.resize(total);
            contacts.resize(total);
            frames.resize(total);
            return true;
        }
    }
}

} // namespace takecache
