#pragma once
// Small building blocks for synthesising the demo's sounds and music: noise from a seeded
// generator (the same numbers every run), oscillators with a running phase, envelopes and
// one-pole and two-pole filters. Samples are floats around 0 with peaks near 1.

#include "common/random.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace synth {

inline constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// White noise in -1 ... 1.
class Noise {
public:
    explicit Noise(uint32_t seed) : random_(seed) {}
    float Next() { return static_cast<float>(random_.Next()) / 16383.5f - 1.0f; }
    // A value in 0 ... 1.
    float Unit() { return static_cast<float>(random_.Next()) / 32767.0f; }

private:
    Random15 random_;
};

// An oscillator whose frequency may change every sample.
class Oscillator {
public:
    explicit Oscillator(float rate) : rate_(rate) {}
    float Sine(float hz) { return std::sin(kTwoPi * Advance(hz)); }
    float Saw(float hz) { return 2.0f * Advance(hz) - 1.0f; }
    float Square(float hz, float duty = 0.5f) { return Advance(hz) < duty ? 1.0f : -1.0f; }
    float Triangle(float hz)
    {
        const float p = Advance(hz);
        return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
    }

private:
    // Returns the phase (0 ... 1) before this sample's step.
    float Advance(float hz)
    {
        const float p = phase_;
        phase_ += hz / rate_;
        phase_ -= std::floor(phase_);
        return p;
    }
    float rate_;
    float phase_ = 0.0f;
};

// One-pole low-pass; High() gives the matching high-pass of the same input.
class OnePole {
public:
    float Low(float x, float cutoffHz, float rate)
    {
        const float a = 1.0f - std::exp(-kTwoPi * cutoffHz / rate);
        state_ += a * (x - state_);
        return state_;
    }
    float High(float x, float cutoffHz, float rate) { return x - Low(x, cutoffHz, rate); }

private:
    float state_ = 0.0f;
};

// State-variable filter (Chamberlin): low-pass, band-pass and high-pass of one input, with
// resonance from q (0.5 = gentle, 5 = ringing).
class StateVariable {
public:
    struct Out {
        float low, band, high;
    };
    Out Process(float x, float cutoffHz, float q, float rate)
    {
        const float f = 2.0f * std::sin(std::numbers::pi_v<float> * std::min(cutoffHz, rate / 6.0f) / rate);
        const float damping = 1.0f / q;
        low_ += f * band_;
        const float high = x - low_ - damping * band_;
        band_ += f * high;
        return {low_, band_, high};
    }

private:
    float low_ = 0.0f;
    float band_ = 0.0f;
};

// exp(-t / tau): a decay to 1/e after `tau` seconds.
inline float Decay(float t, float tau) { return std::exp(-t / tau); }

// Rises linearly over `attack` seconds, holds, falls linearly over the last `release` seconds of
// `length`.
inline float AttackRelease(float t, float attack, float release, float length)
{
    if (t < 0.0f || t > length)
        return 0.0f;
    float g = 1.0f;
    if (attack > 0.0f && t < attack)
        g = t / attack;
    if (release > 0.0f && t > length - release)
        g = std::min(g, (length - t) / release);
    return g;
}

// Frequency of a MIDI note number (69 = A 440 Hz).
inline float NoteHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// Scales the samples so that the largest magnitude is `peak`.
void Normalize(std::vector<float>& samples, float peak);
// Makes the last `fade` samples flow into the first ones, so that the sound loops without a click:
// `samples` must hold the loop length plus `fade` samples per channel; it is cut to the loop.
void CloseLoop(std::vector<float>& interleaved, int channels, std::size_t fadeFrames);
// Interleaves two channels.
std::vector<float> Interleave(const std::vector<float>& left, const std::vector<float>& right);

} // namespace synth
