/*
 * Guesses which bone of a skeleton plays which humanoid role from its name, then lets an override
 * table correct the guess and checks the outcome. Each name is cut into lower-case words, reduced
 * to a side and a joined key, and looked up in a table. The mapping runs in a fixed order: names,
 * spine chain, overrides, required bones, hierarchy; each later step relies on the earlier ones.
 * Failures are reported as one sentence of text, and the first one ends the work.
 */
#include "engine/animation/HumanoidNames.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vorn {

namespace {

enum class Side { None, Left, Right };

// What a bone name says once its side and noise words are gone.
enum class Part {
    None,
    Hips,
    Spine,
    Chest,
    UpperChest,
    Neck,
    Head,
    // From here on every part exists on the left and on the right. ParseBoneName tests for that
    // with >= Shoulder, so unsided parts must stay above this entry and sided ones below.
    Shoulder,
    UpperArm,
    LowerArm,
    Hand,
    UpperLeg,
    LowerLeg,
    Foot,
    Toes
};

// The default value means "no humanoid bone", which is why the parser can reject a name with
// return {}.
struct NameParse {
    Part part = Part::None;
    Side side = Side::None;
};

// Breaks at separators, at case changes and between letters and digits: "LeftUpLeg" gives left,
// up, leg and "Spine01" gives spine, 01. No word is ever empty, so callers may read its first
// character.
std::vector<std::string> SplitWords(std::string_view name) {
    std::vector<std::string> words;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) words.push_back(current);
        current.clear();
    };
    for (size_t i = 0; i < name.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char can have
        // in non-ASCII names.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c)) {
            flush();
            continue;
        }
        if (!current.empty()) {
            // A word in progress means the previous character exists and was a letter or digit.
            const unsigned char prev = static_cast<unsigned char>(name[i - 1]);
            const bool next_lower =
                i + 1 < name.size() && std::islower(static_cast<unsigned char>(name[i + 1]));
            // The second case ends a run of capitals before the last one when a lower-case letter
            // follows: "IKTarget" gives ik, target.
            const bool case_break =
                std::isupper(c) && (std::islower(prev) || (std::isupper(prev) && next_lower));
            const bool digit_break = (std::isdigit(c) != 0) != (std::isdigit(prev) != 0);
            if (case_break || digit_break) flush();
        }
        current.push_back(static_cast<char>(std::tolower(c)));
    }
    flush();
    return words;
}

// Compares whole words, and the words arrive in lower case, so list entries must be lower case
// too.
bool IsOneOf(const std::string& w, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

// "rig:Bone01_L_Thigh" loses "rig:", skips bone and 01, takes the side from l and keeps the key
// "thigh", which makes it the left upper leg.
NameParse ParseBoneName(std::string_view full) {
    const size_t ns = full.find_last_of(":|");
    // Without a namespace the whole name is used. A name that ends in the separator leaves no
    // words and so no part.
    const std::string_view name = ns == std::string_view::npos ? full : full.substr(ns + 1);
    NameParse out;
    std::string key;
    for (const std::string& w : SplitWords(name)) {
        if (IsOneOf(w, {"left", "l", "lft", "lf"})) {
            out.side = Side::Left;
        } else if (IsOneOf(w, {"right", "r", "rt", "rgt"})) {
            out.side = Side::Right;
        } else if (IsOneOf(w,
                           {"end", "nub", "tip", "top", "twist", "roll", "ik", "pole", "target", "ctrl"})) {
            return {}; // helper and end bones carry no humanoid part
        } else if (IsOneOf(w, {"thumb", "index", "middle", "ring", "pinky", "little", "finger", "fingers"})) {
            return {};
        } else if (IsOneOf(w, {"def", "org", "mch", "jnt", "joint", "bone", "bip", "b", "c", "cc", "base"}) &&
                   !key.empty()) {
            // noise after the part ("toe base" stays "toe")
        } else if (IsOneOf(w, {"def", "org", "mch", "jnt", "joint", "bone", "bip", "b", "c", "cc"})) {
            // noise before the part
        } else if (!std::isdigit(static_cast<unsigned char>(w[0]))) {
            // Words are joined in the order they appear, so "UpperArm" becomes "upperarm" and
            // "arm_upper" becomes "armupper"; the table needs a row for each order. Numbers are
            // dropped, so "Spine1" and "Spine2" both read "spine".
            key += w;
        }
    }
    // The whole key must match, so an unknown extra word makes a name no humanoid bone. A bare
    // "arm" means the upper arm but a bare "leg" the lower leg. "hip" is left out because its
    // meaning depends on the side.
    static const std::pair<std::string_view, Part> kParts[] = {
        {"hips", Part::Hips},
        {"pelvis", Part::Hips},
        {"spine", Part::Spine},
        {"torso", Part::Spine},
        {"abdomen", Part::Spine},
        {"chest", Part::Chest},
        {"upperchest", Part::UpperChest},
        {"neck", Part::Neck},
        {"head", Part::Head},
        {"shoulder", Part::Shoulder},
        {"clavicle", Part::Shoulder},
        {"collar", Part::Shoulder},
        {"collarbone", Part::Shoulder},
        {"upperarm", Part::UpperArm},
        {"arm", Part::UpperArm},
        {"uparm", Part::UpperArm},
        {"armupper", Part::UpperArm},
        {"lowerarm", Part::LowerArm},
        {"forearm", Part::LowerArm},
        {"elbow", Part::LowerArm},
        {"armlower", Part::LowerArm},
        {"loarm", Part::LowerArm},
        {"hand", Part::Hand},
        {"wrist", Part::Hand},
        {"upperleg", Part::UpperLeg},
        {"upleg", Part::UpperLeg},
        {"thigh", Part::UpperLeg},
        {"legupper", Part::UpperLeg},
        {"lowerleg", Part::LowerLeg},
        {"leg", Part::LowerLeg},
        {"calf", Part::LowerLeg},
        {"shin", Part::LowerLeg},
        {"knee", Part::LowerLeg},
        {"leglower", Part::LowerLeg},
        {"loleg", Part::LowerLeg},
        {"foot", Part::Foot},
        {"ankle", Part::Foot},
        {"toe", Part::Toes},
        {"toes", Part::Toes},
        {"ball", Part::Toes},
    };
    for (const auto& [k, part] : kParts)
        if (key == k) out.part = part;
    // A sided hip is the thigh in rigs that name the leg roots "hip".
    if (key == "hip") out.part = out.side == Side::None ? Part::Hips : Part::UpperLeg;
    const bool sided = out.part >= Part::Shoulder;
    // A limb without a side and a torso or head bone with one are both rejected: "Arm" and
    // "LeftSpine" map to nothing.
    if (sided != (out.side != Side::None)) return {};
    return out;
}

std::optional<HumanBodyBones> ToHuman(const NameParse& p) {
    using H = HumanBodyBones;
    // Anything but Left counts as right below. That holds because ParseBoneName does not return a
    // limb without a side.
    const bool left = p.side == Side::Left;
    switch (p.part) {
    case Part::None:
        return std::nullopt;
    case Part::Hips:
        return H::Hips;
    case Part::Spine:
        return H::Spine;
    case Part::Chest:
        return H::Chest;
    case Part::UpperChest:
        return H::UpperChest;
    case Part::Neck:
        return H::Neck;
    case Part::Head:
        return H::Head;
    case Part::Shoulder:
        return left ? H::LeftShoulder : H::RightShoulder;
    case Part::UpperArm:
        return left ? H::LeftUpperArm : H::RightUpperArm;
    case Part::LowerArm:
        return left ? H::LeftLowerArm : H::RightLowerArm;
    case Part::Hand:
        return left ? H::LeftHand : H::RightHand;
    case Part::UpperLeg:
        return left ? H::LeftUpperLeg : H::RightUpperLeg;
    case Part::LowerLeg:
        return left ? H::LeftLowerLeg : H::RightLowerLeg;
    case Part::Foot:
        return left ? H::LeftFoot : H::RightFoot;
    case Part::Toes:
        return left ? H::LeftToes : H::RightToes;
    }
    return std::nullopt;
}

// Number of steps up to the root, which has depth 0. The bone must be a valid index, since its
// parent is read at once.
int Depth(const Skeleton& s, int bone) {
    int d = 0;
    for (int p = s.parents[bone]; p >= 0; p = s.parents[p])
        ++d;
    return d;
}

// A bone is not its own ancestor, so one bone given for both ends of a chain link fails the
// hierarchy check.
bool IsAncestor(const Skeleton& s, int ancestor, int bone) {
    for (int p = s.parents[bone]; p >= 0; p = s.parents[p])
        if (p == ancestor) return true;
    return false;
}

// Chains that must hang below one another, child first.
struct ChainLink {
    HumanBodyBones child, parent;
};
// Links join required bones only and skip the optional ones: Head is tested against Spine, not
// Neck. Any number of bones may lie between the two. An optional bone added here could be absent
// and would be used as index -1.
constexpr ChainLink kChain[] = {
    {HumanBodyBones::Spine, HumanBodyBones::Hips},
    {HumanBodyBones::Head, HumanBodyBones::Spine},
    {HumanBodyBones::LeftUpperArm, HumanBodyBones::Spine},
    {HumanBodyBones::RightUpperArm, HumanBodyBones::Spine},
    {HumanBodyBones::LeftLowerArm, HumanBodyBones::LeftUpperArm},
    {HumanBodyBones::RightLowerArm, HumanBodyBones::RightUpperArm},
    {HumanBodyBones::LeftHand, HumanBodyBones::LeftLowerArm},
    {HumanBodyBones::RightHand, HumanBodyBones::RightLowerArm},
    {HumanBodyBones::LeftUpperLeg, HumanBodyBones::Hips},
    {HumanBodyBones::RightUpperLeg, HumanBodyBones::Hips},
    {HumanBodyBones::LeftLowerLeg, HumanBodyBones::LeftUpperLeg},
    {HumanBodyBones::RightLowerLeg, HumanBodyBones::RightUpperLeg},
    {HumanBodyBones::LeftFoot, HumanBodyBones::LeftLowerLeg},
    {HumanBodyBones::RightFoot, HumanBodyBones::RightLowerLeg},
};

} // namespace

// Lists the optional bones, so a new enum entry counts as required unless it is added here.
bool IsRequiredHumanBone(HumanBodyBones bone) {
    switch (bone) {
    case HumanBodyBones::Chest:
    case HumanBodyBones::UpperChest:
    case HumanBodyBones::Neck:
    case HumanBodyBones::LeftShoulder:
    case HumanBodyBones::RightShoulder:
    case HumanBodyBones::LeftToes:
    case HumanBodyBones::RightToes:
        return false;
    default:
        return true;
    }
}

std::optional<HumanBodyBones> HumanBoneFromBoneName(std::string_view boneName) {
    return ToHuman(ParseBoneName(boneName));
}

// On failure the bones found so far stay in the result, so the error must be checked before the
// map is used. On success optional bones may still be -1.
HumanoidMapResult MapHumanoidByNames(const Skeleton& skeleton, const HumanoidOverrides& overrides,
                                     std::string_view source) {
    HumanoidMapResult result;
    auto& bones = result.bones;
    const std::string where(source);

    std::vector<int> spines; // spine-like bones without an explicit chest name
    for (int i = 0; i < skeleton.BoneCount(); ++i) {
        const NameParse parse = ParseBoneName(skeleton.names[i]);
        const std::optional<HumanBodyBones> human = ToHuman(parse);
        if (!human) continue;
        if (*human == HumanBodyBones::Spine) {
            // Spine bones are collected, not placed, because their role depends on how many there
            // are and on their order.
            spines.push_back(i);
            continue;
        }
        int& slot = bones[static_cast<int>(*human)];
        // Two candidates: the one nearer the root is the bone; the other is a helper below it.
        if (slot < 0 || Depth(skeleton, i) < Depth(skeleton, slot)) slot = i;
    }
    const int hips = bones[static_cast<int>(HumanBodyBones::Hips)];
    // Without a hips bone found by name there is nothing to measure from, and the list keeps the
    // skeleton's index order.
    if (hips >= 0) {
        // Only the chain above the hips counts; order it from the hips up.
        std::erase_if(spines, [&](int b) { return !IsAncestor(skeleton, hips, b); });
        std::sort(spines.begin(), spines.end(),
                  [&](int a, int b) { return Depth(skeleton, a) < Depth(skeleton, b); });
    }
    int& chest = bones[static_cast<int>(HumanBodyBones::Chest)];
    int& upper = bones[static_cast<int>(HumanBodyBones::UpperChest)];
    // Three bones become Spine, Chest and UpperChest. With four, the third stays unmapped, since
    // UpperChest takes the last. Slots already filled by an explicit chest name are kept.
    if (!spines.empty()) bones[static_cast<int>(HumanBodyBones::Spine)] = spines[0];
    if (chest < 0 && spines.size() >= 2) chest = spines[1];
    if (upper < 0 && spines.size() >= 3) upper = spines.back();

    // Applied after the guesses so that they win, and before the checks so that they are checked
    // as well. Only the named slot changes.
    for (const auto& [humanName, boneName] : overrides) {
        const std::optional<HumanBodyBones> human = HumanBodyBoneFromName(humanName);
        if (!human) {
            result.error = where + ": '" + humanName + "' is no humanoid bone name";
            return result;
        }
        const int index = skeleton.Find(boneName);
        if (index < 0) {
            result.error =
                where + ": the bone '" + boneName + "' given for " + humanName + " is not in the skeleton";
            return result;
        }
        bones[static_cast<int>(*human)] = index;
    }

    // Has to run before the hierarchy check, which uses these indices to read the skeleton's
    // arrays without testing for -1.
    for (int h = 0; h < kHumanBodyBoneCount; ++h) {
        const auto bone = static_cast<HumanBodyBones>(h);
        if (bones[h] < 0 && IsRequiredHumanBone(bone)) {
            result.error = where + ": the humanoid bone " + std::string(HumanBodyBoneName(bone)) +
                           " is missing; name it in the model's humanoid file";
            return result;
        }
    }
    for (const ChainLink& link : kChain) {
        const int child = bones[static_cast<int>(link.child)];
        const int parent = bones[static_cast<int>(link.parent)];
        if (!IsAncestor(skeleton, parent, child)) {
            result.error = where + ": the humanoid bone " + std::string(HumanBodyBoneName(link.child)) +
                           " ('" + skeleton.names[child] + "') does not hang below " +
                           HumanBodyBoneName(link.parent) + " ('" + skeleton.names[parent] + "')";
            return result;
        }
    }
    return result;
}

// The table is gathered in a local map and moved to out only at the end, so a bad file leaves out
// untouched. An empty "bones" object is valid and gives an empty table.
bool ParseHumanoidOverrides(std::string_view text, std::string_view source, HumanoidOverrides& out,
                            std::string& error) {
    const std::string where(source);
    // The last argument turns exceptions off; bad text yields a discarded value instead.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = where + ": not valid JSON";
        return false;
    }
    // The order of the tests matters: reading a missing key from a const JSON object is undefined,
    // so contains must come before the index.
    if (!doc.is_object() || !doc.contains("bones") || !doc["bones"].is_object()) {
        error = where + ": expected an object with a \"bones\" object";
        return false;
    }
    HumanoidOverrides parsed;
    for (const auto& [key, value] : doc["bones"].items()) {
        // Only the humanoid name can be checked here. Whether the bone exists is left to
        // MapHumanoidByNames, which has the skeleton.
        if (!HumanBodyBoneFromName(key)) {
            error = where + ": bones." + key + ": no humanoid bone has that name";
            return false;
        }
        if (!value.is_string()) {
            error = where + ": bones." + key + ": expected a bone name (string)";
            return false;
        }
        parsed[key] = value.get<std::string>();
    }
    // Extra top-level keys are errors, so a misspelled or misplaced entry is reported and not
    // silently ignored.
    for (const auto& [key, value] : doc.items())
        if (key != "bones") {
            error = where + ": unknown key \"" + key + "\"";
            return false;
        }
    out = std::move(parsed);
    return true;
}

} // namespace vorn
