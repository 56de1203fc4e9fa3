/*
 * Turns two constant tables, written in metres for a 1.8 m adult, into a skeleton and a list of
 * capsule shapes for any height. Both functions derive the same factor from the settings and
 * multiply every length by it, so they must be given the same settings or the shapes will not fit
 * the bones. The skeleton comes first, since the shapes refer to its bones by index. The bone
 * table has to list each parent before its children, because parents are looked up among the bones
 * already added.
 */
#include "engine/animation/HumanoidFactory.h"

namespace vorn {

namespace {

struct BoneSpec {
    HumanBodyBones bone;
    HumanBodyBones parent; // Hips' own entry names itself: it hangs under the animated object
    glm::vec3 offset;      // from the parent joint, metres at 1.8 m height
};

// Proportions of a 1.8 m adult; each offset is the joint relative to its parent's joint.
constexpr BoneSpec kBones[] = {
    {HumanBodyBones::Hips, HumanBodyBones::Hips, {0.0f, 0.95f, 0.0f}},
    {HumanBodyBones::Spine, HumanBodyBones::Hips, {0.0f, 0.10f, 0.0f}},
    {HumanBodyBones::Chest, HumanBodyBones::Spine, {0.0f, 0.15f, 0.0f}},
    {HumanBodyBones::UpperChest, HumanBodyBones::Chest, {0.0f, 0.13f, 0.0f}},
    {HumanBodyBones::Neck, HumanBodyBones::UpperChest, {0.0f, 0.15f, 0.0f}},
    {HumanBodyBones::Head, HumanBodyBones::Neck, {0.0f, 0.10f, 0.0f}},
    {HumanBodyBones::LeftShoulder, HumanBodyBones::UpperChest, {-0.04f, 0.10f, 0.0f}},
    {HumanBodyBones::LeftUpperArm, HumanBodyBones::LeftShoulder, {-0.14f, 0.0f, 0.0f}},
    {HumanBodyBones::LeftLowerArm, HumanBodyBones::LeftUpperArm, {0.0f, -0.29f, 0.0f}},
    {HumanBodyBones::LeftHand, HumanBodyBones::LeftLowerArm, {0.0f, -0.26f, 0.0f}},
    {HumanBodyBones::RightShoulder, HumanBodyBones::UpperChest, {0.04f, 0.10f, 0.0f}},
    {HumanBodyBones::RightUpperArm, HumanBodyBones::RightShoulder, {0.14f, 0.0f, 0.0f}},
    {HumanBodyBones::RightLowerArm, HumanBodyBones::RightUpperArm, {0.0f, -0.29f, 0.0f}},
    {HumanBodyBones::RightHand, HumanBodyBones::RightLowerArm, {0.0f, -0.26f, 0.0f}},
    {HumanBodyBones::LeftUpperLeg, HumanBodyBones::Hips, {-0.09f, -0.05f, 0.0f}},
    {HumanBodyBones::LeftLowerLeg, HumanBodyBones::LeftUpperLeg, {0.0f, -0.42f, 0.0f}},
    {HumanBodyBones::LeftFoot, HumanBodyBones::LeftLowerLeg, {0.0f, -0.40f, 0.0f}},
    {HumanBodyBones::LeftToes, HumanBodyBones::LeftFoot, {0.0f, -0.06f, 0.13f}},
    {HumanBodyBones::RightUpperLeg, HumanBodyBones::Hips, {0.09f, -0.05f, 0.0f}},
    {HumanBodyBones::RightLowerLeg, HumanBodyBones::RightUpperLeg, {0.0f, -0.42f, 0.0f}},
    {HumanBodyBones::RightFoot, HumanBodyBones::RightLowerLeg, {0.0f, -0.40f, 0.0f}},
    {HumanBodyBones::RightToes, HumanBodyBones::RightFoot, {0.0f, -0.06f, 0.13f}},
};

// One row per shape, measured from its bone's joint. The radius is added beyond both ends: the
// head joint is at 1.58 m, so the head's end at 0.145 plus the radius of 0.075 puts the crown at
// 1.80 m. Changing a bone offset therefore calls for a check of the parts on that bone and its
// parent.
struct PartSpec {
    HumanBodyBones bone;
    glm::vec3 start;
    glm::vec3 end;
    float radius;
    glm::vec2 section = {0.0f, 0.0f}; // across the part's X and Z; 0 = round
};

// Drawn, each part reaches about one radius past its joints so that bent joints stay closed. The
// pelvis and the shoulders lie across the body (their section is then height by depth); the torso
// segments stand upright and are wider than deep; the feet lie forward (section: width by height).
constexpr PartSpec kParts[] = {
    {HumanBodyBones::Hips, {0.0f, -0.02f, 0.0f}, {0.0f, 0.02f, 0.0f}, 0.08f, {0.32f, 0.2f}},
    {HumanBodyBones::Spine, {0.0f, -0.01f, 0.0f}, {0.0f, 0.05f, 0.0f}, 0.08f, {0.27f, 0.18f}},
    {HumanBodyBones::Chest, {0.0f, -0.06f, 0.0f}, {0.0f, 0.04f, 0.0f}, 0.08f, {0.30f, 0.2f}},
    {HumanBodyBones::UpperChest, {0.0f, -0.11f, 0.0f}, {0.0f, 0.09f, 0.0f}, 0.08f, {0.34f, 0.215f}},
    {HumanBodyBones::Neck, {0.0f, 0.0f, 0.0f}, {0.0f, 0.10f, 0.0f}, 0.055f},
    {HumanBodyBones::Head, {0.0f, 0.075f, 0.015f}, {0.0f, 0.145f, 0.015f}, 0.075f, {0.165f, 0.205f}},
    {HumanBodyBones::LeftShoulder, {-0.02f, 0.015f, 0.0f}, {-0.11f, 0.015f, 0.0f}, 0.055f},
    {HumanBodyBones::RightShoulder, {0.02f, 0.015f, 0.0f}, {0.11f, 0.015f, 0.0f}, 0.055f},
    {HumanBodyBones::LeftUpperArm, {0.0f, 0.0f, 0.0f}, {0.0f, -0.29f, 0.0f}, 0.05f},
    {HumanBodyBones::RightUpperArm, {0.0f, 0.0f, 0.0f}, {0.0f, -0.29f, 0.0f}, 0.05f},
    {HumanBodyBones::LeftLowerArm, {0.0f, 0.0f, 0.0f}, {0.0f, -0.26f, 0.0f}, 0.043f},
    {HumanBodyBones::RightLowerArm, {0.0f, 0.0f, 0.0f}, {0.0f, -0.26f, 0.0f}, 0.043f},
    {HumanBodyBones::LeftHand, {0.0f, -0.03f, 0.0f}, {0.0f, -0.13f, 0.0f}, 0.04f, {0.045f, 0.095f}},
    {HumanBodyBones::RightHand, {0.0f, -0.03f, 0.0f}, {0.0f, -0.13f, 0.0f}, 0.04f, {0.045f, 0.095f}},
    {HumanBodyBones::LeftUpperLeg, {0.0f, 0.0f, 0.0f}, {0.0f, -0.42f, 0.0f}, 0.078f},
    {HumanBodyBones::RightUpperLeg, {0.0f, 0.0f, 0.0f}, {0.0f, -0.42f, 0.0f}, 0.078f},
    {HumanBodyBones::LeftLowerLeg, {0.0f, 0.0f, 0.0f}, {0.0f, -0.40f, 0.0f}, 0.058f},
    {HumanBodyBones::RightLowerLeg, {0.0f, 0.0f, 0.0f}, {0.0f, -0.40f, 0.0f}, 0.058f},
    {HumanBodyBones::LeftFoot, {0.0f, -0.03f, -0.03f}, {0.0f, -0.045f, 0.08f}, 0.04f, {0.095f, 0.09f}},
    {HumanBodyBones::RightFoot, {0.0f, -0.03f, -0.03f}, {0.0f, -0.045f, 0.08f}, 0.04f, {0.095f, 0.09f}},
    {HumanBodyBones::LeftToes, {0.0f, 0.005f, -0.02f}, {0.0f, 0.005f, 0.035f}, 0.027f, {0.09f, 0.05f}},
    {HumanBodyBones::RightToes, {0.0f, 0.005f, -0.02f}, {0.0f, 0.005f, 0.035f}, 0.027f, {0.09f, 0.05f}},
};

// A height of 0.9 gives 0.5. Heights of 0.1 or less, zero and negative ones included, fall back to
// 1, so the body is built at 1.8 m instead of collapsing or turning inside out.
float Scale(const HumanoidSettings& s) {
    return s.height > 0.1f ? s.height / 1.8f : 1.0f;
}

} // namespace

Skeleton HumanoidFactory::CreateSkeleton(const HumanoidSettings& settings) {
    const float k = Scale(settings);
    Skeleton skeleton;
    for (const BoneSpec& b : kBones) {
        // The row that names itself as parent becomes the root with parent -1. Any other row finds
        // its parent among the bones added so far, so moving a row above its parent would break
        // the link.
        const int parent = b.bone == b.parent ? -1 : skeleton.Bone(b.parent);
        // Only the offset is scaled. The rotation is written w first and is the identity, so every
        // bone's axes line up with the model's and the offsets can be added without turning them.
        skeleton.AddBone(HumanBodyBoneName(b.bone), parent,
                         RigidTransform{b.offset * k, {1.0f, 0.0f, 0.0f, 0.0f}}, b.bone);
    }
    return skeleton;
}

std::vector<HumanoidBodyPart> HumanoidFactory::CreateBodyParts(const Skeleton& skeleton,
                                                               const HumanoidSettings& settings) {
    // The skeleton does not carry its factor, so it is worked out again from the settings.
    const float k = Scale(settings);
    std::vector<HumanoidBodyPart> parts;
    for (const PartSpec& p : kParts) {
        const int bone = skeleton.Bone(p.bone);
        // The index stored is the skeleton's, not the HumanBodyBones value. A bone the skeleton
        // lacks simply gets no shape. A section of 0 stays 0 after scaling, so round parts remain
        // marked as round; at a height of 0.9 the thigh's length of 0.42 becomes 0.21 and its
        // radius of 0.078 becomes 0.039.
        if (bone >= 0) parts.push_back({bone, p.start * k, p.end * k, p.radius * k, p.section * k});
    }
    return parts;
}

} // namespace vorn
