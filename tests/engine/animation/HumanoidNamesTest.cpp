// The humanoid bone map found from the bone names of imported rigs.

#include <gtest/gtest.h>

#include "engine/animation/HumanoidNames.h"

namespace vorn {
namespace {

using H = HumanBodyBones;

// One rig's names for a common body layout; "" leaves the bone out.
struct RigNames {
    const char* scheme;
    const char* root; // an armature or root bone above the hips, "" for none
    // An empty string in any of these means the rig has no such bone. `headEnd` is a tip bone
    // beyond the head: it is built into the skeleton, but no expectation names it, so it matters
    // only if the mapper wrongly picks it for a real bone.
    const char *hips, *spine, *spine1, *spine2, *neck, *head, *headEnd;
    // The finger bones play the same part for the hands: "rig:LeftHandIndex1" contains "LeftHand",
    // yet the hand itself must win.
    const char *lShoulder, *lArm, *lForearm, *lHand, *lFinger;
    const char *rShoulder, *rArm, *rForearm, *rHand, *rFinger;
    const char *lThigh, *lShin, *lFoot, *lToe, *rThigh, *rShin, *rFoot, *rToe;
};

// The initialisers are positional, so each list must follow the field order of RigNames exactly. A
// swapped pair would still compile, since all the fields are strings. The first entry is also the
// base that the missing-bone and override tests copy and edit, so keep it first.
const RigNames kRigs[] = {
    {"camel case with a namespace",
     "",
     "rig:Hips",
     "rig:Spine",
     "rig:Spine1",
     "rig:Spine2",
     "rig:Neck",
     "rig:Head",
     "rig:HeadTop_End",
     "rig:LeftShoulder",
     "rig:LeftArm",
     "rig:LeftForeArm",
     "rig:LeftHand",
     "rig:LeftHandIndex1",
     "rig:RightShoulder",
     "rig:RightArm",
     "rig:RightForeArm",
     "rig:RightHand",
     "rig:RightHandThumb1",
     "rig:LeftUpLeg",
     "rig:LeftLeg",
     "rig:LeftFoot",
     "rig:LeftToeBase",
     "rig:RightUpLeg",
     "rig:RightLeg",
     "rig:RightFoot",
     "rig:RightToeBase"},
    {"snake case, _l/_r",
     "root",
     "pelvis",
     "spine_01",
     "spine_02",
     "spine_03",
     "neck_01",
     "head",
     "",
     "clavicle_l",
     "upperarm_l",
     "lowerarm_l",
     "hand_l",
     "index_01_l",
     "clavicle_r",
     "upperarm_r",
     "lowerarm_r",
     "hand_r",
     "thumb_01_r",
     "thigh_l",
     "calf_l",
     "foot_l",
     "ball_l",
     "thigh_r",
     "calf_r",
     "foot_r",
     "ball_r"},
    {"spaced with L/R",  "Bip01",           "Bip01 Pelvis", "Bip01 Spine",     "Bip01 Spine1",
     "Bip01 Spine2",     "Bip01 Neck",      "Bip01 Head",   "Bip01 HeadNub",   "Bip01 L Clavicle",
     "Bip01 L UpperArm", "Bip01 L Forearm", "Bip01 L Hand", "Bip01 L Finger0", "Bip01 R Clavicle",
     "Bip01 R UpperArm", "Bip01 R Forearm", "Bip01 R Hand", "Bip01 R Finger0", "Bip01 L Thigh",
     "Bip01 L Calf",     "Bip01 L Foot",    "Bip01 L Toe0", "Bip01 R Thigh",   "Bip01 R Calf",
     "Bip01 R Foot",     "Bip01 R Toe0"},
    {"dotted .L/.R with a deform prefix",
     "Armature",
     "DEF-hips",
     "DEF-spine",
     "DEF-spine.001",
     "DEF-spine.002",
     "DEF-neck",
     "DEF-head",
     "",
     "DEF-shoulder.L",
     "DEF-upper_arm.L",
     "DEF-forearm.L",
     "DEF-hand.L",
     "",
     "DEF-shoulder.R",
     "DEF-upper_arm.R",
     "DEF-forearm.R",
     "DEF-hand.R",
     "",
     "DEF-thigh.L",
     "DEF-shin.L",
     "DEF-foot.L",
     "DEF-toe.L",
     "DEF-thigh.R",
     "DEF-shin.R",
     "DEF-foot.R",
     "DEF-toe.R"},
    {"the map's own names, no chest",
     "",
     "Hips",
     "Spine",
     "",
     "",
     "",
     "Head",
     "",
     "",
     "LeftUpperArm",
     "LeftLowerArm",
     "LeftHand",
     "",
     "",
     "RightUpperArm",
     "RightLowerArm",
     "RightHand",
     "",
     "LeftUpperLeg",
     "LeftLowerLeg",
     "LeftFoot",
     "",
     "RightUpperLeg",
     "RightLowerLeg",
     "RightFoot",
     ""},
};

// Builds the common layout; returns the index of each named bone (or -1) in `index`.
Skeleton Build(const RigNames& r, std::map<std::string, int>& index) {
    Skeleton s;
    auto add = [&](const char* name, int parent) {
        // An absent bone hands back its parent, so whatever comes next hangs from the nearest bone
        // that exists. In the last rig, spine1, spine2 and neck are empty, so Head becomes a
        // direct child of Spine.
        if (!*name) return parent;
        const int i = s.AddBone(name, parent, {});
        index[name] = i;
        return i;
    };
    // Without a root name this yields -1, which makes the hips the top of the skeleton.
    const int root = add(r.root, -1);
    const int hips = add(r.hips, root);
    int top = add(r.spine, hips);
    top = add(r.spine1, top);
    top = add(r.spine2, top);
    const int neck = add(r.neck, top);
    // The inner call runs first, so a parent always has its index before its child is added.
    add(r.headEnd, add(r.head, neck));
    for (int side = 0; side < 2; ++side) {
        // Shoulders hang from the last spine bone present, not from the neck. Side 0 is left and
        // side 1 is right.
        const int shoulder = add(side ? r.rShoulder : r.lShoulder, top);
        const int arm = add(side ? r.rArm : r.lArm, shoulder);
        // Read this inside out: forearm, hand, then finger. Where the shoulder is empty, as in the
        // last rig, the upper arm has already taken the spine as its parent.
        add(side ? r.rFinger : r.lFinger,
            add(side ? r.rHand : r.lHand, add(side ? r.rForearm : r.lForearm, arm)));
        const int thigh = add(side ? r.rThigh : r.lThigh, hips);
        add(side ? r.rToe : r.lToe, add(side ? r.rFoot : r.lFoot, add(side ? r.rShin : r.lShin, thigh)));
    }
    return s;
}

// Each rig is mapped from names alone, and the result is compared with the indices that Build
// recorded. The root, head tip and finger bones are built but have no slot to check.
TEST(HumanoidNames, CommonRigNamingSchemesMapEveryBone) {
    for (const RigNames& rig : kRigs) {
        SCOPED_TRACE(rig.scheme);
        std::map<std::string, int> at;
        const Skeleton s = Build(rig, at);
        const HumanoidMapResult m = MapHumanoidByNames(s);
        // ASSERT leaves the whole test, so a rig that fails to map also stops the rigs after it.
        // The trace above names the scheme.
        ASSERT_EQ(m.error, "");
        auto expect = [&](H bone, const char* name) {
            // A bone the rig lacks must come back as -1, not be filled with a neighbour. For the
            // last rig, Chest and UpperChest are both expected to be -1.
            const int want = *name ? at.at(name) : -1;
            EXPECT_EQ(m.bones[static_cast<int>(bone)], want) << HumanBodyBoneName(bone);
        };
        expect(H::Hips, rig.hips);
        expect(H::Spine, rig.spine);
        // Spine bones are assigned from the bottom up, whatever their numbering: the second one is
        // Chest whether it is called "Spine1", "spine_02" or "DEF-spine.001".
        expect(H::Chest, rig.spine1);
        expect(H::UpperChest, rig.spine2);
        expect(H::Neck, rig.neck);
        expect(H::Head, rig.head);
        expect(H::LeftShoulder, rig.lShoulder);
        expect(H::LeftUpperArm, rig.lArm);
        expect(H::LeftLowerArm, rig.lForearm);
        expect(H::LeftHand, rig.lHand);
        expect(H::RightShoulder, rig.rShoulder);
        expect(H::RightUpperArm, rig.rArm);
        expect(H::RightLowerArm, rig.rForearm);
        expect(H::RightHand, rig.rHand);
        expect(H::LeftUpperLeg, rig.lThigh);
        expect(H::LeftLowerLeg, rig.lShin);
        expect(H::LeftFoot, rig.lFoot);
        expect(H::LeftToes, rig.lToe);
        expect(H::RightUpperLeg, rig.rThigh);
        expect(H::RightLowerLeg, rig.rShin);
        expect(H::RightFoot, rig.rFoot);
        expect(H::RightToes, rig.rToe);
    }
}

TEST(HumanoidNames, AMissingRequiredBoneIsOneErrorNamingIt) {
    // This is a copy, so the edits below do not reach the shared table.
    RigNames rig = kRigs[0];
    rig.lHand = "rig:LeftPalmThing";
    // The finger goes too, so that no bone left in the rig has "LeftHand" in its name.
    rig.lFinger = "";
    std::map<std::string, int> at;
    // The last argument appears only as the prefix of the error text, and the empty braces mean no
    // overrides.
    const HumanoidMapResult m = MapHumanoidByNames(Build(rig, at), {}, "content/models/Hero.glb");
    EXPECT_EQ(m.error, "content/models/Hero.glb: the humanoid bone LeftHand is missing; name it in the "
                       "model's humanoid file");
}

// The same rig that cannot be mapped by names alone succeeds once the table gives the hand's bone.
// The table runs from humanoid bone name to skeleton bone name.
TEST(HumanoidNames, OverridesWinAndAreChecked) {
    RigNames rig = kRigs[0];
    rig.lHand = "rig:LeftPalmThing";
    rig.lFinger = "";
    std::map<std::string, int> at;
    const Skeleton s = Build(rig, at);
    HumanoidOverrides overrides;
    std::string error;
    ASSERT_TRUE(ParseHumanoidOverrides(R"({"bones": {"LeftHand": "rig:LeftPalmThing"}})",
                                       "Hero.humanoid.json", overrides, error))
        << error;
    const HumanoidMapResult m = MapHumanoidByNames(s, overrides);
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.bones[static_cast<int>(H::LeftHand)], at.at("rig:LeftPalmThing"));

    // An override naming an unknown bone is an error in itself; the mapper does not fall back to
    // guessing from the names.
    EXPECT_EQ(MapHumanoidByNames(s, {{"LeftHand", "nope"}}, "Hero").error,
              "Hero: the bone 'nope' given for LeftHand is not in the skeleton");
    // Mapped bones must hang in body order: a hand named above its arm is refused.
    EXPECT_EQ(MapHumanoidByNames(s, {{"LeftHand", "rig:Spine"}}, "Hero").error,
              "Hero: the humanoid bone LeftHand ('rig:Spine') does not hang below LeftLowerArm "
              "('rig:LeftForeArm')");
}

// The cases go from the outside in: broken JSON, the wrong top-level type, an unknown humanoid
// bone, a value of the wrong type, and an unknown key beside a valid `bones` object.
TEST(HumanoidNames, BadOverrideFilesNameTheFileAndKey) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{", "f.json: not valid JSON"},
        {"[]", "f.json: expected an object with a \"bones\" object"},
        {R"({"bones": {"LeftPaw": "x"}})", "f.json: bones.LeftPaw: no humanoid bone has that name"},
        {R"({"bones": {"Head": 3}})", "f.json: bones.Head: expected a bone name (string)"},
        {R"({"bones": {}, "scale": 2})", "f.json: unknown key \"scale\""},
    };
    for (const auto& c : cases) {
        // The table starts with one entry so that a failed parse can be seen to leave it alone.
        // The last case is the telling one: its `bones` object is valid but empty, so replacing
        // the table before checking the other keys would bring the size to 0.
        HumanoidOverrides out{{"kept", "as it was"}};
        std::string error;
        EXPECT_FALSE(ParseHumanoidOverrides(c.text, "f.json", out, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(out.size(), 1u) << "a bad file leaves the old table";
    }
}

// These names are looked up one at a time, without a skeleton around them. A side changes the
// meaning of some words: "R_Hip" is an upper leg, while "Hip" alone is the hips.
TEST(HumanoidNames, SingleNamesAndLookalikes) {
    const struct {
        const char* name;
        // An empty value means the name must match no bone: tips, fingers and twist helpers, a
        // side on a bone that has none ("Head_l"), or no side on a bone that needs one
        // ("UpperArm").
        std::optional<H> bone;
    } cases[] = {
        {"LeftUpLeg", H::LeftUpperLeg},        {"R_Hip", H::RightUpperLeg}, {"Hip", H::Hips},
        {"L_Elbow", H::LeftLowerArm},          {"wrist.R", H::RightHand},   {"LeftToe_End", std::nullopt},
        {"LeftHandRing2", std::nullopt},       {"Head_l", std::nullopt},    {"UpperArm", std::nullopt},
        {"upperarm_twist_01_l", std::nullopt}, {"Camera", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HumanBoneFromBoneName(c.name), c.bone) << c.name;
}

} // namespace
} // namespace vorn
