// The Physics facade: queries and settings of the running module's world, in component terms.

#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace vorn {
namespace {

// Scratch of the queries (main thread only); grows once, then reused.
std::vector<BodyHit> g_hits;
// Filled by the box and sphere overlap queries and read before they return; the next overlap query
// may overwrite it, so nothing may keep a reference into it.
std::vector<OverlapHit> g_overlaps;
// These two may be longer than the current batch and then hold leftovers of a larger one past its
// end. Loops over them must run to the batch's count, not to size().
std::vector<RayBatchItem> g_batchItems;
std::vector<BodyHit> g_batchHits;

// A batch ray passes through shapes whose collider is gone (as Convert drops their hits) and those the
// caller's filter names; `filter` points at the caller's RayPassThrough (or null).
bool SkipShape(const void* filter, const void* rayContext, std::uint64_t shapeUserData) {
    const Collider* c = PhysicsModule::ColliderOf(shapeUserData);
    if (!c) return true;
    // `filter` is the address of a function pointer, so it is dereferenced without a check; what
    // may be null is the function pointer stored there, tested on the next line.
    const RayPassThrough pass = *static_cast<const RayPassThrough*>(filter);
    return pass && pass(rayContext, *c);
}

// Common start of the queries: picks up moved transforms before the world is asked. A null return
// means no module is running, which callers answer as a miss. The settings functions below use
// Current() instead, as they need no such sync.
PhysicsModule* Ready() {
    PhysicsModule* m = PhysicsModule::Current();
    if (m) m->SyncForQuery();
    return m;
}

QueryOptions Options(QueryTriggerInteraction triggers) {
    QueryOptions o;
    o.triggers = triggers;
    return o;
}

// An exact test, not a tolerance: a very short direction still counts as one and goes to the
// world.
bool ZeroDirection(const Vector3& d) {
    return d.x == 0.0f && d.y == 0.0f && d.z == 0.0f;
}

// Degenerate but meaningful inputs (no length, a point-sized box) are answered, not reported.
bool NoReach(float maxDistance) {
    // Infinity, the default distance of the facade, passes as reach; zero and negative distances
    // do not.
    return maxDistance <= 0.0f;
}

constexpr float kMinQuerySize = 1e-4f; // m

// Works per axis: half extents (-0.5, 0, 2) become (0.5, 0.0001, 2), so a mirrored or flat box
// still has a volume to test.
Vector3 QuerySize(const Vector3& halfExtents) {
    return glm::max(glm::abs(halfExtents), Vector3(kMinQuerySize));
}

float QuerySize(float radius) {
    return std::max(std::fabs(radius), kMinQuerySize);
}

// Fills a component hit; false when the shape's collider is gone.
bool Convert(const BodyHit& in, RaycastHit& out) {
    // The collider is looked up before anything is written, so on false `out` keeps the value the
    // caller gave it.
    Collider* c = PhysicsModule::ColliderOf(in.shapeUserData);
    if (!c) return false;
    out.point = in.point;
    out.normal = in.normal;
    out.distance = in.distance;
    out.collider = c;
    return true;
}

// The returned count can be lower than the number of overlaps, since shapes whose collider is gone
// are left out. The order of the world's results is kept.
int Collect(const std::vector<OverlapHit>& in, std::vector<Collider*>& out) {
    out.clear();
    for (const OverlapHit& h : in)
        if (Collider* c = PhysicsModule::ColliderOf(h.shapeUserData)) out.push_back(c);
    return int(out.size());
}

} // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QTI triggers) {
    // Cleared before any early return, so a miss never leaves the caller with the collider of an
    // earlier query.
    hit = RaycastHit{};
    PhysicsModule* m = Ready();
    if (!m || ZeroDirection(direction) || NoReach(maxDistance)) return false;
    BodyHit h;
    if (!m->world().Raycast(origin, direction, maxDistance, mask, &h, Options(triggers))) return false;
    return Convert(h, hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, LayerMask mask,
                      QTI triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, mask, triggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, LayerMask mask, QTI triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, mask, triggers);
}

int Physics::RaycastAll(const Vector3& origin, const Vector3& direction, std::vector<RaycastHit>& hits,
                        float maxDistance, LayerMask mask, QTI triggers) {
    hits.clear();
    PhysicsModule* m = Ready();
    if (!m || ZeroDirection(direction) || NoReach(maxDistance)) return 0;
    m->world().RaycastAll(origin, direction, maxDistance, mask, g_hits, Options(triggers));
    // Nothing is sorted here: the nearest-first order is the one the world delivers, and dropping
    // hits without a collider preserves it.
    for (const BodyHit& h : g_hits) {
        RaycastHit out;
        if (Convert(h, out)) hits.push_back(out);
    }
    return int(hits.size());
}

int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, LayerMask mask,
                        QTI triggers) {
    return RaycastAll(ray.origin, ray.direction, hits, maxDistance, mask, triggers);
}

int Physics::RaycastBatch(std::span<const RayQuery> rays, std::span<RaycastHit> hits,
                          RayPassThrough passThrough, QTI triggers) {
    // The shorter span decides: with 5 rays and 3 records only the first 3 rays are cast, and
    // nothing is written past either end.
    const std::size_t count = std::min(rays.size(), hits.size());
    for (std::size_t i = 0; i < count; ++i)
        hits[i] = RaycastHit{};
    PhysicsModule* m = Ready();
    if (!m || count == 0) return 0;
    // Only grown, so that batches of varying sizes stop allocating at the largest.
    if (g_batchItems.size() < count) g_batchItems.resize(count);
    if (g_batchHits.size() < count) g_batchHits.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const RayQuery& q = rays[i];
        RayBatchItem& item = g_batchItems[i];
        item.origin = q.origin;
        item.direction = q.direction;
        // As Raycast: no direction or no reach answers a miss without a complaint.
        item.maxDistance = ZeroDirection(q.direction) || NoReach(q.maxDistance) ? 0.0f : q.maxDistance;
        // A ray without direction keeps its slot, so that result i still belongs to ray i. It gets
        // a valid placeholder direction, which cannot produce a far hit because its distance was
        // set to 0 above.
        if (ZeroDirection(q.direction)) item.direction = Vector3(0, 0, 1);
        item.mask = q.mask;
        item.context = q.context;
    }
    // The address of the parameter is passed, so it is non-null even when no filter was given, and
    // SkipShape can still drop shapes without a collider. The parameter outlives the call, which
    // is all the pointer needs.
    m->world().RaycastBatch(g_batchItems.data(), int(count), g_batchHits.data(), SkipShape, &passThrough,
                            Options(triggers));
    int found = 0;
    // An invalid body marks a ray that hit nothing; its record keeps the empty value set at the
    // top.
    for (std::size_t i = 0; i < count; ++i)
        if (g_batchHits[i].body.IsValid() && Convert(g_batchHits[i], hits[i])) ++found;
    return found;
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, LayerMask mask,
                       QTI triggers) {
    hit = RaycastHit{};
    PhysicsModule* m = Ready();
    // Equal end points give a segment without length or direction, answered as a miss before the
    // world sees it.
    if (!m || start == end) return false;
    BodyHit h;
    if (!m->world().Linecast(start, end, mask, &h, Options(triggers))) return false;
    return Convert(h, hit);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, LayerMask mask, QTI triggers) {
    RaycastHit hit;
    return Linecast(start, end, hit, mask, triggers);
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, LayerMask mask, QTI triggers) {
    hit = RaycastHit{};
    PhysicsModule* m = Ready();
    if (!m || ZeroDirection(direction) || NoReach(maxDistance)) return false;
    BodyHit h;
    // A radius of 0 sweeps a sphere of 0.0001 m and a negative one counts by its size, so -2
    // sweeps like 2.
    if (!m->world().SphereCast(origin, QuerySize(radius), direction, maxDistance, mask, &h,
                               Options(triggers)))
        return false;
    return Convert(h, hit);
}

int Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation,
                        std::vector<Collider*>& results, LayerMask mask, QTI triggers) {
    results.clear();
    PhysicsModule* m = Ready();
    if (!m) return 0;
    m->world().OverlapBox(center, QuerySize(halfExtents), rotation, mask, g_overlaps, Options(triggers));
    return Collect(g_overlaps, results);
}

// The world first gathers all overlaps into the shared scratch, and only then are they cut to
// `size`: with 6 live overlaps and room for 4, the first 4 in the world's order are stored.
// Entries of the buffer past the returned count are left untouched.
int Physics::OverlapBoxNonAlloc(const Vector3& center, const Vector3& halfExtents, Collider** buffer,
                                int size, const Quaternion& rotation, LayerMask mask, QTI triggers) {
    PhysicsModule* m = Ready();
    if (!m || !buffer || size <= 0) return 0;
    m->world().OverlapBox(center, QuerySize(halfExtents), rotation, mask, g_overlaps, Options(triggers));
    int n = 0;
    for (const OverlapHit& h : g_overlaps) {
        // Tested before the write, so buffer[size] is never touched. Shapes without a collider do
        // not advance n and so use up no room.
        if (n == size) break;
        if (Collider* c = PhysicsModule::ColliderOf(h.shapeUserData)) buffer[n++] = c;
    }
    return n;
}

int Physics::OverlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results,
                           LayerMask mask, QTI triggers) {
    results.clear();
    PhysicsModule* m = Ready();
    if (!m) return 0;
    m->world().OverlapSphere(center, QuerySize(radius), mask, g_overlaps, Options(triggers));
    return Collect(g_overlaps, results);
}

// Goes straight to SyncScene, because SyncForQuery works at most once per frame and step and could
// skip changes made since.
void Physics::SyncTransforms() {
    if (PhysicsModule* m = PhysicsModule::Current()) m->SyncScene();
}

Vector3 Physics::gravity() {
    PhysicsModule* m = PhysicsModule::Current();
    // Without a module this answers a fixed default, so callers can compute with it at any time.
    return m ? m->world().Gravity() : Vector3(0, -9.81f, 0);
}

void Physics::SetGravity(const Vector3& g) {
    if (PhysicsModule* m = PhysicsModule::Current()) m->world().SetGravity(g);
}

bool Physics::queriesHitTriggers() {
    PhysicsModule* m = PhysicsModule::Current();
    return m && m->world().QueriesHitTriggers();
}

void Physics::SetQueriesHitTriggers(bool hit) {
    if (PhysicsModule* m = PhysicsModule::Current()) m->world().SetQueriesHitTriggers(hit);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    PhysicsModule* m = PhysicsModule::Current();
    if (!m) return;
    // Bodies of colliders created or moved to another body since the last step must be up to date
    // before their ids are read below.
    m->SyncScene();
    if (m->world().Exists(a.bodyId()) && m->world().Exists(b.bodyId()))
        m->world().SetIgnoreCollision(a.bodyId(), b.bodyId(), ignore);
}

// The matrix stores whether two layers collide, the opposite of `ignore`, hence the negation here
// and in the getter.
void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (PhysicsModule* m = PhysicsModule::Current()) m->SetLayerCollision(layerA, layerB, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    PhysicsModule* m = PhysicsModule::Current();
    // Without a module the answer is false, meaning the layers are not ignored.
    return m && !m->collisionMatrix().Collides(layerA, layerB);
}

// --- Collider::Raycast: this collider only ---

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    hit = RaycastHit{};
    PhysicsModule* m = Ready();
    // body_ is read only after Ready(), since the sync may change which body the collider belongs
    // to. A collider with no body in the world is a miss.
    if (!m || !m->world().Exists(body_) || ZeroDirection(ray.direction)) return false;
    // Casts through all layers and triggers, so neither this collider's layer nor its being a
    // trigger can hide it, and colliders in front of it do not block the ray.
    m->world().RaycastAll(ray.origin, ray.direction, maxDistance, LayerMask::Everything(), g_hits,
                          Options(QueryTriggerInteraction::Collide));
    // Body and shape must both match, because one body can carry the shapes of several colliders.
    for (const BodyHit& h : g_hits)
        if (h.body == body_ && h.shape == shape_) return Convert(h, hit);
    return false;
}

} // namespace vorn
