#pragma once
// The humanoid bone map of an imported skeleton, found from its bone names.
//
// - Names are split into words (separators, camel case, digits), a namespace before the last ':' or
//   '|' is dropped, and the side comes from "Left"/"Right", "L"/"R" or "_l"/"_r" in any position.
// - Spine bones are ordered from the hips up: the first is Spine, the second Chest, the last of three
//   or more UpperChest, unless bones named chest or upper chest exist.
// - End bones ("HeadTop_End", "toe_nub") and fingers are never mapped.
// - An override table (humanoid name -> bone name) wins over the names; it is read from a small JSON
//   file beside the model: { "bones": { "LeftUpperArm": "arm_upper.L" } }.
// - A missing required bone is one error naming it.

#include <array>
#include <map>
#include <string>

#include "engine/animation/Skeleton.h"

namespace vorn {

/// Humanoid name -> bone name, as read from an override file.
using HumanoidOverrides = std::map<std::string, std::string>;

struct HumanoidMapResult {
    std::array<int, kHumanBodyBoneCount> bones; ///< bone index per HumanBodyBones, -1 = absent
    std::string error;                          ///< empty on success; otherwise one sentence
    HumanoidMapResult() { bones.fill(-1); }
};

/// True for the bones every humanoid must have (hips, spine, head, arms, hands, legs, feet).
bool IsRequiredHumanBone(HumanBodyBones bone);

/// The humanoid bone a single bone name stands for, ignoring the spine order (every spine-like name
/// answers Spine); nullopt for names that are no humanoid bone.
std::optional<HumanBodyBones> HumanBoneFromBoneName(std::string_view boneName);

/// Maps the skeleton's bones. `source` names the model in the error ("content/models/Hero.glb").
HumanoidMapResult MapHumanoidByNames(const Skeleton& skeleton, const HumanoidOverrides& overrides = {},
                                     std::string_view source = "skeleton");

/// Parses an override file's text; false with one error naming `source` and the key on a bad file.
bool ParseHumanoidOverrides(std::string_view text, std::string_view source, HumanoidOverrides& out,
                            std::string& error);

} // namespace vorn
