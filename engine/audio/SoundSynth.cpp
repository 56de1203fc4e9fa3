/*
 * Turns a sound name into a newly built clip. Make rejects names outside the fixed table, seeds a
 * generator from the seed and the name's hash, and hands it to the weapon or the world recipes.
 */
#include "engine/audio/SoundSynth.h"
#include "engine/audio/detail/SynthDsp.h"

#include <algorithm>
#include <array>

namespace vorn {
namespace {

constexpr std::array<std::string_view, 16> kNames = {
    "gunshot",    "rifle_shot",        "shotgun_shot",   "sniper_shot",   "reload_click", "bolt_pull",
    "casing",     "footstep_concrete", "footstep_grass", "footstep_wood", "punch",        "punch_hit",
    "engine_hum", "glass_break",       "crate_break",    "ui_click",
};

// A weapon name missing here would be sent to MakeWorldSound instead, so keep this in step with
// kNames and MakeWeaponSound.
constexpr bool IsWeaponSound(std::string_view name) {
    return name == "gunshot" || name == "rifle_shot" || name == "shotgun_shot" || name == "sniper_shot" ||
           name == "reload_click" || name == "bolt_pull" || name == "casing";
}

// FNV-1a: gives each clip its own stream of the seed, so clips do not depend on request order.
uint64_t HashName(std::string_view name) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : name) {
        // The cast gives the same hash whether char is signed or not.
        h ^= static_cast<uint8_t>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

} // namespace

std::span<const std::string_view> SoundSynth::Names() {
    return kNames;
}

bool SoundSynth::Knows(std::string_view name) {
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

std::shared_ptr<AudioClip> SoundSynth::Make(std::string_view name) const {
    if (!Knows(name)) return nullptr;
    synth::Rng rng(seed_ ^ HashName(name));
    return IsWeaponSound(name) ? synth::MakeWeaponSound(name, rng) : synth::MakeWorldSound(name, rng);
}

} // namespace vorn
