// HumanoidBody: bone objects and shaped parts for the demo character.

#include "engine/animation/HumanoidBody.h"

#include "engine/animation/Animator.h"
#include "engine/animation/HumanoidFactory.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace vorn {

// Only the settings are registered. The bones, the parts and the built flag are not listed,
// because Build works them out again from these values and from the child objects it finds.
VORN_COMPONENT(HumanoidBody, VORN_FIELD(height), VORN_FIELD(skinColor), VORN_FIELD(shirtColor),
               VORN_FIELD(trousersColor), VORN_FIELD(shoesColor), VORN_FIELD(createParts),
               VORN_FIELD(attachRenderers));

namespace {

enum class Cloth { Skin, Shirt, Trousers, Shoes };

// The default stands for the torso, the shoulders and the arms, so a bone added to the enum gets
// the shirt colour until it has a case of its own.
Cloth ClothOf(HumanBodyBones b) {
    switch (b) {
    case HumanBodyBones::Head:
    case HumanBodyBones::Neck:
    case HumanBodyBones::LeftHand:
    case HumanBodyBones::RightHand:
        return Cloth::Skin;
    case HumanBodyBones::Hips:
    case HumanBodyBones::LeftUpperLeg:
    case HumanBodyBones::RightUpperLeg:
    case HumanBodyBones::LeftLowerLeg:
    case HumanBodyBones::RightLowerLeg:
        return Cloth::Trousers;
    case HumanBodyBones::LeftFoot:
    case HumanBodyBones::RightFoot:
    case HumanBodyBones::LeftToes:
    case HumanBodyBones::RightToes:
        return Cloth::Shoes;
    default:
        return Cloth::Shirt;
    }
}

const char* ShapeMesh(BodyPartShape shape) {
    switch (shape) {
    case BodyPartShape::Capsule:
        return "Capsule";
    case BodyPartShape::Box:
        return "Cube";
    case BodyPartShape::Sphere:
        return "Sphere";
    }
    // Reached only for a value outside the enum; the switch has no default.
    return "Capsule";
}

// Metres the render's primitive spans at scale 1: the capsule is 1 m across and 2 m tall along Y.
Vector3 ShapeMeshSize(BodyPartShape shape) {
    // Build divides a part's size by this to get its scale. The head at 1.8 m is 0.165 x 0.22 x
    // 0.205 m, which gives a scale of (0.165, 0.11, 0.205): the Y scale is halved because the mesh
    // is 2 m tall.
    return shape == BodyPartShape::Capsule ? Vector3(1.0f, 2.0f, 1.0f) : Vector3(1.0f);
}

// Sets a registered field when it has the expected value type; false otherwise.
template <class V>
bool SetField(Component& c, const ComponentType& type, std::string_view name, const V& value) {
    const FieldInfo* f = type.FindField(name);
    // The address of the ops table serves as the type check and must match before the cast below.
    // V has to be exactly the field's type, which is why the mesh name is passed as a std::string
    // and not as a const char*.
    if (!f || f->ops != &OpsFor<V>()) return false;
    *static_cast<V*>(f->address(&c)) = value;
    return true;
}

// A MeshFilter and a MeshRenderer on a part object that is not awake yet, by registered type name.
void AttachRenderers(GameObject& part, const HumanoidPart& info) {
    const ComponentType* filter = TypeRegistry::Find("MeshFilter");
    const ComponentType* renderer = TypeRegistry::Find("MeshRenderer");
    // Both types or neither: a part never gets a filter without a registered renderer.
    if (!filter || !renderer) return;
    if (Component* f = part.AddComponent(*filter))
        SetField(*f, *filter, "mesh", std::string(ShapeMesh(info.shape)));
    if (Component* r = part.AddComponent(*renderer)) SetField(*r, *renderer, "color", info.color);
}

std::string PartName(HumanBodyBones b) {
    return std::string(HumanBodyBoneName(b)) + " Part";
}

} // namespace

Transform* HumanoidBody::bone(HumanBodyBones b) const {
    // A negative value becomes huge as size_t, so the one comparison rejects both ends of the
    // range. Before Build the vector is empty and every bone gives null.
    const auto i = static_cast<std::size_t>(b);
    return i < bones_.size() ? bones_[i] : nullptr;
}

void HumanoidBody::Build() {
    if (built_) return;
    // Set before any object is created or woken, so a call that comes back here during the build
    // returns at once.
    built_ = true;
    const HumanoidSettings settings{height};
    const Skeleton skeleton = HumanoidFactory::CreateSkeleton(settings);
    Transform& root = transform();
    World& world = gameObject().world();
    bones_.assign(kHumanBodyBoneCount, nullptr);

    // A copy of a built body already carries its bones and parts: adopt them.
    const bool adopt = root.Find("Hips") != nullptr;
    // Relies on the skeleton listing parents before their children: a bone's parent must already
    // be in bones_ when its turn comes.
    for (int i = 0; i < skeleton.BoneCount(); ++i) {
        const int parent = skeleton.parents[i];
        Transform* parentT = parent < 0 ? &root : nullptr;
        // A parent is a skeleton index while bones_ is indexed by HumanBodyBones, so the humanoid
        // map is searched backwards. For Spine the parent is the index of Hips, and the match
        // yields bones_[Hips].
        if (parent >= 0)
            for (int b = 0; b < kHumanBodyBoneCount; ++b)
                if (skeleton.humanoid[b] == parent) parentT = bones_[b];
        // When adopting, a bone that was not found stays null, and everything below it is skipped
        // here.
        if (!parentT) continue;
        int human = -1;
        for (int b = 0; b < kHumanBodyBoneCount; ++b)
            if (skeleton.humanoid[b] == i) human = b;
        // An adopted body is only searched, never completed: a missing bone is not created.
        Transform* t = adopt ? parentT->Find(skeleton.names[i]) : nullptr;
        if (!t && !adopt) {
            GameObject& go = world.CreateGameObject(skeleton.names[i], parentT);
            go.SetLayer(gameObject().layer());
            t = &go.transform();
        }
        // Adopted bones may hold a copied pose: back to rest, which the animator binds as its rest.
        if (t) t->SetLocalPositionAndRotation(skeleton.rest[i].position, skeleton.rest[i].rotation);
        if (human >= 0) bones_[human] = t;
    }

    parts_.clear();
    if (createParts)
        for (const HumanoidBodyPart& p : HumanoidFactory::CreateBodyParts(skeleton, settings)) {
            // The part names its bone by skeleton index; this turns it back into the
            // HumanBodyBones value that the colour, the name and bones_ need.
            int human = -1;
            for (int b = 0; b < kHumanBodyBoneCount; ++b)
                if (skeleton.humanoid[b] == p.bone) human = b;
            if (human < 0 || !bones_[human]) continue;
            const auto hb = static_cast<HumanBodyBones>(human);
            const Vector3 axis = p.end - p.start;
            const float length = Magnitude(axis);
            HumanoidPart part;
            part.bone = hb;
            part.shape = BodyPartShape::Capsule;
            // The round ends reach one radius past each joint, hence length + 2 * radius. The
            // upper arm at 1.8 m is 0.29 + 2 * 0.05 = 0.39 m long, and its zero section makes it
            // 0.10 m wide and deep.
            part.size = Vector3(p.section.x > 0.0f ? p.section.x : 2.0f * p.radius, length + 2.0f * p.radius,
                                p.section.y > 0.0f ? p.section.y : 2.0f * p.radius);
            switch (ClothOf(hb)) {
            case Cloth::Skin:
                part.color = skinColor;
                break;
            case Cloth::Shirt:
                part.color = shirtColor;
                break;
            case Cloth::Trousers:
                part.color = trousersColor;
                break;
            case Cloth::Shoes:
                part.color = shoesColor;
                break;
            }
            // For an adopted part only the transform is looked up; its pose, scale and renderers
            // stay as they are, while size and colour in the list come from the current settings.
            Transform* t = adopt ? bones_[human]->Find(PartName(hb)) : nullptr;
            if (!t && !adopt) {
                GameObject* go = nullptr;
                {
                    // Built asleep so the render components wake with their settings in place.
                    World::NoWakeScope asleep(world);
                    go = &world.CreateGameObject(PartName(hb), bones_[human]);
                    go->SetLayer(gameObject().layer());
                    t = &go->transform();
                    // A part whose ends coincide has no direction; the threshold avoids a division
                    // by zero and leaves it upright.
                    const Quaternion along = length > 1e-5f ? FromToRotation(Vector3(0, 1, 0), axis / length)
                                                            : QuaternionIdentity();
                    // The object sits halfway between the ends, for the upper arm at (0, -0.145,
                    // 0) from its joint.
                    t->SetLocalPositionAndRotation((p.start + p.end) * 0.5f, along);
                    t->SetLocalScale(part.size / ShapeMeshSize(part.shape));
                    if (attachRenderers) AttachRenderers(*go, part);
                }
                // Must come after the scope above has closed. While the world is still building,
                // the object is not woken here.
                if (!world.building()) world.Wake(*go);
            }
            part.bodyPart = t;
            if (t) parts_.push_back(part);
        }

    // Comes last, when all bones exist and stand in their rest pose.
    if (Animator* animator = GetComponent<Animator>()) animator->Rebind();
}

} // namespace vorn
