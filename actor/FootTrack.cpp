/*
 * Holds one foot's timed samples and interpolates linearly between the two around a requested
 * time. The search runs forward from a cursor, which append resets when it drops samples because
 * the indices behind it shift.
 */
#include "actor/FootTrack.h"

#include <cmath>

void FootTrack::append(const FootSample &sample)
{
    if (m_samples.size() >= trimAt) {
        m_samples.erase(m_samples.begin() + 2, m_samples.begin() + 6000);
        m_cursor = 1;
    }
    m_samples.push_back(sample);
}

FootSample FootTrack::sampleAt(double t)
{
    size_t i = m_cursor;
    bool found = false;
    for (; i < m_samples.size(); ++i) {
        // The pair is half open, so b.time is above a.time and the division below cannot be by
        // zero. With samples at 1.00 and 1.02, t = 1.005 gives m = 0.25.
        if (m_samples[i].time > t && t >= m_samples[i - 1].time) {
            found = true;
            break;
        }
    }
    FootSample out;
    out.time = t;
    if (!found) {
        // A time before the cursor's pair: the next search starts from the beginning.
        m_cursor = 1;
        out.position = m_lastPosition;
        return out;
    }
    m_cursor = i;
    const FootSample &a = m_samples[i - 1];
    const FootSample &b = m_samples[i];
    const double d = t - a.time;
    out.position = a.position;
    if (d > 1e-5) {
        const float m = static_cast<float>(d / (b.time - a.time));
        for (int k = 0; k < 3; ++k)
            out.position[k] = a.position[k] + (b.position[k] - a.position[k]) * m;
    }
    out.flag = (a.flag != 0 || b.flag != 0) ? 1 : 0;
    const float length = std::sqrt(out.position[0] * out.position[0] + out.position[1] * out.position[1]
                                   + out.position[2] * out.position[2]);
    // One NaN coordinate makes the length NaN; the last good position then stands in, with the
    // flag kept.
    if (std::isnan(length))
        out.position = m_lastPosition;
    else
        m_lastPosition = out.position;
    return out;
}
