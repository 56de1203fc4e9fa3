#include "game/destruction/DestructibleObject.h"

#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/render/MeshComponents.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "game/camera/CamPivotController.h"
#include "game/character/ThirdPersonController.h"

namespace vorn {

namespace {

bool IsBullet(const GameObject* object) {
    return object && object->CompareTag("Bullet");
}

Vector3 RandomVector(float range) {
    const float x = Random::Range(-range, range);
    const float y = Random::Range(-range, range);
    const float z = Random::Range(-range, range);
    return {x, y, z};
}

/// Resolves every mesh of a template's tree: a mesh file is read (in a child process first, then
/// imported) on first use, which is tens of milliseconds: at the break it would be a visible hitch.
void ResolveMeshes(const Transform& t) {
    if (const auto* filter = t.gameObject().GetComponent<MeshFilter>()) filter->sharedMesh();
    for (int i = 0; i < t.childCount(); ++i)
        ResolveMeshes(*t.GetChild(i));
}

} // namespace

void DestructibleObject::Start() {
    if (const GameObject* fractured = FracturedObject.get()) ResolveMeshes(fractured->transform());
}

void DestructibleObject::OnTriggerEnter(Collider& other) {
    if (IsBullet(&other.gameObject())) _DestroyObject();
}

void DestructibleObject::OnCollisionEnter(const Collision& collision) {
    if (IsBullet(collision.gameObject())) _DestroyObject();
    // Independent of the tag: a bullet fast enough starts a second (idle) routine. The striking
    // speed is the other body's velocity before the contact step (after it, the hit has already
    // slowed it), whatever this object's own body does.
    if (collision.rigidbody && Magnitude(collision.otherVelocity) > kBreakSpeed) _DestroyObject();
}

void DestructibleObject::OnCollisionStay(const Collision& collision) {
    if (IsBullet(collision.gameObject())) _DestroyObject();
}

void DestructibleObject::_DestroyObject() {
    StartCoroutine(BreakRoutine());
}

Routine DestructibleObject::BreakRoutine() {
    Break();
    co_await WaitForEndOfFrame{};
}

void DestructibleObject::Break() {
    if (IsFractured) return;
    World& world = gameObject().world();
    Transform& t = transform();
    if (const GameObject* fractured = FracturedObject.get()) {
        GameObject& copy = world.Instantiate(*fractured, t.position() + PositionOffset, t.rotation());
        world.Destroy(gameObject(), kIntactLifetime);
        world.Destroy(copy, TimeToDestroy);
        IsFractured = true;
    } else {
        Log::Warning("There is no 'Fractured Object' linked in " + gameObject().name);
    }
    // A scene without the orbit camera or the character is a content error: Require raises the
    // missing-reference error (logged with this component and object) after the break is done.
    if (DoSlowmotionWhenDestroy)
        Require(world.FindObjectOfType<CamPivotController>())
            .DoSlowMotion(kSlowMotionTimescale, kSlowMotionDuration);
    if (DoSlowmotionWhenPlayerIsJumping && Require(world.FindObjectOfType<ThirdPersonController>()).IsJumping)
        Require(world.FindObjectOfType<CamPivotController>())
            .DoSlowMotion(kSlowMotionTimescale, kSlowMotionDuration);
}

void AddForceAndAngularVelocity::Start() {
    Rigidbody* rb = GetComponent<Rigidbody>();
    if (!rb) {
        Log::Error("AddForceAndAngularVelocity on '" + gameObject().name +
                   "' has no Rigidbody on its object");
        return;
    }
    if (GenerateRandomForce) Force = RandomVector(RandomForceRange);
    if (GenerateRandomAngularVelocity) AngularVelocity = RandomVector(RandomAngularVelocityRange);
    rb->AddRelativeForce(Force, ForceMode::Impulse);
    rb->SetAngularVelocity(AngularVelocity);
}

VORN_COMPONENT(DestructibleObject, VORN_FIELD(FracturedObject), VORN_FIELD(PositionOffset),
               VORN_FIELD(TimeToDestroy), VORN_FIELD(IsFractured), VORN_FIELD(DoSlowmotionWhenDestroy),
               VORN_FIELD(DoSlowmotionWhenPlayerIsJumping));
VORN_COMPONENT(AddForceAndAngularVelocity, VORN_FIELD(Force), VORN_FIELD(AngularVelocity),
               VORN_FIELD(GenerateRandomForce), VORN_FIELD(RandomForceRange),
               VORN_FIELD(GenerateRandomAngularVelocity), VORN_FIELD(RandomAngularVelocityRange));

} // namespace vorn
