// Vehicle: the car's anti-roll force, the overturn check that turns a vehicle on its side or roof
// back upright, and the correction collider (a non-convex copy of the body mesh on layer 12).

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
        if (IsOverturned) TurnUpright(Clamp(0.3f * Time::deltaTime(), 0.0f, 1.0f));
    } else {
        IsOverturned = false;
    }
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
