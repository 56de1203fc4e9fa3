// RagdollBuilder: bodies, colliders and joints on a humanoid skeleton.

#include "engine/physics/RagdollBuilder.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>

namespace vorn {
namespace {

using B = RagdollBone;

// One row of the build table. Both lists hold candidates in order of preference, so a skeleton
// without a Chest still links its Head to the Spine, or else to the Hips. A radiusShare of 0 marks
// a bone that gets no capsule: Build gives it a box, or a sphere for the Head.
struct BoneInfo {
    B bone;
    float massShare;                           ///< of the total mass
    std::initializer_list<B> parents;          ///< candidates, nearest first
    std::initializer_list<B> ends;             ///< bones marking this one's far end, first present wins
    float radiusShare;                         ///< collider radius as a share of the bone's length
    float lowTwist, highTwist, swing1, swing2; ///< degrees
};

// Shares keep neighbouring masses within about 1:5, so joint chains stay stiff.
const BoneInfo kBones[kRagdollBoneCount] = {
    {B::Hips, 0.16f, {}, {B::Spine, B::Chest, B::Head}, 0.0f, 0, 0, 0, 0},
    {B::Spine, 0.14f, {B::Hips}, {B::Chest, B::Head}, 0.0f, -15, 15, 20, 20},
    {B::Chest, 0.14f, {B::Spine, B::Hips}, {B::Head}, 0.0f, -15, 15, 20, 20},
    {B::Head, 0.08f, {B::Chest, B::Spine, B::Hips}, {}, 0.0f, -40, 40, 30, 30},
    {B::LeftUpperArm, 0.03f, {B::Chest, B::Spine, B::Hips}, {B::LeftLowerArm}, 0.22f, -30, 30, 70, 40},
    {B::LeftLowerArm, 0.02f, {B::LeftUpperArm}, {}, 0.2f, -60, 10, 10, 10},
    {B::RightUpperArm, 0.03f, {B::Chest, B::Spine, B::Hips}, {B::RightLowerArm}, 0.22f, -30, 30, 70, 40},
    {B::RightLowerArm, 0.02f, {B::RightUpperArm}, {}, 0.2f, -60, 10, 10, 10},
    {B::LeftUpperLeg, 0.12f, {B::Hips}, {B::LeftLowerLeg}, 0.2f, -20, 70, 30, 20},
    {B::LeftLowerLeg, 0.07f, {B::LeftUpperLeg}, {}, 0.16f, -80, 0, 10, 10},
    {B::RightUpperLeg, 0.12f, {B::Hips}, {B::RightLowerLeg}, 0.2f, -20, 70, 30, 20},
    {B::RightLowerLeg, 0.07f, {B::RightUpperLeg}, {}, 0.16f, -80, 0, 10, 10},
};

// Gives a unit vector at right angles to v, which must itself be unit length. The helper axis
// switches to X once v leans close to Y, because the cross product of near-parallel vectors
// shrinks to nothing and could not be normalized. For v = (0, 1, 0) the result is (0, 0, -1).
Vector3 Perpendicular(const Vector3& v) {
    const Vector3 other = std::fabs(v.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    return glm::normalize(glm::cross(v, other));
}

// Index (0, 1 or 2) of the component with the largest magnitude, so a bone pointing down its
// negative axis still counts as lying on that axis: (0.1, -0.4, 0.05) gives 1. Ties go to the
// lower index.
int DominantAxis(const Vector3& v) {
    const Vector3 a = glm::abs(v);
    return a.x >= a.y && a.x >= a.z ? 0 : (a.y >= a.z ? 1 : 2);
}

} // namespace

// Absent bones leave null entries in the array, so each pointer is tested.
void Ragdoll::SetKinematic(bool kinematic) const {
    for (Rigidbody* rb : bodies)
        if (rb) rb->SetIsKinematic(kinematic);
}

// Works in three passes: bodies, then colliders with joints, then collision exclusions. Each pass
// relies on what the one before has stored in the components or in out.
bool RagdollBuilder::Build(const Bones& bones, Ragdoll& out, const RagdollSettings& settings) {
    // Cleared before the checks, so a failed build leaves an empty ragdoll and not the pointers of
    // an earlier one.
    out = Ragdoll{};
    auto at = [&](B b) { return bones[std::size_t(b)]; };
    const char* missing = nullptr;
    // Only the first problem found is named. Spine and Chest are not checked, since the parent and
    // end lists of the other bones can step over them.
    if (!at(B::Hips))
        missing = "Hips";
    else if (!at(B::Head))
        missing = "Head";
    else if (at(B::LeftLowerArm) && !at(B::LeftUpperArm))
        missing = "LeftUpperArm";
    else if (at(B::RightLowerArm) && !at(B::RightUpperArm))
        missing = "RightUpperArm";
    else if (at(B::LeftLowerLeg) && !at(B::LeftUpperLeg))
        missing = "LeftUpperLeg";
    else if (at(B::RightLowerLeg) && !at(B::RightUpperLeg))
        missing = "RightUpperLeg";
    // Nothing has been added to the skeleton at this point, so returning here leaves it untouched.
    if (missing) {
        Log::Error(std::string("RagdollBuilder: the skeleton has no ") + missing + " bone; no ragdoll built");
        return false;
    }

    // Shares of absent bones go to the others, so the total stays the same.
    float shares = 0.0f;
    for (const BoneInfo& info : kBones)
        if (at(info.bone)) shares += info.massShare;

    const float hipWidth =
        at(B::LeftUpperLeg) && at(B::RightUpperLeg)
            ? glm::distance(at(B::LeftUpperLeg)->position(), at(B::RightUpperLeg)->position())
            : 0.0f;

    // Bodies first, so each collider lands in its own bone's body.
    for (const BoneInfo& info : kBones) {
        Transform* t = at(info.bone);
        if (!t) continue;
        // Runs before this bone's body and collider are added, so both are created on an object
        // that already has its final layer.
        if (settings.layer >= 0) t->gameObject().SetLayer(settings.layer);
        Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>();
        if (!rb) rb = &t->gameObject().AddComponent<Rigidbody>();
        // With all twelve bones the shares add up to 1, so the Hips get 70 * 0.16 = 11.2 kg.
        // Without a Chest the sum is 0.86 and the Hips get about 13 kg, while the total stays at
        // 70.
        rb->SetMass(settings.totalMass * info.massShare / shares);
        rb->SetIsKinematic(settings.kinematic);
        rb->SetAngularDrag(0.5f);
        out.bodies[std::size_t(info.bone)] = rb;
    }

    // Needs the finished body pass: a joint looks up the Rigidbody on its parent bone, whatever
    // place that bone has in the table.
    for (const BoneInfo& info : kBones) {
        Transform* t = at(info.bone);
        if (!t) continue;
        GameObject& object = t->gameObject();
        // The far end: the next bone, or the bone's extension by its parent's length.
        Transform* end = nullptr;
        for (B e : info.ends)
            if (at(e)) {
                end = at(e);
                break;
            }
        Transform* parent = nullptr;
        for (B p : info.parents)
            if (at(p)) {
                parent = at(p);
                break;
            }
        // A lower leg at height 0.5 whose upper leg starts at 0.9 has no end bone, so its far end
        // goes another 0.9 * 0.4 m the same way, to height 0.14.
        Vector3 farWorld;
        if (end)
            farWorld = end->position();
        else if (parent)
            farWorld = t->position() + (t->position() - parent->position()) * 0.9f;
        else
            farWorld = t->position() + t->up() * 0.2f;
        const Vector3 farLocal = t->InverseTransformPoint(farWorld);
        // The floor keeps a collider from collapsing when two bones nearly coincide. The direction
        // below has its own guard, because dividing by a length near zero would give a useless
        // joint axis.
        const float length = std::max(glm::length(farLocal), 0.05f);
        const Vector3 along =
            glm::length(farLocal) > 1e-4f ? farLocal / glm::length(farLocal) : Vector3(0, 1, 0);

        Collider* collider = nullptr;
        if (info.bone == B::Head) {
            // Half the distance to the parent bone, kept within 0.06 to 0.2: a neck of 0.3 m gives
            // a radius of 0.15.
            const float r =
                parent ? std::clamp(0.5f * glm::distance(t->position(), parent->position()), 0.06f, 0.2f)
                       : 0.1f;
            auto& s = object.AddComponent<SphereCollider>();
            s.SetRadius(r * settings.limbRadiusScale);
            // The offset points up in the world and is then turned into the bone's own axes, so
            // the sphere sits above the joint whichever way the head bone is oriented.
            s.SetCenter(t->InverseTransformDirection(Vector3(0, r, 0)));
            collider = &s;
        } else if (info.radiusShare > 0.0f) {
            auto& c = object.AddComponent<CapsuleCollider>();
            const int axis = DominantAxis(farLocal);
            // A lower leg of length 0.4 gets 0.4 * 0.16 = 0.064 at a limb scale of 1. The height
            // includes the round caps, so it may not drop below two radii.
            const float r = std::max(length * info.radiusShare * settings.limbRadiusScale, 0.02f);
            c.direction = axis;
            c.radius = r;
            c.height = std::max(length, 2.0f * r);
            c.SetCenter(farLocal * 0.5f);
            collider = &c;
        } else { // trunk: a box from the bone to its end, as wide as the hips
            auto& box = object.AddComponent<BoxCollider>();
            const int axis = DominantAxis(farLocal);
            // Hips 0.2 m apart give a width of 0.28 unless the bone is longer than 0.35. If an
            // upper leg is absent, hipWidth is 0 and the length alone decides.
            const float width = std::max(hipWidth * 1.4f, length * 0.8f);
            Vector3 size(width, width, width * 0.6f);
            size[axis] = length;
            // The length has just replaced the thin Z side, so the thinness moves to Y. Otherwise
            // a trunk bone running along Z would get a box as deep as it is wide.
            if (axis == 2) size.y = width * 0.6f;
            box.SetSize(size);
            box.SetCenter(farLocal * 0.5f);
            collider = &box;
        }
        out.colliders[std::size_t(info.bone)] = collider;

        // The Hips have no parent candidates, so they are the root of the joint tree and their
        // joints entry stays null.
        if (!parent) continue;
        auto& joint = object.AddComponent<CharacterJoint>();
        joint.connectedBody = parent->gameObject().GetComponent<Rigidbody>();
        joint.axis = along;
        // The swing axis has to stand at right angles to the twist axis, which runs along the
        // bone.
        joint.swingAxis = Perpendicular(along);
        joint.lowTwistLimit = info.lowTwist;
        joint.highTwistLimit = info.highTwist;
        joint.swing1Limit = info.swing1;
        joint.swing2Limit = info.swing2;
        joint.Rebuild();
        out.joints[std::size_t(info.bone)] = &joint;
    }

    // Parts that already touch at rest would push each other apart: they ignore each other.
    for (int i = 0; i < kRagdollBoneCount; ++i)
        for (int j = i + 1; j < kRagdollBoneCount; ++j) {
            Collider* a = out.colliders[std::size_t(i)];
            Collider* b = out.colliders[std::size_t(j)];
            if (!a || !b) continue;
            // Tested in the pose the skeleton has during the build. Growing one of the two boxes
            // also catches parts that nearly touch.
            Bounds ba = a->bounds(), bb = b->bounds();
            ba.Expand(0.02f);
            if (ba.Intersects(bb)) Physics::IgnoreCollision(*a, *b);
        }
    return true;
}

} // namespace vorn
