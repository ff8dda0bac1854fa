/*
 * Finishes rendered buffers by scaling peaks in place, crossfading a loop's surplus end into its
 * start and interleaving two channels.
 */
#include "tools/audio/synth.h"

#include <algorithm>

namespace synth {

void Normalize(std::vector<float>& samples, float peak)
{
    float largest = 0.0f;
    for (float s : samples)
        largest = std::max(largest, std::fabs(s));
    // Silence or an empty buffer has no peak, and the division below would be by zero.
    if (largest <= 0.0f)
        return;
    const float scale = peak / largest;
    for (float& s : samples)
        s *= scale;
}

void CloseLoop(std::vector<float>& interleaved, int channels, std::size_t fadeFrames)
{
    const std::size_t frames = interleaved.size() / channels;
    if (fadeFrames == 0 || fadeFrames >= frames)
        return;
    const std::size_t loopFrames = frames - fadeFrames;
    for (std::size_t i = 0; i < fadeFrames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(fadeFrames);
        for (int c = 0; c < channels; ++c) {
            float& head = interleaved[i * channels + c];
            const float tail = interleaved[(loopFrames + i) * channels + c];
            // At i = 0 this is wholly the tail sample that followed the last kept frame, so the
            // wrap continues the sound; the head's own signal then takes over.
            head = head * t + tail * (1.0f - t);
        }
    }
    interleaved.resize(loopFrames * channels);
}

std::vector<float> Interleave(const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<float> out(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = i < right.size() ? right[i] : 0.0f;
    }
    return out;
}

} // namespace synth
