#pragma once
// Procedural sound effects, so the demo ships no binary audio.
//
// - Every clip is mono, 16-bit, SoundSynth::kSampleRate, peak-normalised below full scale.
// - The output depends only on the seed and the name: the same seed gives the same samples, on
//   every run and in any order of requests (each clip draws from its own stream of the seed).
// - "engine_hum" loops seamlessly: all its partials repeat a whole number of times per clip.

#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace vorn {

class SoundSynth {
public:
    static constexpr uint64_t kDefaultSeed = 0x766f726e61756469ull; ///< what AudioClips uses
    static constexpr int kSampleRate = 44100;                       ///< frames per second of every clip

    explicit SoundSynth(uint64_t seed = kDefaultSeed) : seed_(seed) {}

    /// Every clip name the synthesiser knows, in a fixed order.
    static std::span<const std::string_view> Names();
    /// True when `name` is one of Names().
    static bool Knows(std::string_view name);

    /// Makes the named clip (fresh samples each call); null for an unknown name.
    std::shared_ptr<AudioClip> Make(std::string_view name) const;

    uint64_t Seed() const { return seed_; }

private:
    uint64_t seed_ = kDefaultSeed;
};

} // namespace vorn
