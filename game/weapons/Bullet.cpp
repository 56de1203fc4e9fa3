#include "game/weapons/Bullet.h"

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace vorn {

namespace {

bool IsZero(const Vector3& v) {
    return SqrMagnitude(v) < kEpsilonSq;
}

/// Hits of one sweep; shared by every bullet (one sweep at a time), so a bullet costs no allocation.
std::vector<RaycastHit>& SweepHits() {
    static std::vector<RaycastHit> hits;
    return hits;
}

/// Objects a bullet passes through without an effect.
bool IgnoredByBullets(const GameObject& object) {
    return object.CompareTag("Bullet") || object.CompareTag("Player");
}

} // namespace

void Bullet::Start() {
    rb = GetComponent<Rigidbody>();
    if (!rb) {
        // One report, not one per physics step for the rest of the bullet's life.
        Log::Error("Bullet '" + gameObject().name + "' has no Rigidbody on its object; it stays where it is");
        set_enabled(false);
        return;
    }
    Rigidbody& body = *rb;
    body.SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    if (MovementType == BulletMovementType::Physics)
        body.SetVelocity(transform().forward() * BulletVelocity);
    else
        body.SetUseGravity(false);
    if (MovementType == BulletMovementType::Teleport && !IsZero(FinalPoint))
        transform().SetPosition(FinalPoint);
}

void Bullet::FixedUpdate() {
    const float step = BulletVelocity * Time::deltaTime();
    Transform& t = transform();
    const bool hasAimPoint = !IsZero(FinalPoint);
    // Once on its aim point the bullet is released: it is not pulled back to the point again.
    if (MovementType == BulletMovementType::Calculated && hasAimPoint && !arrived_)
        MoveSwept(MoveTowards(t.position(), FinalPoint, step));
    if (!hasAimPoint) MoveSwept(t.position() + t.forward() * step);
    if (NearlyEqual(t.position(), FinalPoint) && !IsInvoking("DestroyBullet")) {
        arrived_ = true;
        Invoke("DestroyBullet", kDestroyAfterArrival);
        rb->SetVelocity(t.forward() * BulletVelocity);
    }
}

void Bullet::MoveSwept(const Vector3& target) {
    Transform& t = transform();
    const Vector3 from = t.position();
    const Vector3 travel = target - from;
    const float length = Magnitude(travel);
    if (length > 1e-4f) {
        const PhysicsModule* physics = PhysicsModule::Current();
        const LayerMask mask = physics ? physics->collisionMatrix().CollisionMask(gameObject().layer())
                                       : LayerMask::Everything();
        std::vector<RaycastHit>& hits = SweepHits();
        Physics::RaycastAll(from, travel, hits, length, mask, QueryTriggerInteraction::Ignore);
        for (const RaycastHit& hit : hits) {
            const GameObject* other = hit.gameObject();
            if (!other || other == &gameObject() || IgnoredByBullets(*other)) continue;
            // A surface right at the end of the move (the aim point) needs no correction.
            if (hit.distance < length - 1e-3f) {
                t.SetPosition(hit.point);
                return;
            }
            break;
        }
    }
    t.SetPosition(target);
}

void Bullet::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject();
    if (!other || IgnoredByBullets(*other)) return;
    if (IsZero(FinalPoint)) FinalPoint = transform().position();
    World& world = gameObject().world();
    const Transform& t = transform();
    const Quaternion rotation = t.rotation();
    if (const GameObject* effect = DestroyBulletParticle.get()) {
        const Quaternion turn = FromToRotation(t.forward(), DestroyBulletRotation);
        world.Destroy(world.Instantiate(*effect, FinalPoint, turn * rotation), kImpactLifetime);
    }
    if (MovementType != BulletMovementType::Physics) {
        if (const GameObject* hole = BulletHole.get()) {
            const Quaternion turn = FromToRotation(t.up(), DestroyBulletRotation);
            GameObject& copy = world.Instantiate(*hole, FinalPoint, turn * rotation);
            Transform& holeTransform = copy.transform();
            holeTransform.Translate(Vector3(0, kHoleLift, 0), Space::Self);
            holeTransform.SetParent(&other->transform(), true);
            world.Destroy(copy, kHoleLifetime);
        }
    }
    DestroyBullet();
}

void Bullet::DestroyBullet() {
    gameObject().world().DestroyImmediate(gameObject());
}

VORN_COMPONENT(Bullet, VORN_FIELD(rb), VORN_FIELD(BulletVelocity), VORN_FIELD(DestroyBulletParticle),
               VORN_FIELD(BulletHole), VORN_FIELD(DestroyBulletRotation), VORN_FIELD(MovementType),
               VORN_FIELD(FinalPoint), VORN_METHOD(DestroyBullet));

} // namespace vorn
