/*
 * Moves the hips, bends the limbs and turns the spine-to-head chain of a posed skeleton until they
 * meet their goals. ApplyIKGoals drives the work: world transforms are copied out of `world`,
 * SolveTwoBoneIK or SolveLookAt changes the copies, and SetWorld writes them back as local poses
 * and refreshes the bones after them. `pose` and `world` therefore stay in step between solves,
 * and each solve starts from what the earlier ones left. The two solvers know nothing of
 * skeletons, so a caller has to write their results back itself, parent first.
 */
#include "engine/animation/IK.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/internal/AnimMath.h"

namespace vorn {

using anim::Clamp01;

namespace {

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A goal with NaN or infinity anywhere is ignored rather than poisoning the pose.
bool Usable(const IKLimbGoal& g) {
    // The weights are tested as well: comparisons with NaN are false, so a NaN weight would slip
    // past the `<= 0` early-out in SolveLimb.
    return Finite(g.position) && Finite(g.rotation) && Finite(g.hintPosition) &&
           std::isfinite(g.positionWeight) && std::isfinite(g.rotationWeight) && std::isfinite(g.hintWeight);
}

// Unit component of `v` perpendicular to unit `axis`; zero when `v` is (nearly) along it.
glm::vec3 Perpendicular(const glm::vec3& v, const glm::vec3& axis) {
    const glm::vec3 p = v - axis * glm::dot(v, axis);
    const float len = glm::length(p);
    // The result is either unit length or exactly zero, which is what lets callers compare its
    // squared length with 0.
    return len > 1e-6f ? p / len : glm::vec3(0.0f);
}

// Sets one bone's world transform by writing its local pose, then refreshes the world poses of all
// bones after it in skeleton order (children always come later).
void SetWorld(const Skeleton& skeleton, const RigidTransform& root, SkeletonPose& pose,
              std::vector<RigidTransform>& world, int bone, const RigidTransform& target) {
    const int parent = skeleton.parents[bone];
    const RigidTransform& parentWorld = parent < 0 ? root : world[parent];
    // Solves parentWorld * local = target, so the parent's world pose has to be final before this
    // bone is set.
    RigidTransform local = parentWorld.Inverse() * target;
    local.rotation = anim::NormalizeOr(local.rotation, pose.local[bone].rotation);
    pose.local[bone] = local;
    // Rebuilt from the local pose instead of copied from `target`, so `world` holds what the pose
    // really yields after renormalising.
    world[bone] = parentWorld * local;
    for (int j = bone + 1; j < skeleton.BoneCount(); ++j) {
        const int p = skeleton.parents[j];
        // A descendant's parent has an index of at least `bone`, so none is missed. Bones of other
        // branches can pass the test too; they are recomputed to the value they already had.
        if (p >= bone) world[j] = world[p] * pose.local[j];
    }
}

// Climbs from the bone to its topmost ancestor, putting each parent's rest rotation on the left.
// The character's root transform is not included.
glm::quat RestWorldRotation(const Skeleton& skeleton, int bone) {
    glm::quat q = anim::Identity();
    for (int b = bone; b >= 0; b = skeleton.parents[b])
        q = skeleton.rest[b].rotation * q;
    return q;
}

void SolveLimb(const Skeleton& skeleton, const RigidTransform& root, const IKLimbGoal& goal,
               SkeletonPose& pose, std::vector<RigidTransform>& world, HumanBodyBones upperBone,
               HumanBodyBones lowerBone, HumanBodyBones endBone, const glm::vec3& fallbackBend) {
    if (!Usable(goal) || (goal.positionWeight <= 0.0f && goal.rotationWeight <= 0.0f)) return;
    const int u = skeleton.Bone(upperBone);
    const int l = skeleton.Bone(lowerBone);
    const int e = skeleton.Bone(endBone);
    if (u < 0 || l < 0 || e < 0) return;
    // Copies, because writing the upper bone back also overwrites world[l] and world[e]; the
    // solved values must survive until their own turn.
    RigidTransform upper = world[u];
    RigidTransform lower = world[l];
    RigidTransform end = world[e];
    SolveTwoBoneIK(upper, lower, end, goal, fallbackBend);
    // Parent first: each call carries the bones below along, so an end written before its lower
    // bone would be dragged off the goal again.
    SetWorld(skeleton, root, pose, world, u, upper);
    SetWorld(skeleton, root, pose, world, l, lower);
    SetWorld(skeleton, root, pose, world, e, end);
}

} // namespace

// Finds the new middle joint with the law of cosines, in the plane of the target direction and the
// bend direction, then swings the old bones onto the new joints. The upper joint stays where it is
// and the bone lengths come from the incoming pose.
void SolveTwoBoneIK(RigidTransform& upper, RigidTransform& lower, RigidTransform& end, const IKLimbGoal& goal,
                    const glm::vec3& fallbackBend) {
    const float w = Clamp01(goal.positionWeight);
    if (w > 0.0f) {
        const glm::vec3 a = upper.position;
        const glm::vec3 b = lower.position;
        const glm::vec3 c = end.position;
        const float l1 = glm::length(b - a);
        const float l2 = glm::length(c - b);
        // A bone without length has no direction to swing, so the position goal is skipped; the
        // rotation goal below still applies.
        if (l1 > 1e-6f && l2 > 1e-6f) {
            const float maxReach = l1 + l2;
            // Bones of 0.4 and 0.3 can hold the end between 0.1 (folded) and 0.7 (straight) from
            // the upper joint.
            const float minReach = std::fabs(l1 - l2);
            // The fully solved end position: the goal, or the nearest point the limb can reach.
            glm::vec3 toGoal = goal.position - a;
            float d = glm::length(toGoal);
            // A goal on the upper joint gives no direction, so the current one to the end is kept.
            // The tiny downward offset gives normalize something to work with when the end sits on
            // that joint too.
            glm::vec3 dir = d > 1e-6f ? toGoal / d : glm::normalize(c - a + glm::vec3(0.0f, -1e-6f, 0.0f));
            const glm::vec3 solvedEnd = a + dir * std::clamp(d, minReach, maxReach);
            // Partial weight aims at the blend between the unsolved and the solved end.
            const glm::vec3 target = c + (solvedEnd - c) * w;
            glm::vec3 toTarget = target - a;
            d = glm::length(toTarget);
            if (d > 1e-6f) dir = toTarget / d;
            // The straight line between two reachable points can pass nearer than minReach, so the
            // blended distance is clamped again.
            d = std::clamp(d, minReach, maxReach);

            // Measured against the new direction, not the old one: a straight limb that pointed
            // elsewhere still yields a bend, and only an upper bone lying along `dir` gives zero.
            glm::vec3 bend = Perpendicular(b - a, dir);
            if (goal.hintWeight > 0.0f) {
                const glm::vec3 hintBend = Perpendicular(goal.hintPosition - a, dir);
                // A hint on the line to the target favours no side and is ignored.
                if (glm::dot(hintBend, hintBend) > 0.0f) {
                    const glm::vec3 mixed = bend + (hintBend - bend) * Clamp01(goal.hintWeight);
                    // Opposite bends at hint weight 0.5 cancel to zero, which cannot be
                    // normalised; the hint then decides alone.
                    bend = glm::dot(mixed, mixed) > 1e-8f ? glm::normalize(mixed) : hintBend;
                }
            }
            // Each fallback is tried only if the one before lies along `dir`. As `dir` cannot
            // follow both Z and X, the last two settle it.
            if (glm::dot(bend, bend) == 0.0f) bend = Perpendicular(fallbackBend, dir);
            if (glm::dot(bend, bend) == 0.0f) bend = Perpendicular(glm::vec3(0, 0, 1), dir);
            if (glm::dot(bend, bend) == 0.0f) bend = Perpendicular(glm::vec3(1, 0, 0), dir);

            // With l1 = 0.4, l2 = 0.3 and d = 0.5 this is 0.32 / 0.4 = 0.8, so sinA is 0.6 and the
            // joint lands 0.32 along `dir` and 0.24 to the side. The clamp absorbs rounding at
            // full stretch, where the square root would otherwise see a negative number.
            const float cosA = std::clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d), -1.0f, 1.0f);
            const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
            const glm::vec3 newB = a + l1 * (dir * cosA + bend * sinA);
            const glm::vec3 newC = a + dir * d;

            // q1 swings the whole limb as one rigid piece until the upper bone reaches newB; q2
            // then turns the lower part about newB from where that left the end.
            const glm::quat q1 = anim::FromTo(b - a, newB - a);
            upper.rotation = anim::NormalizeOr(q1 * upper.rotation, upper.rotation);
            const glm::vec3 cAfter = newB + q1 * (c - b);
            const glm::quat q2 = anim::FromTo(cAfter - newB, newC - newB);
            lower.position = newB;
            // The lower bone rides along with the upper one before its own turn, hence q2 after
            // q1. The end takes both as well, which keeps its angle to the lower bone.
            lower.rotation = anim::NormalizeOr(q2 * (q1 * lower.rotation), lower.rotation);
            end.position = newC;
            end.rotation = anim::NormalizeOr(q2 * (q1 * end.rotation), end.rotation);
        }
    }
    // Blends from the rotation the position step left behind, and runs even when the position
    // weight is zero.
    const float rw = Clamp01(goal.rotationWeight);
    if (rw > 0.0f)
        end.rotation = anim::Slerp(end.rotation, anim::NormalizeOr(goal.rotation, end.rotation), rw);
}

// Walks from the first bone to the head. Each joint takes a fraction of the turn still missing and
// swings itself and the bones after it about its own position.
void SolveLookAt(RigidTransform* chain, int count, int bodyBones, const glm::vec3& headForward,
                 const LookAtSettings& s) {
    const float weight = Clamp01(s.weight);
    if (count <= 0 || weight <= 0.0f) return;
    RigidTransform& head = chain[count - 1];
    glm::vec3 target = s.position;

    // Clamp: limit how far from the animated facing the head may turn.
    const float clampW = Clamp01(s.clampWeight);
    if (clampW >= 1.0f) return;
    if (clampW > 0.0f) {
        const glm::vec3 fwd = head.rotation * headForward;
        const glm::vec3 toTarget = target - head.position;
        const float angle = anim::AngleBetween(fwd, toTarget);
        // A clamp weight of 0.75 leaves 45 degrees. The limit is measured once, from the head's
        // facing before any bone has turned.
        const float maxAngle = anim::kPi * (1.0f - clampW);
        if (angle > maxAngle && angle > 1e-6f) {
            const glm::quat turn =
                anim::Slerp(anim::Identity(), anim::FromTo(fwd, toTarget), maxAngle / angle);
            // Replaces the target by a point at the same distance on the edge of the allowed cone:
            // 120 degrees off with a limit of 90 takes 0.75 of the turn.
            target = head.position + (turn * glm::normalize(fwd)) * glm::length(toTarget);
        }
    }

    // The body bones together take up to half the turn, evenly; neck half of the rest; head the rest.
    const int body = std::clamp(bodyBones, 0, count - 1);
    const float bodyShare = 0.5f * Clamp01(s.bodyWeight);
    // Every bone takes its share of what is left, so shares multiply instead of adding up. For
    // three bones and a body share of 0.5 each takes about 0.206, and 0.794 cubed leaves half the
    // turn.
    const float perBody =
        body > 0 ? 1.0f - std::pow(1.0f - bodyShare, 1.0f / static_cast<float>(body)) : 0.0f;
    const float headW = Clamp01(s.headWeight);
    for (int i = 0; i < count; ++i) {
        float fraction;
        if (i < body)
            fraction = perBody;
        else if (i < count - 1)
            fraction = 0.5f * headW;
        else
            fraction = headW;
        fraction *= weight;
        if (fraction <= 0.0f) continue;
        // Measured anew for each joint, because the joints before it have turned and moved the
        // head.
        const glm::vec3 fwd = head.rotation * headForward;
        const glm::quat full = anim::FromTo(fwd, target - head.position);
        const glm::quat turn = fraction >= 1.0f ? full : anim::Slerp(anim::Identity(), full, fraction);
        // The head pivots about itself, so its last turn does not shift the line to the target;
        // lower joints move the head as they turn.
        const glm::vec3 pivot = chain[i].position;
        for (int j = i; j < count; ++j) {
            chain[j].position = pivot + turn * (chain[j].position - pivot);
            chain[j].rotation = anim::NormalizeOr(turn * chain[j].rotation, chain[j].rotation);
        }
    }
}

void ResetIKGoals(const Skeleton& skeleton, const std::vector<RigidTransform>& world, IKGoals& goals) {
    struct Limb {
        AvatarIKGoal goal;
        HumanBodyBones middle;
        HumanBodyBones end;
    };
    static constexpr Limb kLimbs[] = {
        {AvatarIKGoal::LeftFoot, HumanBodyBones::LeftLowerLeg, HumanBodyBones::LeftFoot},
        {AvatarIKGoal::RightFoot, HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot},
        {AvatarIKGoal::LeftHand, HumanBodyBones::LeftLowerArm, HumanBodyBones::LeftHand},
        {AvatarIKGoal::RightHand, HumanBodyBones::RightLowerArm, HumanBodyBones::RightHand},
    };
    for (const Limb& limb : kLimbs) {
        IKLimbGoal& g = goals[limb.goal];
        // Drops weights and hints left from an earlier pass. A limb whose bones are unmapped keeps
        // these defaults.
        g = IKLimbGoal{};
        const int e = skeleton.Bone(limb.end);
        const int m = skeleton.Bone(limb.middle);
        if (e >= 0) {
            g.position = world[e].position;
            g.rotation = world[e].rotation;
        }
        if (m >= 0) g.hintPosition = world[m].position;
    }
    goals.lookAt = LookAtSettings{};
    const int head = skeleton.Bone(HumanBodyBones::Head);
    if (head >= 0) goals.lookAt.position = world[head].position;
    const int hips = skeleton.Bone(HumanBodyBones::Hips);
    // This goal has no weight to switch it off: ApplyIKGoals moves the hips to whatever stands
    // here, so it has to start at the animated position.
    goals.bodyPosition = hips >= 0 ? world[hips].position : glm::vec3(0.0f);
}

// The order matters because moving a bone carries everything below it. The hips go before the
// feet, and the hands come last, since turning the spine for the look-at would pull solved hands
// off their goals.
void ApplyIKGoals(const Skeleton& skeleton, const RigidTransform& root, const IKGoals& goals,
                  SkeletonPose& pose, std::vector<RigidTransform>& world) {
    const glm::vec3 forward = root.rotation * glm::vec3(0, 0, 1);
    const glm::vec3 down = root.rotation * glm::vec3(0, -1, 0);

    const int hips = skeleton.Bone(HumanBodyBones::Hips);
    if (hips >= 0 && Finite(goals.bodyPosition)) {
        const glm::vec3 delta = goals.bodyPosition - world[hips].position;
        // Hips within a micrometre of their goal are left alone, which saves refreshing the whole
        // skeleton.
        if (glm::dot(delta, delta) > 1e-12f)
            SetWorld(skeleton, root, pose, world, hips,
                     RigidTransform{goals.bodyPosition, world[hips].rotation});
    }

    SolveLimb(skeleton, root, goals[AvatarIKGoal::LeftFoot], pose, world, HumanBodyBones::LeftUpperLeg,
              HumanBodyBones::LeftLowerLeg, HumanBodyBones::LeftFoot, forward);
    SolveLimb(skeleton, root, goals[AvatarIKGoal::RightFoot], pose, world, HumanBodyBones::RightUpperLeg,
              HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot, forward);

    const LookAtSettings& look = goals.lookAt;
    if (look.weight > 0.0f && Finite(look.position) && std::isfinite(look.bodyWeight) &&
        std::isfinite(look.headWeight) && std::isfinite(look.clampWeight)) {
        static constexpr HumanBodyBones kChain[] = {HumanBodyBones::Spine, HumanBodyBones::Chest,
                                                    HumanBodyBones::UpperChest, HumanBodyBones::Neck,
                                                    HumanBodyBones::Head};
        int bones[5];
        RigidTransform chain[5];
        int count = 0;
        int body = 0;
        for (const HumanBodyBones hb : kChain) {
            const int b = skeleton.Bone(hb);
            // Unmapped bones are left out and the chain closes up: Spine, Neck and Head alone give
            // a count of 3 with 1 body bone.
            if (b < 0) continue;
            bones[count] = b;
            chain[count] = world[b];
            ++count;
            if (hb == HumanBodyBones::Spine || hb == HumanBodyBones::Chest ||
                hb == HumanBodyBones::UpperChest)
                ++body;
        }
        // SolveLookAt aims the last entry, so a chain that does not end in the head is not solved.
        if (count > 0 && bones[count - 1] == skeleton.Bone(HumanBodyBones::Head)) {
            // The character's forward expressed in the head's own axes at rest.
            const glm::vec3 headForward =
                glm::conjugate(RestWorldRotation(skeleton, bones[count - 1])) * glm::vec3(0, 0, 1);
            SolveLookAt(chain, count, body, headForward, goals.lookAt);
            // Parent first, as in SolveLimb. Bones lying between two chain entries are refreshed
            // on the way, so the next local pose is taken against an up-to-date parent.
            for (int i = 0; i < count; ++i)
                SetWorld(skeleton, root, pose, world, bones[i], chain[i]);
        }
    }

    // Backwards and a little down: for an unrotated root this is (0, -0.3, -1) before normalising.
    const glm::vec3 elbowBend = glm::normalize(-forward + down * 0.3f);
    SolveLimb(skeleton, root, goals[AvatarIKGoal::LeftHand], pose, world, HumanBodyBones::LeftUpperArm,
              HumanBodyBones::LeftLowerArm, HumanBodyBones::LeftHand, elbowBend);
    SolveLimb(skeleton, root, goals[AvatarIKGoal::RightHand], pose, world, HumanBodyBones::RightUpperArm,
              HumanBodyBones::RightLowerArm, HumanBodyBones::RightHand, elbowBend);
}

} // namespace vorn
