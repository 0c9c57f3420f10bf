#pragma once

#include "actor/FootSample.h"

#include <array>
#include <cstddef>
#include <vector>

// The samples of one foot in arrival (= time) order, read back interpolated at a clock time.
// Not locked itself: FootTrackBuffer serialises every access.
class FootTrack
{
public:
    // Keeps the track below 9000 samples: at 8999 the middle is dropped, the two oldest and
    // the 2999 newest samples stay.
    void append(const FootSample &sample);
    // Position and flag at time t, between the pair of samples around it; without such a pair
    // the last interpolated position with flag 0.
    FootSample sampleAt(double t);

    size_t size() const { return m_samples.size(); }
    const FootSample &at(size_t i) const { return m_samples[i]; }

    static constexpr size_t trimAt = 8999;

private:
    std::vector<FootSample> m_samples;
    std::array<float, 3> m_lastPosition{};
    // Where the next search starts; the update's time only grows, so this stays near the pair.
    size_t m_cursor = 1;
};
