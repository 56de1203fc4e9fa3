#include "game/weapons/Bullet.h"

#include <algorithm>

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

/// A sweep passes through the bullet's own object (the ray's context) and what bullets ignore.
bool PassesThrough(const void* self, const Collider& collider) {
    const GameObject& other = collider.gameObject();
    return &other == self || IgnoredByBullets(other);
}

/// A move shorter than this is made without a sweep.
constexpr float kMinSweep = 1e-4f; // m
/// A surface this close to the end of the move (the aim point) needs no correction.
constexpr float kEndSlack = 1e-3f; // m

LayerMask SweepMask(const GameObject& bullet) {
    const PhysicsModule* physics = PhysicsModule::Current();
    return physics ? physics->collisionMatrix().CollisionMask(bullet.layer()) : LayerMask::Everything();
}

/// A started bullet, kept with its identity: the entry is dropped once that no longer resolves to it.
struct Listed {
    Bullet* bullet;
    ObjectId id;
    bool Live() const { return ObjectRegistry::Resolve(id) == bullet; }
};

/// The started bullets (in order of start) and the scratch of the batches, reused from step to step.
struct SweepBatch {
    std::vector<Listed> listed;
    std::vector<RayQuery> rays;
    std::vector<RaycastHit> hits;
    std::vector<Bullet*> bullets;          ///< only during SweepAhead
    std::uint64_t revision = 0;            ///< of the last batch
    const PhysicsModule* module = nullptr; ///< and the world and step it was swept in
    std::uint64_t step = ~std::uint64_t(0);
};

SweepBatch& Batch() {
    static SweepBatch batch;
    return batch;
}

/// Drops the entries of bullets that are gone, keeping the order of the rest.
void DropGone(std::vector<Listed>& listed) {
    listed.erase(std::remove_if(listed.begin(), listed.end(), [](const Listed& l) { return !l.Live(); }),
                 listed.end());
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
    // Listed for the batches; the gone are dropped before the list would grow.
    std::vector<Listed>& listed = Batch().listed;
    if (listed.size() == listed.capacity()) DropGone(listed);
    listed.push_back({this, id()});
    Rigidbody& body = *rb;
    body.SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
    if (MovementType == BulletMovementType::Physics)
        body.SetVelocity(transform().forward() * BulletVelocity);
    else
        body.SetUseGravity(false);
    if (MovementType == BulletMovementType::Teleport && !IsZero(FinalPoint))
        transform().SetPosition(FinalPoint);
}

bool Bullet::PlannedMove(Vector3& target) const {
    const float step = BulletVelocity * Time::deltaTime();
    const Transform& t = transform();
    const bool hasAimPoint = !IsZero(FinalPoint);
    // Once on its aim point the bullet is released: it is not pulled back to the point again.
    if (MovementType == BulletMovementType::Calculated && hasAimPoint && !arrived_) {
        target = MoveTowards(t.position(), FinalPoint, step);
        return true;
    }
    if (!hasAimPoint) {
        target = t.position() + t.forward() * step;
        return true;
    }
    return false;
}

void Bullet::FixedUpdate() {
    Transform& t = transform();
    Vector3 target;
    if (PlannedMove(target)) MoveSwept(target);
    if (const PhysicsModule* physics = PhysicsModule::Current()) { // moved in this step
        movedIn_ = physics;
        movedStep_ = physics->stepCount();
    }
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
    if (length > kMinSweep) {
        const LayerMask mask = SweepMask(gameObject());
        if (PhysicsModule* physics = SweepInBatches ? PhysicsModule::Current() : nullptr) {
            physics->SyncForQuery(); // what the sweep would see
            const std::uint64_t revision = physics->world().QueryRevision();
            // One batch a step: when the world changes between two bullets' moves (a body added or
            // moved by a script), the bullets after it sweep one by one, as they would without batches.
            const SweepBatch& batch = Batch();
            if (sweepRevision_ != revision && batch.revision != revision &&
                (batch.module != physics || batch.step != physics->stepCount()))
                SweepAhead(*physics, revision);
            if (sweepRevision_ == revision && sweepFrom_ == from && sweepTarget_ == target &&
                sweepMask_ == mask.value) {
                t.SetPosition(sweepEnd_);
                return;
            }
        }
        std::vector<RaycastHit>& hits = SweepHits();
        Physics::RaycastAll(from, travel, hits, length, mask, QueryTriggerInteraction::Ignore);
        for (const RaycastHit& hit : hits) {
            const GameObject* other = hit.gameObject();
            if (!other || other == &gameObject() || IgnoredByBullets(*other)) continue;
            // A surface right at the end of the move (the aim point) needs no correction.
            if (hit.distance < length - kEndSlack) {
                t.SetPosition(hit.point);
                return;
            }
            break;
        }
    }
    t.SetPosition(target);
}

void Bullet::SweepAhead(const PhysicsModule& physics, std::uint64_t revision) {
    SweepBatch& batch = Batch();
    batch.revision = revision;
    batch.module = &physics;
    batch.step = physics.stepCount();
    batch.rays.clear();
    batch.bullets.clear();
    // The bullets of this world whose fixed update is still to come in this step.
    const World& world = gameObject().world();
    const std::uint64_t step = physics.stepCount();
    std::size_t kept = 0;
    for (const Listed& entry : batch.listed) {
        if (!entry.Live()) continue;
        batch.listed[kept++] = entry;
        Bullet& bullet = *entry.bullet;
        if (&bullet.gameObject().world() != &world ||
            (bullet.movedIn_ == &physics && bullet.movedStep_ == step))
            continue;
        if (!bullet.started() || !bullet.enabled() || !bullet.gameObject().activeInHierarchy()) continue;
        Vector3 target;
        if (!bullet.PlannedMove(target)) continue;
        const Vector3 from = bullet.transform().position();
        const Vector3 travel = target - from;
        const float length = Magnitude(travel);
        if (!(length > kMinSweep)) continue;
        const LayerMask mask = SweepMask(bullet.gameObject());
        batch.rays.push_back({from, travel, length, mask, &bullet.gameObject()});
        batch.bullets.push_back(&bullet);
        bullet.sweepFrom_ = from;
        bullet.sweepTarget_ = target;
        bullet.sweepMask_ = mask.value;
    }
    batch.listed.resize(kept);
    if (batch.hits.size() < batch.rays.size()) batch.hits.resize(batch.rays.size()); // only grown
    Physics::RaycastBatch(batch.rays, std::span<RaycastHit>(batch.hits.data(), batch.rays.size()),
                          PassesThrough, QueryTriggerInteraction::Ignore);
    for (std::size_t i = 0; i < batch.bullets.size(); ++i) {
        Bullet& bullet = *batch.bullets[i];
        const RaycastHit& hit = batch.hits[i];
        const float length = batch.rays[i].maxDistance;
        bullet.sweepEnd_ =
            hit.collider && hit.distance < length - kEndSlack ? hit.point : bullet.sweepTarget_;
        bullet.sweepRevision_ = revision;
    }
    batch.bullets.clear();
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

VORN_COMPONENT(Bullet, VORN_FIELD(rb), VORN_HEADER("Bullet Settings"), VORN_UNIT("m/s"),
               VORN_FIELD(BulletVelocity), VORN_FIELD(DestroyBulletParticle), VORN_FIELD(BulletHole),
               VORN_FIELD(DestroyBulletRotation), VORN_FIELD(MovementType), VORN_FIELD(FinalPoint),
               VORN_METHOD(DestroyBullet));

} // namespace vorn
