// Physics debug drawing (F3): colliders, wheels (rays and ground hits), joints, the character's
// ground-check box and step probe, and the last step's contacts (a cross at each point, a short line
// along its normal), as lines over the frame from the main camera.
//
// The character lives in game code, which the engine does not link; its probes are read by field
// name from the reflection tables (ThirdPersonController's ground-check and step settings).

#include "engine/inspector/Inspector.h"

#include <cmath>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "engine/editing/Editing.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace vorn {
namespace {

constexpr ImU32 kSolid = IM_COL32(80, 255, 120, 200);
constexpr ImU32 kTrigger = IM_COL32(255, 220, 60, 200);
constexpr ImU32 kWheel = IM_COL32(80, 200, 255, 230);
constexpr ImU32 kHit = IM_COL32(255, 70, 70, 255);
constexpr ImU32 kJoint = IM_COL32(255, 120, 255, 230);
constexpr ImU32 kProbe = IM_COL32(255, 160, 40, 255);
constexpr ImU32 kContact = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kNormal = IM_COL32(255, 60, 60, 255);
constexpr float kContactCross = 0.06f;  ///< m, half the arm of a contact's cross
constexpr float kContactNormal = 0.25f; ///< m, length of its normal line

/// Projects world lines through the main camera into ImGui's display coordinates.
class LinePainter {
public:
    LinePainter(const Camera& camera, ImDrawList& list) : camera_(camera), list_(list) {
        eye_ = camera.transform().position();
        forward_ = camera.transform().forward();
        near_ = std::max(camera.nearClipPlane, 0.01f);
        const ImVec2 display = ImGui::GetIO().DisplaySize;
        scale_ = ImVec2(display.x / std::max(Screen::width(), 1), display.y / std::max(Screen::height(), 1));
        height_ = display.y;
    }

    void Line(Vector3 a, Vector3 b, ImU32 color, float thickness = 1.5f) {
        // Clip against the near plane so points behind the eye do not fold over the screen.
        const float da = glm::dot(a - eye_, forward_) - near_;
        const float db = glm::dot(b - eye_, forward_) - near_;
        if (da < 0 && db < 0) return;
        if (da < 0) a = a + (b - a) * (da / (da - db));
        if (db < 0) b = b + (a - b) * (db / (db - da));
        list_.AddLine(Project(a), Project(b), color, thickness);
    }
    void Point(Vector3 p, ImU32 color) {
        if (glm::dot(p - eye_, forward_) < near_) return;
        list_.AddCircleFilled(Project(p), 4.0f, color);
    }
    void Circle(Vector3 center, Vector3 axisA, Vector3 axisB, float radius, ImU32 color) {
        constexpr int kSegments = 24;
        Vector3 previous = center + axisA * radius;
        for (int i = 1; i <= kSegments; ++i) {
            const float angle = 6.2831853f * i / kSegments;
            const Vector3 next = center + (axisA * std::cos(angle) + axisB * std::sin(angle)) * radius;
            Line(previous, next, color);
            previous = next;
        }
    }
    /// A box given by its centre and three half-axes (world).
    void Box(Vector3 center, Vector3 x, Vector3 y, Vector3 z, ImU32 color) {
        Vector3 corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = center + x * ((i & 1) ? 1.0f : -1.0f) + y * ((i & 2) ? 1.0f : -1.0f) +
                         z * ((i & 4) ? 1.0f : -1.0f);
        for (int i = 0; i < 8; ++i)
            for (int bit = 1; bit < 8; bit <<= 1)
                if (!(i & bit)) Line(corners[i], corners[i | bit], color);
    }

private:
    ImVec2 Project(Vector3 p) const {
        const Vector3 s = camera_.WorldToScreenPoint(p);
        return ImVec2(s.x * scale_.x, height_ - s.y * scale_.y);
    }
    const Camera& camera_;
    ImDrawList& list_;
    Vector3 eye_{0.0f}, forward_{0, 0, 1};
    float near_ = 0.3f;
    ImVec2 scale_{1, 1};
    float height_ = 0;
};

float NumberField(const Component& component, const ComponentType& type, const char* name, float fallback) {
    const FieldInfo* field = type.FindField(name);
    if (!field) return fallback;
    const nlohmann::json value = ReadField(component, *field);
    return value.is_number() ? value.get<float>() : fallback;
}

void DrawCollider(LinePainter& paint, const Collider& collider) {
    const Transform& t = collider.transform();
    const ImU32 color = collider.isTrigger ? kTrigger : kSolid;
    if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
        const Vector3 c = t.TransformPoint(box->center);
        const Vector3 h = box->size * 0.5f;
        paint.Box(c, t.TransformPoint(box->center + Vector3(h.x, 0, 0)) - c,
                  t.TransformPoint(box->center + Vector3(0, h.y, 0)) - c,
                  t.TransformPoint(box->center + Vector3(0, 0, h.z)) - c, color);
    } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
        const Vector3 s = glm::abs(t.lossyScale());
        const float r = sphere->radius * std::max({s.x, s.y, s.z});
        const Vector3 c = t.TransformPoint(sphere->center);
        paint.Circle(c, t.right(), t.up(), r, color);
        paint.Circle(c, t.right(), t.forward(), r, color);
        paint.Circle(c, t.up(), t.forward(), r, color);
    } else if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
        const Vector3 axes[3] = {t.right(), t.up(), t.forward()};
        const Vector3 s = glm::abs(t.lossyScale());
        const int d = std::clamp(capsule->direction, 0, 2);
        const float along = s[d];
        const float r = capsule->radius * std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
        const float half = std::max(capsule->height * along * 0.5f - r, 0.0f);
        const Vector3 c = t.TransformPoint(capsule->center);
        const Vector3 a = axes[d], b1 = axes[(d + 1) % 3], b2 = axes[(d + 2) % 3];
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 end = c + a * (half * side);
            paint.Circle(end, b1, b2, r, color);
            paint.Circle(end, a, b1, r, color);
            paint.Circle(end, a, b2, r, color);
        }
        for (const Vector3& b : {b1, -b1, b2, -b2})
            paint.Line(c - a * half + b * r, c + a * half + b * r, color);
    } else {
        const Bounds bounds = collider.bounds();
        paint.Box(bounds.center, Vector3(bounds.extents.x, 0, 0), Vector3(0, bounds.extents.y, 0),
                  Vector3(0, 0, bounds.extents.z), color);
    }
}

void DrawContacts(LinePainter& paint, const PhysicsWorld& world) {
    const int count = world.LastStepContactCount();
    for (int i = 0; i < count; ++i) {
        const StepContact contact = world.LastStepContact(i);
        for (int j = 0; j < contact.pointCount; ++j) {
            const BodyContactPoint& p = contact.points[j];
            for (const Vector3 arm :
                 {Vector3(kContactCross, 0, 0), Vector3(0, kContactCross, 0), Vector3(0, 0, kContactCross)})
                paint.Line(p.point - arm, p.point + arm, kContact, 2.0f);
            paint.Line(p.point, p.point + p.normal * kContactNormal, kNormal, 2.0f);
        }
    }
}

} // namespace

void Inspector::KeepContactPoints(bool keep) {
    if (PhysicsModule* physics = PhysicsModule::Current()) physics->world().SetKeepRestingContactPoints(keep);
}

void Inspector::DrawPhysics() {
    const Camera* camera = Camera::main();
    if (!camera) return;
    LinePainter paint(*camera, *ImGui::GetBackgroundDrawList());
    World& world = engine_.world();
    const ComponentType* character = TypeRegistry::Find("ThirdPersonController");
    world.ForEachObject([&](GameObject& go) {
        if (!go.activeInHierarchy()) return;
        for (const auto& owned : go.components()) {
            Component* c = owned.get();
            if (auto* collider = dynamic_cast<Collider*>(c)) {
                if (collider->enabled()) DrawCollider(paint, *collider);
            } else if (auto* wheel = dynamic_cast<WheelCollider*>(c)) {
                Vector3 position;
                Quaternion rotation;
                wheel->GetWorldPose(position, rotation);
                const Vector3 right = rotation * Vector3(1, 0, 0);
                paint.Circle(position, rotation * Vector3(0, 1, 0), rotation * Vector3(0, 0, 1),
                             wheel->radius, kWheel);
                // The suspension ray: from the mount down through full travel and the tyre.
                const Vector3 mount = go.transform().position();
                const Vector3 down = -go.transform().up();
                paint.Line(mount, mount + down * (wheel->suspensionDistance + wheel->radius), kWheel, 2.0f);
                paint.Line(position - right * 0.1f, position + right * 0.1f, kWheel);
                WheelHit hit;
                if (wheel->GetGroundHit(hit)) {
                    paint.Point(hit.point, kHit);
                    paint.Line(hit.point, hit.point + hit.normal * 0.3f, kHit);
                }
            } else if (auto* joint = dynamic_cast<Joint*>(c)) {
                const Vector3 anchor = go.transform().TransformPoint(joint->anchor);
                paint.Point(anchor, kJoint);
                paint.Line(anchor, anchor + go.transform().TransformDirection(joint->axis) * 0.15f, kJoint);
                if (Rigidbody* other = joint->connectedBody.get())
                    paint.Line(anchor, other->position(), kJoint);
            } else if (character && TypeRegistry::Of(*c) == character) {
                const Transform& t = go.transform();
                const float radius = NumberField(*c, *character, "GroundCheckRadious", 0.1f);
                const float offset = NumberField(*c, *character, "GroundCheckHeighOfsset", 0.0f);
                const float size = NumberField(*c, *character, "GroundCheckSize", 1.0f);
                paint.Box(t.position() + t.up() * offset, t.right() * radius, t.up() * size,
                          t.forward() * radius, kProbe);
                const float footHeight = NumberField(*c, *character, "FootstepHeight", 0.55f);
                const float forward = NumberField(*c, *character, "ForwardStepOffset", 0.3f);
                const float step = NumberField(*c, *character, "StepHeight", 0.05f);
                const Vector3 origin = t.position() + t.up() * footHeight + t.forward() * forward;
                paint.Line(origin, origin - t.up() * std::max(footHeight - step, 0.0f), kProbe, 2.0f);
                paint.Point(origin, kProbe);
            }
        }
    });
    if (const PhysicsModule* physics = PhysicsModule::Current()) DrawContacts(paint, physics->world());
}

} // namespace vorn
