// Vehicle: the car's anti-roll force, the overturn check that turns a vehicle on its side or roof
// back upright, the lift out of ground a vehicle has sunk into, and the correction collider (a
// non-convex copy of the body mesh on layer 12).

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshComponents.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/utilities/MeshColliderCorrect.h"
#include "game/vehicles/Vehicle.h"

namespace vorn {

namespace {

constexpr int kCorrectionLayer = 12;

/// Suspension travel of a wheel: 0 fully compressed .. 1 fully extended (also without contact).
float Travel(const WheelCollider& wheel, bool& grounded) {
    WheelHit contact;
    grounded = wheel.GetGroundHit(contact);
    if (!grounded) return 1.0f;
    if (!(wheel.suspensionDistance > 0)) return 0.0f; // a rigid wheel never travels
    const float y = wheel.transform().InverseTransformPoint(contact.point).y;
    return (-y - wheel.radius) / wheel.suspensionDistance;
}

/// The triangles of a render mesh (every sub-mesh) as collider data.
std::shared_ptr<PhysicsMeshData> ColliderData(const Mesh& mesh) {
    auto data = std::make_shared<PhysicsMeshData>();
    data->vertices.assign(mesh.Vertices().begin(), mesh.Vertices().end());
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const auto& indices = mesh.Triangles(s);
        data->indices.insert(data->indices.end(), indices.begin(), indices.end());
    }
    return data;
}

} // namespace

void Vehicle::AntiOverturned() {
    if (WheelColliders.size() < 2) return; // only the two front wheels take part
    WheelCollider& a = *WheelColliders[0];
    WheelCollider& b = *WheelColliders[1];
    bool groundedB = false, groundedA = false;
    const float travelB = Travel(b, groundedB);
    const float travelA = Travel(a, groundedA);
    const float force = (travelB - travelA) * AntiRoll;
    Rigidbody& body = *rb;
    if (groundedB)
        body.AddForceAtPosition(b.transform().up() * -force, b.transform().position(), ForceMode::Force);
    if (groundedA)
        body.AddForceAtPosition(a.transform().up() * force, a.transform().position(), ForceMode::Force);
}

void Vehicle::Overturned() {
    if (!CheckOverturned) return;
    Transform& self = transform();
    const Vector3 centre = self.position() + self.up() * OverturnedCheckOfsset.y +
                           self.right() * OverturnedCheckOfsset.x + self.forward() * OverturnedCheckOfsset.z;
    Collider* touching[1];
    const int count =
        Physics::OverlapBoxNonAlloc(centre, OverturnedCheckScale, touching, 1, self.rotation(), WhatIsGround);
    float roll = self.eulerAngles().z;
    if (roll > 180) roll -= 360;
    if (roll > 45 || roll < -45) {
        if (count > 0) IsOverturned = true;
        if (IsOverturned && !LiesWhereItFell()) {
            TurnUpright(Clamp(0.3f * Time::deltaTime(), 0.0f, 1.0f));
            KeepTurningUpright(count > 0);
        }
    } else {
        IsOverturned = false;
    }
}

void Vehicle::KeepTurningUpright(bool onTheGround) {
    // Each frame's turn is small; resting on an edge or on its roof, gravity and the contact
    // would undo it in the next step and the vehicle would stay where it lies for good. So the
    // body keeps no spin back toward where it lay, and on its roof it rises just clear of the
    // ground (the overturn box stops it within a few tenths of a metre).
    constexpr float kRise = 1.0f; ///< m/s
    Rigidbody& body = *rb;
    const Vector3 up = transform().up();
    Vector3 axis = Cross(up, Vector3Up());
    if (SqrMagnitude(axis) < 1e-6f) axis = transform().forward();
    axis = Normalized(axis);
    const Vector3 spin = body.angularVelocity();
    const float back = Dot(spin, axis);
    if (back < 0) body.SetAngularVelocity(spin - axis * back);
    const Vector3 v = body.velocity();
    if (onTheGround && up.y < 0 && v.y < kRise) body.SetVelocity(Vector3(v.x, kRise, v.z));
}

void Vehicle::SettleWhenFallen() {
    if (TypeOfVehicle != VehicleType::Motorcycle) return;
    // The driving centre of mass sits below the body, which keeps a ridden motorcycle upright
    // but rocks a riderless one from side to side like a toy that cannot lie down; and lying on
    // its side its suspension rays graze the ground at a slant and kick it. Nothing would end it.
    constexpr float kCos45 = 0.70710678f;
    const bool lying = !HasRider() && Dot(transform().up(), Vector3Up()) < kCos45;
    if (lying == lyingDown_) return;
    lyingDown_ = lying;
    for (const Ref<WheelCollider>& ref : WheelColliders) {
        GameObject& holder = ref->gameObject();
        if (&holder != &gameObject()) holder.SetActive(!lying);
    }
    Rigidbody& body = *rb;
    if (lying)
        body.ResetCenterOfMass();
    else if (CenterOfMassPosition)
        body.SetCenterOfMass(CenterOfMassPosition->localPosition());
}

void Vehicle::LiftOutOfGround() {
    Transform& self = transform();
    const Vector3 up = self.up();
    if (up.y < 0.5f) return; // on its side or roof: the overturn recovery's business
    // The segment from a wheel's mount up by its reach lies inside the vehicle's own bulk: any
    // ground surface crossing it is ground the body has sunk into.
    float depth = 0;
    for (const Ref<WheelCollider>& ref : WheelColliders) {
        const WheelCollider& wheel = *ref;
        if (wheel.isGrounded() || !wheel.gameObject().activeInHierarchy()) continue;
        const Vector3 mount = wheel.transform().TransformPoint(wheel.center);
        RaycastHit hit;
        if (Physics::Linecast(mount + up * (wheel.radius + wheel.suspensionDistance), mount, hit,
                              WhatIsGround))
            depth = std::max(depth, Dot(hit.point - mount, up));
    }
    if (!(depth > 0)) return;
    constexpr float kMargin = 0.05f; ///< m above the surface the mounts end at
    self.SetPosition(self.position() + up * (depth + kMargin));
    Rigidbody& body = *rb;
    const Vector3 v = body.velocity();
    const float sinking = Dot(v, up);
    if (sinking < 0) body.SetVelocity(v - up * sinking);
}

void Vehicle::GenerateMeshColliderCorrection() {
    if (!VehicleMesh) {
        Log::Error("Mesh Collider Correct Generate: need a linked mesh");
        return;
    }
    if (MeshColliderCorrect) return;
    GameObject& source = *VehicleMesh;
    const Transform& sourcePose = source.transform();
    GameObject& copy = gameObject().world().Instantiate(source, sourcePose.position(), sourcePose.rotation());
    // The collider takes the body's world size even when the body sits under scaled parents.
    copy.transform().SetLocalScale(sourcePose.lossyScale());

    std::vector<Transform*> tree;
    copy.GetComponentsInChildren<Transform>(tree);
    for (Transform* t : tree)
        if (t != &copy.transform()) gameObject().world().Destroy(t->gameObject());
    if (Collider* own = copy.GetComponent<Collider>()) gameObject().world().DestroyImmediate(*own);

    auto& collider = copy.AddComponent<MeshCollider>();
    collider.SetConvex(false);
    if (const MeshFilter* filter = source.GetComponent<MeshFilter>()) {
        if (const std::shared_ptr<const Mesh> mesh = filter->sharedMesh())
            collider.SetSharedMesh(ColliderData(*mesh));
        else
            collider.SetMesh(filter->mesh);
    }
    MeshColliderCorrect = &collider;
    copy.AddComponent<vorn::MeshColliderCorrect>().Mesh = &source;
    copy.name = "[Mesh Collider Correct]";
    copy.SetLayer(kCorrectionLayer);
    if (MeshFilter* filter = copy.GetComponent<MeshFilter>()) {
        if (MeshRenderer* renderer = copy.GetComponent<MeshRenderer>())
            gameObject().world().DestroyImmediate(*renderer);
        gameObject().world().DestroyImmediate(*filter);
    }
}

void Vehicle::UpdateMeshColliderCorrection() {
    if (!MeshColliderCorrect || !VehicleMesh) return;
    const Transform& body = VehicleMesh->transform();
    MeshColliderCorrect->transform().SetPositionAndRotation(body.position(), body.rotation());
}

} // namespace vorn
