#include "actor/FootTrack.h"

#include <cmath>

void FootTrack::append(const FootSample &sample)
{
    if (samples.size() >= trimAt) {
        samples.erase(samples.begin() + 2, samples.begin() + 6000);
        cursor = 1;
    }
    samples.push_back(sample);
}

FootSample FootTrack::sampleAt(double t)
{
    size_t i = cursor;
    bool found = false;
    for (; i < samples.size(); ++i) {
        if (samples[i].time > t && t >= samples[i - 1].time) {
            found = true;
            break;
        }
    }
    FootSample out;
    out.time = t;
    if (!found) {
        // A time before the cursor's pair: the next search starts from the beginning.
        cursor = 1;
        out.position = lastPosition;
        return out;
    }
    cursor = i;
    const FootSample &a = samples[i - 1];
    const FootSample &b = samples[i];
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
    if (std::isnan(length))
        out.position = lastPosition;
    else
        lastPosition = out.position;
    return out;
}
