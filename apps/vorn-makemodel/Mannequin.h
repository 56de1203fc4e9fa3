#pragma once
// The demo's own rigged model: a smooth mannequin on a skeleton laid out like the character's, arms in
// a T, bones named as exporters commonly name them (pelvis, spine_01, upperarm_l, ...) with finger
// chains, skinned by distance to the bones and carrying the character's clips as animations. Written
// as binary glTF through the importer library's exporter, so the repo's model goes through the same
// import path as a user's.

#include <filesystem>
#include <string>
#include <vector>

namespace vorn {

struct MannequinOptions {
    int ringsPerSegment = 16; ///< rings along each limb tube
    int sides = 24;           ///< vertices around each ring
    /// Clip files (content/anim/clips/NAME.json) to carry as animations, by name.
    std::vector<std::string> clips = {"idle", "walk", "run", "armed_idle"};
    float sampleRate = 30.0f; ///< animation keys per second
};

struct MannequinSummary {
    int bones = 0;
    int vertices = 0;
    int triangles = 0;
    int animations = 0;
};

/// Writes the mannequin to `path` (temporary name, renamed at the end). False with `error` set.
bool WriteMannequin(const std::filesystem::path& path, const MannequinOptions& options,
                    MannequinSummary& summary, std::string& error);

} // namespace vorn
