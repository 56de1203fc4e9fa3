#pragma once
// Building blocks of the sound synthesiser: a seeded generator, filters and envelope helpers,
// all working on one float buffer at SoundSynth::kSampleRate. Internal to engine/audio.

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vorn::synth {

constexpr float kRate = 44100.0f;
constexpr float kPi = 3.14159265358979f;

/// splitmix64: small, fast and fully specified, so clips are identical on every platform's
/// standard library (std:: distributions are not).
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    /// Uniform in [0, 1).
    float Uniform() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }
    /// Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    /// Uniform in [-1, 1).
    float Noise() { return 2.0f * Uniform() - 1.0f; }

private:
    uint64_t state_;
};

/// RBJ biquad; one instance filters one stream sample by sample.
class Biquad {
public:
    static Biquad LowPass(float hz, float q = 0.707f) { return Make(0, hz, q); }
    static Biquad HighPass(float hz, float q = 0.707f) { return Make(1, hz, q); }
    static Biquad BandPass(float hz, float q) { return Make(2, hz, q); }

    float operator()(float x) {
        const float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    static Biquad Make(int kind, float hz, float q) {
        const float w = 2.0f * kPi * hz / kRate;
        const float c = std::cos(w), alpha = std::sin(w) / (2.0f * q);
        Biquad f;
        float b0 = 0, b1 = 0, b2 = 0;
        if (kind == 0) {
            b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        } else if (kind == 1) {
            b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        } else {
            b0 = alpha, b1 = 0, b2 = -alpha;
        }
        const float a0 = 1 + alpha;
        f.b0_ = b0 / a0, f.b1_ = b1 / a0, f.b2_ = b2 / a0;
        f.a1_ = -2 * c / a0, f.a2_ = (1 - alpha) / a0;
        return f;
    }
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

/// A mono float signal being composed.
struct Signal {
    std::vector<float> s;
    explicit Signal(float seconds) : s(static_cast<size_t>(seconds * kRate), 0.0f) {}
    size_t Size() const { return s.size(); }
    static float Time(size_t i) { return static_cast<float>(i) / kRate; }
    static size_t Index(float seconds) { return seconds <= 0 ? 0 : static_cast<size_t>(seconds * kRate); }
};

/// Exponential decay with time constant tau (s), starting at `at` (s); 0 before.
inline float Decay(float t, float at, float tau) {
    return t < at ? 0.0f : std::exp(-(t - at) / tau);
}

/// Adds filtered noise with an exponential envelope: a burst starting at `at`.
template <class Filter>
void AddNoiseBurst(Signal& out, Rng& rng, Filter filter, float at, float tau, float gain) {
    const size_t begin = Signal::Index(at);
    const size_t end = std::min(out.Size(), begin + Signal::Index(tau * 9.0f) + 1);
    for (size_t i = begin; i < end; ++i) {
        const float t = Signal::Time(i);
        out.s[i] += gain * Decay(t, at, tau) * filter(rng.Noise());
    }
}

/// Adds a decaying sine ("mode" of a struck object) starting at `at`.
inline void AddMode(Signal& out, float hz, float at, float tau, float gain, float phase = 0.0f) {
    const size_t begin = Signal::Index(at);
    const size_t end = std::min(out.Size(), begin + Signal::Index(tau * 9.0f) + 1);
    for (size_t i = begin; i < end; ++i) {
        const float local = Signal::Time(i - begin);
        out.s[i] += gain * std::exp(-local / tau) * std::sin(2.0f * kPi * hz * local + phase);
    }
}

/// Adds a decaying sine whose frequency glides exponentially from `fromHz` to `toHz` over `glide` s.
inline void AddThump(Signal& out, float fromHz, float toHz, float glide, float at, float tau, float gain) {
    const size_t begin = Signal::Index(at);
    const size_t end = std::min(out.Size(), begin + Signal::Index(tau * 9.0f) + 1);
    float phase = 0.0f;
    for (size_t i = begin; i < end; ++i) {
        const float local = Signal::Time(i - begin);
        const float k = std::min(local / glide, 1.0f);
        const float hz = fromHz * std::pow(toHz / fromHz, k);
        phase += 2.0f * kPi * hz / kRate;
        out.s[i] += gain * std::exp(-local / tau) * std::sin(phase);
    }
}

/// Short fade-in and fade-out (s) so clips start and end without a click.
inline void FadeEdges(Signal& out, float fadeIn, float fadeOut) {
    const size_t n = out.Size();
    const size_t in = std::min(n, Signal::Index(fadeIn));
    const size_t outLen = std::min(n, Signal::Index(fadeOut));
    for (size_t i = 0; i < in; ++i)
        out.s[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (size_t i = 0; i < outLen; ++i)
        out.s[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(outLen);
}

/// Scales to the given peak (fraction of full scale) and converts to a 16-bit mono clip.
inline std::shared_ptr<AudioClip> ToClip(const Signal& in, std::string_view name, float peak) {
    float maxAbs = 0.0f;
    for (float v : in.s)
        maxAbs = std::max(maxAbs, std::fabs(v));
    const float scale = maxAbs > 0.0f ? peak * 32767.0f / maxAbs : 0.0f;
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::string(name);
    clip->sampleRate = static_cast<int>(kRate);
    clip->channels = 1;
    clip->samples.resize(in.Size());
    for (size_t i = 0; i < in.Size(); ++i)
        clip->samples[i] = static_cast<int16_t>(std::lrint(in.s[i] * scale));
    return clip;
}

// Recipes, grouped by where they are heard; each fills one clip from its own generator.
std::shared_ptr<AudioClip> MakeWeaponSound(std::string_view name, Rng& rng);
std::shared_ptr<AudioClip> MakeWorldSound(std::string_view name, Rng& rng);

} // namespace vorn::synth
