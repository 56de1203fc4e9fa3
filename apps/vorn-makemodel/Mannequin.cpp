/*
 * Builds a clothed human figure from code and saves it as a binary glTF with skeleton, skin
 * weights, materials and animations. WriteMannequin places the bones, wraps rounded tubes round
 * them into one shared Geometry, then splits that into a mesh per material and keys the requested
 * clips. Bone indices tie the steps together: the BoneSpec list, the engine's Skeleton and the
 * vertex influences share one order, with parents before children. Everything is computed in the
 * engine's axes and mirrored by ToFile only on its way into the Assimp scene.
 */
#include "apps/vorn-makemodel/Mannequin.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unistd.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/HumanoidFactory.h"
#include "engine/animation/HumanoidNames.h"
#include "engine/animation/Retarget.h"
#include "engine/platform/Paths.h"
#include "engine/render/Texture.h"

namespace vorn {
namespace {

using H = HumanBodyBones;

// A bone has a position but no rotation: at rest all are unrotated, so the difference between two
// joints is already the child's local translation.
struct BoneSpec {
    std::string name;
    std::string parent; // "" = under the scene root
    glm::vec3 joint;    // model space, our axes, metres
};

// The order is shared with the names and colours in WriteMannequin and serves as the index of
// triangles, meshes and materials; MaterialCount has to stay last.
enum Material { Skin, Shirt, Trousers, Shoes, MaterialCount };

// One rounded piece of the body with an elliptical section. Neighbouring tubes overlap and are not
// stitched together; listing the adjoining bones in `weights` is what lets both bend alike at a
// joint.
struct Tube {
    std::string owner;             // bone whose object the tube belongs to (for the record)
    glm::vec3 from, to;            // axis ends (before the rounded ends grow past them)
    float r0, r1;                  // radius at each end, metres
    glm::vec2 section{1.0f, 1.0f}; // ellipse: scale across the two side axes
    Material material;
    std::vector<std::string> weights; // bones that may weigh on its vertices
};

// Our axes to the file's right-handed ones: mirror x (a glTF asset's front is +Z, as ours).
aiVector3D ToFile(const glm::vec3& v) {
    return {-v.x, v.y, v.z};
}
// Mirroring x keeps turns about x and reverses those about y and z, hence the two signs. Positions
// and rotations must both go through ToFile, or the animation would bend the wrong way.
aiQuaternion ToFile(const glm::quat& q) {
    return aiQuaternion(q.w, q.x, -q.y, -q.z);
}

// Trunk, legs, shoulders and upper arm joints come from the canonical humanoid at rest; everything
// from the elbow outwards is placed by fixed offsets. Parents must be listed before their
// children, since WriteMannequin looks each parent up in a skeleton it is still filling.
std::vector<BoneSpec> Bones() {
    const Skeleton canonical = HumanoidFactory::CreateSkeleton();
    SkeletonPose rest;
    rest.SetToRest(canonical);
    std::vector<RigidTransform> world;
    // Turns the parent-relative rest pose into model space, the space BoneSpec joints are given
    // in.
    ComputeWorldPose(canonical, rest, {}, world);
    auto at = [&](H h) { return world[canonical.Bone(h)].position; };

    std::vector<BoneSpec> b = {
        {"root", "", {0, 0, 0}},
        {"pelvis", "root", at(H::Hips)},
        {"spine_01", "pelvis", at(H::Spine)},
        {"spine_02", "spine_01", at(H::Chest)},
        {"spine_03", "spine_02", at(H::UpperChest)},
        {"neck_01", "spine_03", at(H::Neck)},
        {"head", "neck_01", at(H::Head)},
        {"head_end", "head", at(H::Head) + glm::vec3(0, 0.125f, 0)},
    };
    for (int side = 0; side < 2; ++side) {
        const std::string s = side == 0 ? "_l" : "_r";
        // The sign makes one set of offsets serve both arms: x times a length always points away
        // from the body.
        const float x = side == 0 ? -1.0f : 1.0f; // left is -X
        const glm::vec3 shoulder = at(side == 0 ? H::LeftShoulder : H::RightShoulder);
        const glm::vec3 upper = at(side == 0 ? H::LeftUpperArm : H::RightUpperArm);
        // Arms out in a T: the rest pose that the import has to lower.
        const glm::vec3 lower = upper + glm::vec3(x * 0.29f, 0, 0);
        // For a right upper arm joint at x = 0.2 the elbow lands at 0.49 and the hand at 0.75.
        const glm::vec3 hand = lower + glm::vec3(x * 0.26f, 0, 0);
        b.push_back({"clavicle" + s, "spine_03", shoulder});
        b.push_back({"upperarm" + s, "clavicle" + s, upper});
        b.push_back({"lowerarm" + s, "upperarm" + s, lower});
        // Halfway down the forearm, and listed before the hand, so it is the forearm's first
        // child; Segments has to skip it by name for that reason.
        b.push_back({"lowerarm_twist_01" + s, "lowerarm" + s, (lower + hand) * 0.5f});
        b.push_back({"hand" + s, "lowerarm" + s, hand});
        // Offsets of each finger's base from the hand joint: `forward` along +Z, `reach` outwards
        // along the arm.
        const struct {
            const char* name;
            float forward;
            float reach;
        } fingers[] = {{"thumb", 0.035f, 0.035f},
                       {"index", 0.022f, 0.09f},
                       {"middle", 0.007f, 0.095f},
                       {"ring", -0.008f, 0.09f},
                       {"pinky", -0.022f, 0.08f}};
        for (const auto& f : fingers) {
            // Told apart by its first letter alone, so another name starting with t in this table
            // would be treated as a thumb too.
            const bool thumb = f.name[0] == 't';
            const glm::vec3 base = hand + glm::vec3(x * f.reach, thumb ? -0.02f : 0.0f, f.forward);
            // A relaxed hand: the fingers bend towards the palm (down, in the T), so a hand on a grip
            // closes round it instead of pointing past it; the animation leaves fingers at rest.
            const float curl = glm::radians(thumb ? 20.0f : 55.0f);
            b.push_back({std::string(f.name) + "_01" + s, "hand" + s, base});
            // The second joint lies 3.5 cm on, in the curled direction: at 55 degrees that is
            // about 2.0 cm outwards and 2.9 cm down. The thumb also goes 1.2 cm forward.
            b.push_back({std::string(f.name) + "_02" + s, std::string(f.name) + "_01" + s,
                         base + glm::vec3(x * 0.035f * std::cos(curl), -0.035f * std::sin(curl),
                                          thumb ? 0.012f : 0.0f)});
        }
        b.push_back({"thigh" + s, "pelvis", at(side == 0 ? H::LeftUpperLeg : H::RightUpperLeg)});
        b.push_back({"calf" + s, "thigh" + s, at(side == 0 ? H::LeftLowerLeg : H::RightLowerLeg)});
        b.push_back({"foot" + s, "calf" + s, at(side == 0 ? H::LeftFoot : H::RightFoot)});
        b.push_back({"ball" + s, "foot" + s, at(side == 0 ? H::LeftToes : H::RightToes)});
    }
    return b;
}

// An unknown name yields the first bone, which is the root at the origin, without any error, so
// names have to be spelled exactly as in Bones. The list must not be empty, and the reference
// lives only as long as it does.
const BoneSpec& Find(const std::vector<BoneSpec>& bones, const std::string& name) {
    for (const BoneSpec& b : bones)
        if (b.name == name) return b;
    return bones.front();
}

// Lays the body out relative to the joints, so the shapes follow when Bones moves a joint. The
// initialisers go by the order of Tube's members: owner, ends, radii, section, material, weights.
std::vector<Tube> Tubes(const std::vector<BoneSpec>& b) {
    auto j = [&](const std::string& n) { return Find(b, n).joint; };
    // On upright tubes the section reads as width, then depth: the torso is 0.15 * 0.75 = 0.1125
    // deep at its lower end, against 0.15 * 0.7 = 0.105 for the trousers beneath it.
    std::vector<Tube> t = {
        {"spine_02",
         j("pelvis") - glm::vec3(0, 0.06f, 0),
         j("spine_03") + glm::vec3(0, 0.1f, 0),
         0.15f,
         0.16f,
         {1.2f, 0.75f},
         Shirt,
         {"pelvis", "spine_01", "spine_02", "spine_03"}},
        {"pelvis",
         j("pelvis") + glm::vec3(0, 0.02f, 0),
         j("pelvis") - glm::vec3(0, 0.1f, 0),
         0.15f,
         0.14f,
         {1.15f, 0.7f}, // shallower than the torso, so the trousers stay under the shirt
         Trousers,
         {"pelvis", "spine_01", "thigh_l", "thigh_r"}},
        {"neck_01",
         j("neck_01"),
         j("head") + glm::vec3(0, 0.02f, 0),
         0.05f,
         0.05f,
         {1, 1},
         Skin,
         {"spine_03", "neck_01", "head"}},
        {"head",
         j("head") + glm::vec3(0, 0.01f, 0.015f),
         j("head_end") + glm::vec3(0, 0, 0.015f),
         0.095f,
         0.095f,
         {0.85f, 1.0f},
         Skin,
         {"head"}},
    };
    for (const std::string s : {"_l", "_r"}) {
        const float x = s == "_l" ? -1.0f : 1.0f;
        t.push_back({"clavicle" + s,
                     j("clavicle" + s),
                     j("upperarm" + s),
                     0.06f,
                     0.055f,
                     {1, 1},
                     Shirt,
                     {"spine_03", "clavicle" + s, "upperarm" + s}});
        // Listing the bones on both sides of the limb spreads the bend over the shoulder and
        // elbow; with the upper arm alone the tube would stay rigid and open a gap there.
        t.push_back({"upperarm" + s,
                     j("upperarm" + s),
                     j("lowerarm" + s),
                     0.05f,
                     0.043f,
                     {1, 1},
                     Shirt,
                     {"clavicle" + s, "upperarm" + s, "lowerarm" + s}});
        t.push_back({"lowerarm" + s,
                     j("lowerarm" + s),
                     j("hand" + s),
                     0.043f,
                     0.034f,
                     {1, 1},
                     Skin,
                     {"upperarm" + s, "lowerarm" + s, "hand" + s}});
        t.push_back({"hand" + s,
                     j("hand" + s),
                     j("hand" + s) + glm::vec3(x * 0.08f, 0, 0),
                     0.035f,
                     0.032f,
                     {0.45f, 1.0f},
                     Skin,
                     {"lowerarm" + s, "hand" + s}});
        for (const char* f : {"thumb", "index", "middle", "ring", "pinky"}) {
            const std::string a = std::string(f) + "_01" + s, c = std::string(f) + "_02" + s;
            // Fingers have only two bones, so the tip is carried 3 cm past the second joint in the
            // same direction.
            const glm::vec3 tip = j(c) + glm::normalize(j(c) - j(a)) * 0.03f;
            t.push_back({a, j(a), tip, 0.011f, 0.009f, {1, 1}, Skin, {"hand" + s, a, c}});
        }
        t.push_back({"thigh" + s,
                     j("thigh" + s),
                     j("calf" + s),
                     0.08f,
                     0.058f,
                     {1, 1},
                     Trousers,
                     {"pelvis", "thigh" + s, "calf" + s}});
        t.push_back({"calf" + s,
                     j("calf" + s),
                     j("foot" + s),
                     0.058f,
                     0.042f,
                     {1, 1},
                     Trousers,
                     {"thigh" + s, "calf" + s, "foot" + s}});
        // Starts below and behind the ankle to form a heel, since the foot joint itself sits
        // higher up in the leg.
        t.push_back({"foot" + s,
                     j("foot" + s) + glm::vec3(0, -0.035f, -0.04f),
                     j("ball" + s) + glm::vec3(0, 0.01f, 0),
                     0.045f,
                     0.04f,
                     {1.0f, 0.8f},
                     Shoes,
                     {"calf" + s, "foot" + s, "ball" + s}});
        // Toes have no bone beyond the ball, so the tube simply runs 6 cm forward along +Z.
        t.push_back({"ball" + s,
                     j("ball" + s) + glm::vec3(0, 0.01f, 0),
                     j("ball" + s) + glm::vec3(0, 0.01f, 0.06f),
                     0.035f,
                     0.03f,
                     {1.0f, 0.7f},
                     Shoes,
                     {"foot" + s, "ball" + s}});
    }
    return t;
}

// Where each bone runs, for weighing: from its joint to its first child's (or on along its parent).
struct Segment {
    glm::vec3 a, b;
};
// The first child listed decides where a bone points: spine_03 runs to the neck, not to a
// clavicle, and the forearm runs to the hand because twist bones are passed over. Reordering Bones
// therefore changes the skin weights.
std::map<std::string, Segment> Segments(const std::vector<BoneSpec>& bones) {
    std::map<std::string, Segment> out;
    for (const BoneSpec& bone : bones) {
        const BoneSpec* child = nullptr;
        for (const BoneSpec& c : bones)
            if (c.parent == bone.name && c.name.find("twist") == std::string::npos) {
                child = &c;
                break;
            }
        // Used as it is only by a childless bone that has no parent or lies on its parent's joint,
        // where no direction can be derived.
        glm::vec3 end = bone.joint + glm::vec3(0, 0.05f, 0);
        if (child) {
            end = child->joint;
        } else if (!bone.parent.empty()) {
            const glm::vec3 d = bone.joint - Find(bones, bone.parent).joint;
            // A bone without children continues 3 cm in the direction from its parent; the length
            // test keeps normalize away from a zero vector.
            if (glm::dot(d, d) > 1e-8f) end = bone.joint + glm::normalize(d) * 0.03f;
        }
        out[bone.name] = {bone.joint, end};
    }
    return out;
}

float DistanceToSegment(const glm::vec3& p, const Segment& s) {
    const glm::vec3 d = s.b - s.a;
    const float len2 = glm::dot(d, d);
    // Clamping limits the nearest point to the segment: for one from x = 0 to 1, a point at x =
    // 1.3 gets t = 1 and distance 0.3. A segment of no length counts as its start point.
    const float t = len2 > 1e-12f ? std::clamp(glm::dot(p - s.a, d) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (s.a + d * t));
}

// Positions, normals, uvs and influences run in parallel, one entry per vertex. The triangle
// lists, one per material, all index into these shared arrays until WriteMannequin splits them.
struct Geometry {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::array<std::pair<int, float>, 4>> influences;
    std::vector<std::uint32_t> triangles[MaterialCount];
};

// Appends one closed tube: rings + 1 rings of `sides` vertices, each with normal, uv and bone
// weights, then the triangles between neighbouring rings. The two axis ends must differ, since the
// axis is divided by its length.
void AddTube(const Tube& tube, const MannequinOptions& o, const std::vector<BoneSpec>& bones,
             const std::map<std::string, Segment>& segments, Geometry& g) {
    glm::vec3 axis = tube.to - tube.from;
    const float length = glm::length(axis);
    axis /= length;
    // The cross product with a parallel vector is zero, so a nearly vertical axis takes z as its
    // helper instead of y.
    const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    // Side axes: u across (x for upright tubes), w the depth.
    glm::vec3 u = glm::normalize(glm::cross(helper, axis));
    const glm::vec3 w = glm::cross(axis, u);
    // The rounded ends reach one radius past the axis ends.
    const glm::vec3 start = tube.from - axis * tube.r0;
    // An upper arm of 0.29 m with radii 0.05 and 0.043 spans 0.383 m; the rings are spaced evenly
    // over that, caps included.
    const float span = length + tube.r0 + tube.r1;
    // The floors keep very small options from producing a tube without volume or recognisable
    // ends.
    const int rings = std::max(o.ringsPerSegment, 4), sides = std::max(o.sides, 6);
    // Tubes share the arrays, so this tube's indices start after the vertices already there.
    const auto base = static_cast<std::uint32_t>(g.positions.size());
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / rings;
        const float along = t * span;
        // Radius along the tube, with a quarter circle at each end that closes it.
        float radius = tube.r0 + (tube.r1 - tube.r0) * std::clamp((along - tube.r0) / length, 0.0f, 1.0f);
        float slope = 0.0f; // normal tilt along the axis at the ends
        if (along < tube.r0) {
            // Runs from 1 at the pole to 0 where the cap meets the straight part. With r0 = 0.05
            // and along = 0.01, e is 0.8 and the radius 0.05 * 0.6 = 0.03.
            const float e = 1.0f - along / tube.r0;
            radius = tube.r0 * std::sqrt(std::max(0.0f, 1.0f - e * e));
            slope = -e;
        } else if (along > tube.r0 + length) {
            const float e = (along - tube.r0 - length) / tube.r1;
            // Rounding can push e slightly past 1 on the last ring; the max keeps the square root
            // from returning NaN.
            radius = tube.r1 * std::sqrt(std::max(0.0f, 1.0f - e * e));
            slope = e;
        }
        for (int s = 0; s < sides; ++s) {
            const float a = 2.0f * 3.14159265f * static_cast<float>(s) / sides;
            const glm::vec3 radial = u * (std::cos(a) * tube.section.x) + w * (std::sin(a) * tube.section.y);
            const glm::vec3 p = start + axis * along + radial * radius;
            // An ellipse's normal divides by the scales where the position multiplies by them. For
            // section (1.2, 0.75) at 45 degrees the point leans towards u, but the normal, about
            // (0.59, 0.94) before normalising, leans towards w.
            const glm::vec3 side =
                glm::normalize(u * (std::cos(a) / tube.section.x) + w * (std::sin(a) / tube.section.y));
            // `side` is perpendicular to the axis, so the square root gives the share that keeps
            // the sum at unit length.
            const glm::vec3 n =
                glm::normalize(side * std::sqrt(std::max(0.0f, 1.0f - slope * slope)) + axis * slope);
            g.positions.push_back(p);
            g.normals.push_back(n);
            g.uvs.push_back({static_cast<float>(s) / sides, t});
            // Weights by distance to the allowed bones: 1 / (d + 2 cm)^4, the strongest four, summing to one.
            std::vector<std::pair<int, float>> near;
            for (const std::string& name : tube.weights) {
                const auto it = segments.find(name);
                if (it == segments.end()) continue;
                // The 2 cm keep a vertex lying on a bone from dividing by zero and soften the
                // falloff: bones 3 cm and 8 cm away weigh 16 to 1, or about 0.94 and 0.06.
                const float d = DistanceToSegment(p, it->second) + 0.02f;
                int index = 0;
                // Ends because the names in `segments` come from this same bone list; the position
                // found is the index stored in the influences.
                while (bones[index].name != name)
                    ++index;
                near.push_back({index, 1.0f / (d * d * d * d)});
            }
            // Strongest first, so that the cut to four drops the least important bones.
            std::sort(near.begin(), near.end(), [](auto& x, auto& y) { return x.second > y.second; });
            // Unused slots stay at bone 0 with weight 0; WriteMannequin leaves out zero weights,
            // so they never tie a vertex to the root.
            std::array<std::pair<int, float>, 4> four{};
            float sum = 0.0f;
            for (size_t k = 0; k < 4 && k < near.size(); ++k) {
                four[k] = near[k];
                sum += near[k].second;
            }
            for (auto& [bone, weight] : four)
                weight /= sum;
            g.influences.push_back(four);
        }
    }
    auto& tris = g.triangles[tube.material];
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            // a and b are neighbours on this ring, c and d lie above them on the next. The modulo
            // closes the tube: with 12 sides, s = 11 joins back to s = 0.
            const std::uint32_t a = base + r * sides + s, b = base + r * sides + (s + 1) % sides;
            const std::uint32_t c = a + sides, d = b + sides;
            for (const std::array<std::uint32_t, 3>& tri :
                 {std::array<std::uint32_t, 3>{a, b, d}, {a, d, c}}) {
                // Our winding: a face looks where cross(b - a, c - a) points, outward here.
                const glm::vec3 n = glm::cross(g.positions[tri[1]] - g.positions[tri[0]],
                                               g.positions[tri[2]] - g.positions[tri[0]]);
                const glm::vec3 out = g.normals[tri[0]] + g.normals[tri[1]] + g.normals[tri[2]];
                // On a pole ring all vertices coincide, so one triangle of each quad has no area
                // there while the other one closes the cap.
                if (glm::dot(n, n) < 1e-14f) continue; // collapsed at the closed ends
                // The vertex normals decide which way round the corners go, so the result does not
                // depend on the direction of the axis or of u and w.
                if (glm::dot(n, out) >= 0)
                    tris.insert(tris.end(), {tri[0], tri[1], tri[2]});
                else
                    tris.insert(tris.end(), {tri[0], tri[2], tri[1]});
            }
        }
}

aiMatrix4x4 Translation(const glm::vec3& ours) {
    aiMatrix4x4 m;
    aiMatrix4x4::Translation(ToFile(ours), m);
    return m;
}

// Returns a new node named `parent` with its whole subtree beneath it. A node's own translation is
// set by the caller one level up, so the topmost one keeps the identity, which suits a root joint
// at the origin. The caller owns the result until it is hung into a scene.
aiNode* BuildNodes(const std::vector<BoneSpec>& bones, const std::string& parent,
                   const glm::vec3& parentJoint) {
    std::vector<aiNode*> children;
    for (const BoneSpec& b : bones)
        if (b.parent == parent && !parent.empty()) {
            aiNode* n = BuildNodes(bones, b.name, b.joint);
            n->mTransformation = Translation(b.joint - parentJoint);
            children.push_back(n);
        }
    auto* node = new aiNode(parent);
    // addChildren copies the pointers and sets each child's parent, so the local vector may go
    // afterwards.
    if (!children.empty()) node->addChildren(static_cast<unsigned>(children.size()), children.data());
    return node;
}

// The colour and the optional map are stored under both the classic diffuse and the base colour
// keys, so code reading either finds them. AddProperty copies its data; the locals need not
// outlive the call.
aiMaterial* MakeMaterial(const char* name, glm::vec3 rgb, const char* map = nullptr) {
    auto* m = new aiMaterial();
    aiString n(name);
    m->AddProperty(&n, AI_MATKEY_NAME);
    const aiColor4D c(rgb.x, rgb.y, rgb.z, 1.0f);
    m->AddProperty(&c, 1, AI_MATKEY_COLOR_DIFFUSE);
    m->AddProperty(&c, 1, AI_MATKEY_BASE_COLOR);
    if (map) {
        const aiString path(map);
        m->AddProperty(&path, AI_MATKEY_TEXTURE(aiTextureType_DIFFUSE, 0));
        m->AddProperty(&path, AI_MATKEY_TEXTURE(aiTextureType_BASE_COLOR, 0));
    }
    return m;
}

// The shirt's fabric: grey-scale bands across each tube (v runs along it) over a fine weave, so the
// material's colour shows through in stripes. Embedded as PNG (the file's texture 0).
aiTexture* MakeFabric() {
    constexpr int kSide = 32;
    std::vector<std::uint8_t> rgba(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Bands are four rows high: rows 0..3 at 255, rows 4..7 at 150, and so on. The weave
            // darkens every other pixel by 18, to 237 and 132.
            const int band = (y / 4) % 2 == 0 ? 255 : 150;
            const int value = band - ((x + y) % 2) * 18;
            std::uint8_t* p = &rgba[(y * kSide + x) * 4];
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(value);
            p[3] = 255;
        }
    const std::vector<std::uint8_t> png = EncodePng(kSide, kSide, rgba);
    auto* t = new aiTexture();
    t->mWidth = static_cast<unsigned>(png.size()); // compressed: mWidth bytes, mHeight 0
    t->mHeight = 0;
    std::snprintf(t->achFormatHint, sizeof(t->achFormatHint), "png");
    t->mFilename = aiString("fabric.png");
    // The storage is counted in four-byte texels, so the size is rounded up: 1001 bytes of PNG
    // take 251 texels. aiTexture releases the array itself.
    t->pcData = new aiTexel[(png.size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
    std::memcpy(t->pcData, png.data(), png.size());
    return t;
}

} // namespace

// Returns false with `error` set when the bones cannot be mapped, a clip is refused or unreadable,
// or the file cannot be written. The destination is touched only by the final rename. Triangles
// are added to the summary while its other counts are overwritten, so the caller should pass a
// fresh one.
bool WriteMannequin(const std::filesystem::path& path, const MannequinOptions& options,
                    MannequinSummary& summary, std::string& error) {
    const std::vector<BoneSpec> bones = Bones();
    const auto segments = Segments(bones);
    Geometry g;
    for (const Tube& tube : Tubes(bones))
        AddTube(tube, options, bones, segments, g);

    // Our skeleton of the same bones, for turning the character's clips into the mannequin's keys.
    Skeleton skeleton;
    for (const BoneSpec& b : bones) {
        const int parent = b.parent.empty() ? -1 : skeleton.Find(b.parent);
        // An index from the skeleton is used on `bones` here, which holds only while both are
        // filled in the same order.
        const glm::vec3 parentJoint = parent < 0 ? glm::vec3(0) : bones[parent].joint;
        skeleton.AddBone(b.name, parent, {b.joint - parentJoint, glm::quat(1, 0, 0, 0)});
    }
    const HumanoidMapResult map = MapHumanoidByNames(skeleton, {}, "mannequin");
    if (!map.error.empty()) {
        error = map.error;
        return false;
    }
    // Has to be stored before the next call, which receives nothing but the skeleton.
    skeleton.humanoid = map.bones;
    const HumanoidRetarget retarget = BuildHumanoidRetarget(skeleton);

    // The scene owns what is hung into it and frees nodes, meshes, materials and textures when it
    // is destroyed, hence the plain new calls below.
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("Scene");
    aiNode* rootBone = BuildNodes(bones, "root", glm::vec3(0));
    // The body is a sibling of the root bone, so moving bones reaches it through the skin weights
    // and not a second time through its node.
    aiNode* body = new aiNode("Mannequin");
    aiNode* top[] = {rootBone, body};
    scene->mRootNode->addChildren(2, top);

    const char* materialNames[MaterialCount] = {"Skin", "Shirt", "Trousers", "Shoes"};
    const glm::vec3 colours[MaterialCount] = {
        {0.87f, 0.72f, 0.6f}, {0.25f, 0.42f, 0.7f}, {0.2f, 0.2f, 0.25f}, {0.1f, 0.1f, 0.1f}};
    scene->mNumMaterials = MaterialCount;
    scene->mMaterials = new aiMaterial*[MaterialCount];
    // "*0" is Assimp's way of naming the scene's first embedded texture; only the shirt uses it.
    for (int m = 0; m < MaterialCount; ++m)
        scene->mMaterials[m] = MakeMaterial(materialNames[m], colours[m], m == Shirt ? "*0" : nullptr);
    scene->mNumTextures = 1;
    scene->mTextures = new aiTexture*[1];
    scene->mTextures[0] = MakeFabric();

    // One mesh per material, each with its own vertices and the bones that weigh on them.
    scene->mNumMeshes = MaterialCount;
    scene->mMeshes = new aiMesh*[MaterialCount];
    body->mNumMeshes = MaterialCount;
    body->mMeshes = new unsigned[MaterialCount];
    for (int m = 0; m < MaterialCount; ++m) {
        body->mMeshes[m] = m;
        const auto& tris = g.triangles[m];
        // Maps a shared vertex index to this mesh's own, -1 meaning not taken yet; `used` is the
        // reverse. If the first triangle is (40, 41, 57), those become 0, 1 and 2.
        std::vector<int> remap(g.positions.size(), -1);
        std::vector<std::uint32_t> used;
        for (std::uint32_t i : tris)
            if (remap[i] < 0) {
                remap[i] = static_cast<int>(used.size());
                used.push_back(i);
            }
        auto* mesh = new aiMesh();
        scene->mMeshes[m] = mesh;
        mesh->mName = aiString(std::string("Mannequin ") + materialNames[m]);
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        mesh->mMaterialIndex = m;
        mesh->mNumVertices = static_cast<unsigned>(used.size());
        mesh->mVertices = new aiVector3D[used.size()];
        mesh->mNormals = new aiVector3D[used.size()];
        mesh->mTextureCoords[0] = new aiVector3D[used.size()];
        mesh->mNumUVComponents[0] = 2;
        // Collected per bone because Assimp stores weights that way round. Only bones that weigh
        // on this mesh get an entry.
        std::map<int, std::vector<aiVertexWeight>> weights;
        for (size_t k = 0; k < used.size(); ++k) {
            mesh->mVertices[k] = ToFile(g.positions[used[k]]);
            mesh->mNormals[k] = ToFile(g.normals[used[k]]);
            mesh->mTextureCoords[0][k] = aiVector3D(g.uvs[used[k]].x, g.uvs[used[k]].y, 0);
            for (const auto& [bone, weight] : g.influences[used[k]])
                if (weight > 0) weights[bone].push_back(aiVertexWeight(static_cast<unsigned>(k), weight));
        }
        mesh->mNumFaces = static_cast<unsigned>(tris.size() / 3);
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            aiFace& face = mesh->mFaces[f];
            face.mNumIndices = 3;
            face.mIndices = new unsigned[3];
            // The mirror into the file's axes turns faces over: swap two corners to keep the front.
            face.mIndices[0] = remap[tris[3 * f]];
            face.mIndices[1] = remap[tris[3 * f + 2]];
            face.mIndices[2] = remap[tris[3 * f + 1]];
        }
        mesh->mNumBones = static_cast<unsigned>(weights.size());
        mesh->mBones = new aiBone*[mesh->mNumBones];
        unsigned b = 0;
        for (auto& [bone, list] : weights) {
            auto* out = new aiBone();
            out->mName = aiString(bones[bone].name);
            // The offset takes a vertex from model space into the bone's space: for a joint at
            // height 1 it moves everything down by 1.
            out->mOffsetMatrix = Translation(-bones[bone].joint); // rest rotations are the identity
            out->mNumWeights = static_cast<unsigned>(list.size());
            out->mWeights = new aiVertexWeight[list.size()];
            std::copy(list.begin(), list.end(), out->mWeights);
            mesh->mBones[b++] = out;
        }
        summary.triangles += static_cast<int>(mesh->mNumFaces);
    }
    summary.vertices = static_cast<int>(g.positions.size());
    summary.bones = static_cast<int>(bones.size());

    // The character's clips, retargeted onto these bones and keyed in the file's axes.
    std::vector<aiAnimation*> animations;
    for (const std::string& clipName : options.clips) {
        const auto file = SafeContentPath(clipName, "anim/clips", "json");
        if (!file) {
            error = "clip name '" + clipName + "' refused";
            return false;
        }
        const ClipLoadResult loaded = LoadAnimationClip(*file);
        if (!loaded) {
            error = loaded.error;
            return false;
        }
        const AnimationClip& clip = *loaded.clip;
        // One key more than the intervals, so both ends are covered: 1.5 s at 30 per second gives
        // 46. At least two, because the time step below divides by samples - 1.
        const int samples = std::max(2, static_cast<int>(std::ceil(clip.length * options.sampleRate)) + 1);
        auto* anim = new aiAnimation();
        anim->mName = aiString(clipName);
        // Ticks are milliseconds; the duration and key times below carry the same factor of 1000
        // and have to change together with this.
        anim->mTicksPerSecond = 1000.0;
        anim->mDuration = clip.length * 1000.0;
        // Only the mapped bones move; fingers, twist and end bones keep their rest.
        std::vector<int> moving;
        // A negative entry marks a human bone that has no counterpart in this skeleton.
        for (int h = 0; h < kHumanBodyBoneCount; ++h)
            if (skeleton.humanoid[h] >= 0) moving.push_back(skeleton.humanoid[h]);
        anim->mNumChannels = static_cast<unsigned>(moving.size());
        anim->mChannels = new aiNodeAnim*[anim->mNumChannels];
        for (size_t c = 0; c < moving.size(); ++c) {
            auto* ch = new aiNodeAnim();
            ch->mNodeName = aiString(skeleton.names[moving[c]]);
            ch->mNumPositionKeys = ch->mNumRotationKeys = static_cast<unsigned>(samples);
            ch->mPositionKeys = new aiVectorKey[samples];
            ch->mRotationKeys = new aiQuatKey[samples];
            ch->mNumScalingKeys = 1;
            // Bones never change size, so one key at time 0 serves the whole clip.
            ch->mScalingKeys = new aiVectorKey[1];
            ch->mScalingKeys[0] = aiVectorKey(0.0, aiVector3D(1, 1, 1));
            anim->mChannels[c] = ch;
        }
        CanonicalPose canonical;
        SkeletonPose pose;
        std::vector<RigidTransform> scratch;
        for (int k = 0; k < samples; ++k) {
            // Spreads the keys evenly with the last exactly at the clip's end, even when its
            // length is no multiple of the sample interval.
            const float t = clip.length * static_cast<float>(k) / static_cast<float>(samples - 1);
            // Started afresh for each key, so bones the clip has no track for keep their default
            // instead of something left from the key before.
            canonical = CanonicalPose();
            // Stands unless the clip has its own hips track, which replaces it below.
            canonical.hips = retarget.hipsRest;
            for (const BoneRotationTrack& track : clip.rotations)
                canonical.local[static_cast<int>(track.bone)] = track.curve.Sample(t);
            if (!clip.hipsPosition.Empty()) canonical.hips = clip.hipsPosition.Sample(t);
            CanonicalToSkeleton(skeleton, retarget, canonical, pose, scratch);
            for (size_t c = 0; c < moving.size(); ++c) {
                // Local transforms are looked up by skeleton index, while the channels are
                // numbered by place in `moving`.
                const RigidTransform& local = pose.local[moving[c]];
                anim->mChannels[c]->mPositionKeys[k] = aiVectorKey(t * 1000.0, ToFile(local.position));
                anim->mChannels[c]->mRotationKeys[k] = aiQuatKey(t * 1000.0, ToFile(local.rotation));
            }
        }
        animations.push_back(anim);
    }
    scene->mNumAnimations = static_cast<unsigned>(animations.size());
    scene->mAnimations = new aiAnimation*[animations.size()];
    // From here on the scene owns the animations; the vector held only the pointers.
    std::copy(animations.begin(), animations.end(), scene->mAnimations);
    summary.animations = static_cast<int>(animations.size());

    // Placed next to the destination so the rename stays on one file system. The format is passed
    // as "glb2", so the odd ending does not matter to the exporter.
    const std::filesystem::path temporary = path.string() + ".tmp" + std::to_string(::getpid());
    Assimp::Exporter exporter;
    if (exporter.Export(scene.get(), "glb2", temporary.string()) != AI_SUCCESS) {
        error = "cannot write '" + path.string() + "': " + exporter.GetErrorString();
        std::error_code ec;
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        // Built before the removal, which reuses ec and would overwrite the reason.
        error = "cannot write '" + path.string() + "': " + ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace vorn
