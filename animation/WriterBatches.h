#pragma once

#include "animation/WriterThread.h"

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// A file writer's frames, gathered into batches that a WriterThread writes while the writer's
// own thread goes on; a few batches wait at most. Destroying it writes every batch handed over
// and drops the frames not yet handed over.
template <typename Frame>
class WriterBatches
{
public:
    // On the writer thread, one batch after another in the order added.
    using Write = std::function<void(const std::vector<Frame> &)>;

    explicit WriterBatches(Write write) : m_write(std::move(write)), m_thread(batchesWaiting)
    {
        m_batch.reserve(framesPerBatch);
    }

    void add(const Frame &frame)
    {
        m_batch.push_back(frame);
        if (m_batch.size() >= framesPerBatch)
            handOver();
    }
    // Hands over the frames of a batch not yet full, the last ones of a file.
    void flush()
    {
        if (!m_batch.empty())
            handOver();
    }

private:
    static constexpr std::size_t framesPerBatch = 256;
    static constexpr std::size_t batchesWaiting = 4;

    void handOver()
    {
        m_thread.post([this, frames = std::move(m_batch)] { m_write(frames); });
        m_batch.clear();
        m_batch.reserve(framesPerBatch);
    }

    const Write m_write;
    std::vector<Frame> m_batch; // frames not yet handed over
    WriterThread m_thread;      // ends first, writing what was handed over
};
