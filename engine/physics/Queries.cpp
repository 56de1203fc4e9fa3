// Queries: rays, sphere casts and box overlaps, filtered by layer mask, trigger setting and ignored body.

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/WorldImpl.h"
#include "engine/platform/Log.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace vorn {
namespace detail {
namespace {

// Rays longer than this are cut: nothing lies beyond the world's limits.
constexpr float kMaxRayLength = 4.0f * kPhysicsMaxValue;

// The conditions shared by rays, sweeps and overlaps. Slots start at 0, so the default ignore of
// -1 matches no body.
struct QueryFilter {
    LayerMask mask = LayerMask::Everything();
    bool triggers = false;
    int ignore = -1;

    // A first, cheap test on the whole body part. A group can hold several layers when the shapes
    // differ, so passing here only means that some shape may match; the result callbacks check the
    // shape that was hit with ShapeInMask.
    bool Accept(const btBroadphaseProxy* proxy) const {
        if (!(std::uint32_t(proxy->m_collisionFilterGroup) & mask.value)) return false;
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == ignore) return false;
        return triggers || o->getUserIndex2() != int(Part::Trigger);
    }
};

QueryFilter MakeFilter(const WorldImpl& w, LayerMask mask, const QueryOptions& options) {
    QueryFilter f;
    f.mask = mask;
    f.triggers = options.triggers == QueryTriggerInteraction::Collide ||
                 (options.triggers == QueryTriggerInteraction::UseGlobal && w.settings.queriesHitTriggers);
    // A handle to a destroyed body must not be turned into a slot number, because the slot may now
    // hold another body, which would then be left out by mistake.
    if (options.ignoreBody.IsValid() && w.Live(options.ignoreBody.index, options.ignoreBody.generation))
        f.ignore = int(options.ignoreBody.index);
    return f;
}

// Turns Bullet's object, part and index into handles. When ShapeIndexOf cannot name a shape it
// gives a negative index, and the shape's user data is then reported as 0 instead of reading the
// shape list.
void FillHit(const WorldImpl& w, const btCollisionObject* o, int part, int index, BodyHit& hit) {
    const auto slot = std::uint32_t(o->getUserIndex());
    const BodySlot& b = w.bodies[slot];
    hit.body = w.IdOf(slot);
    hit.shape = ShapeIndexOf(w, o, part, index);
    hit.userData = b.user;
    hit.shapeUserData = hit.shape >= 0 ? b.shapes[std::size_t(hit.shape)].desc.userData : 0;
}

// Turns a local normal into world axes and brings it to unit length. A zero normal is returned as
// it is, since dividing by its length would give NaN.
btVector3 WorldNormal(const btCollisionObject* o, const btVector3& n, bool inWorld) {
    btVector3 world = inWorld ? n : o->getWorldTransform().getBasis() * n;
    const btScalar len = world.length();
    return len > 0 ? world / len : world;
}

// Bullet's default ray test against convex shapes (sub-simplex cast) misses or falls centimetres short
// on large boxes such as floors; the GJK cast is exact to within a millimetre.
constexpr unsigned kRayFlags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

// Exact ray against a box in `frame`: entry fraction and world normal. A ray starting inside misses.
bool SlabHit(const btTransform& frame, const btVector3& half, const btVector3& from, const btVector3& to,
             btScalar& fraction, btVector3& normal) {
    // The ray is moved into the box's frame, where the faces lie at plus and minus half on each
    // axis. Fractions along the ray are the same in both frames, so only the normal has to be
    // turned back. With half 1 and a ray from x = -3 to x = 1 through the middle, d = 4, t0 = 2/4
    // = 0.5 and t1 = 4/4 = 1, so it enters at 0.5 with normal -x.
    const btTransform inv = frame.inverse();
    const btVector3 a = inv * from, d = inv * to - a;
    btScalar enter = 0, exit = 1;
    int axis = -1;
    btScalar sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces would divide by almost zero. It either lies between
        // them, and the axis sets no limit, or it misses the box.
        if (btFabs(d[i]) < btScalar(1e-12)) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
        // The lower face is assumed to be entered first, which gives a normal towards minus. When
        // the ray runs the other way the two times are swapped and the normal points towards plus.
        btScalar s = -1;
        if (t0 > t1) std::swap(t0, t1), s = 1;
        if (t0 > enter) enter = t0, axis = i, sign = s;
        exit = std::min(exit, t1);
        // The ray leaves one pair of faces before it enters another. Because exit starts at 1,
        // this also drops boxes that begin beyond the end of the ray.
        if (enter > exit) return false;
    }
    // No face was entered after the start, so the ray began inside or on the surface, which counts
    // as a miss.
    if (axis < 0) return false;
    btVector3 n(0, 0, 0);
    n[axis] = sign;
    fraction = enter;
    normal = frame.getBasis() * n;
    return true;
}

// Exact ray against a sphere; a ray starting inside misses.
bool SphereHit(const btVector3& center, btScalar radius, const btVector3& from, const btVector3& to,
               btScalar& fraction, btVector3& normal) {
    const btVector3 d = to - from, m = from - center;
    // Coefficients of a*t*t + 2*b*t + c = 0, with the factor 2 cancelled from the root formula.
    // For radius 1 at the origin and a ray from x = -3 to x = 1: a = 16, b = -12, c = 8, disc =
    // 144 - 128 = 16, and t = (12 - 4) / 16 = 0.5, the point x = -1.
    const btScalar a = d.dot(d), b = m.dot(d), c = m.dot(m) - radius * radius;
    // c <= 0 means the start is inside or on the sphere; a <= 0 means the ray has no length and
    // would divide by zero.
    if (c <= 0 || a <= 0) return false;
    const btScalar disc = b * b - a * c;
    if (disc < 0) return false;
    const btScalar t = (-b - btSqrt(disc)) / a;
    if (t < 0 || t > 1) return false;
    fraction = t;
    normal = (m + d * t).normalized();
    return true;
}

// Exact ray against a capsule (segment p0-p1, radius r); a ray starting inside misses.
bool CapsuleHit(const btVector3& p0, const btVector3& p1, btScalar r, const btVector3& from,
                const btVector3& to, btScalar& fraction, btVector3& normal) {
    const btVector3 axis = p1 - p0;
    const btScalar len = axis.length();
    // Without a usable axis direction the capsule is treated as a sphere, which also avoids
    // dividing by a length near zero.
    if (len < btScalar(1e-9)) return SphereHit(p0, r, from, to, fraction, normal);
    const btVector3 u = axis / len, d = to - from, m = from - p0;
    // Starting inside: nearest point of the segment within r.
    const btScalar s0 = std::clamp(m.dot(u), btScalar(0), len);
    if ((m - u * s0).length2() <= r * r) return false;
    bool hit = false;
    btScalar best = 2;
    // Taking the part along the axis out of ray and offset leaves a ray against a circle in the
    // plane across it. For an upright capsule of radius 0.5 and height 2, hit at mid height from x
    // = -2 to x = 2: a = 16, b = -8, c = 3.75, disc = 4 and t = (8 - 2) / 16 = 0.375, the point x
    // = -0.5.
    const btVector3 dp = d - u * d.dot(u), mp = m - u * m.dot(u);
    const btScalar a = dp.dot(dp), b = mp.dot(dp), c = mp.dot(mp) - r * r;
    // A ray along the axis never crosses the side, so only the end spheres are tested then.
    if (a > btScalar(1e-12)) {
        const btScalar disc = b * b - a * c;
        if (disc >= 0) {
            const btScalar t = (-b - btSqrt(disc)) / a;
            // The side formula describes an endless cylinder, so a hit counts only where its
            // height falls between the two ends. Beyond them the end spheres decide.
            const btScalar along = (m + d * t).dot(u);
            if (t >= 0 && t <= 1 && along >= 0 && along <= len) {
                best = t;
                normal = (mp + dp * t).normalized();
                hit = true;
            }
        }
    }
    // Both ends are tested even after a side hit and the earliest entry wins. best starts at 2,
    // above the largest fraction a ray can have, so the first hit found is taken.
    for (const btVector3& cap : {p0, p1}) {
        btScalar t;
        btVector3 n;
        if (SphereHit(cap, r, from, to, t, n) && t < best) {
            best = t;
            normal = n;
            hit = true;
        }
    }
    if (hit) fraction = best;
    return hit;
}

// The GJK cast still tilts normals of very large boxes by about a degree. A box hit is redone as an
// exact slab test in the box's frame; where the slab test misses, Bullet's answer stands.
void RefineBoxHit(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* info,
                  const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal) {
    // Needs the same part and index convention as Bullet's own results: for a compound, part -1
    // means that the index names a child, while another part means a triangle inside a mesh. In
    // that case, and for shapes other than boxes, fraction and normal stay untouched.
    const btCollisionShape* shape = o->getCollisionShape();
    btTransform frame = o->getWorldTransform();
    if (shape->isCompound()) {
        if (!info || info->m_shapePart != -1) return;
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        const int child = info->m_triangleIndex;
        if (child < 0 || child >= compound->getNumChildShapes()) return;
        shape = compound->getChildShape(child);
        frame = frame * compound->getChildTransform(child);
    }
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return;
    btScalar f;
    btVector3 n;
    if (!SlabHit(frame, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), from, to, f, n))
        return;
    fraction = f;
    normal = n;
}

// Walks the broadphase like Bullet's own ray test, but answers boxes, spheres and capsules (alone or as
// compound children) exactly and without the GJK cast, which costs tens of microseconds per ray.
struct FastRay : btBroadphaseRayCallback {
    const btVector3 from, to;
    const btTransform fromT, toT;
    btCollisionWorld::RayResultCallback& cb;

    // Fills the fields Bullet's broadphase reads to test node bounds: the inverse direction, its
    // signs and the length of the ray. A zero component gets a very large inverse instead of a
    // division by zero. As d has unit length, its dot product with the whole ray is the ray's
    // length in metres.
    FastRay(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& callback)
        : from(f), to(t), fromT(btMatrix3x3::getIdentity(), f), toT(btMatrix3x3::getIdentity(), t),
          cb(callback) {
        const btVector3 d = (to - from).normalized();
        for (int i = 0; i < 3; ++i)
            m_rayDirectionInverse[i] = d[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / d[i];
        m_signs[0] = m_rayDirectionInverse[0] < 0;
        m_signs[1] = m_rayDirectionInverse[1] < 0;
        m_signs[2] = m_rayDirectionInverse[2] < 0;
        m_lambda_max = d.dot(to - from);
    }

    // Exact answer for a box or sphere child; false when the shape needs Bullet's test.
    static bool Simple(const btCollisionShape* shape) {
        // The shapes that Exact can answer. Exact treats whatever is neither box nor capsule as a
        // sphere, so a type added here needs its own branch there.
        const int type = shape->getShapeType();
        return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
               type == CAPSULE_SHAPE_PROXYTYPE;
    }
    bool Exact(const btCollisionShape* shape, const btTransform& frame, btScalar& f, btVector3& n) const {
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE)
            return SlabHit(frame, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), from, to,
                           f, n);
        if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            // Bullet keeps a capsule as a half height along one of its local axes, so the ends of
            // the segment are found from that column of the rotation. The half height leaves out
            // the round caps, as CapsuleHit expects.
            const btVector3 half = frame.getBasis().getColumn(c->getUpAxis()) * c->getHalfHeight();
            return CapsuleHit(frame.getOrigin() - half, frame.getOrigin() + half, c->getRadius(), from, to, f,
                              n);
        }
        return SphereHit(frame.getOrigin(), static_cast<const btSphereShape*>(shape)->getRadius(), from, to,
                         f, n);
    }
    // Passes an exact hit on in the form Bullet's own test would use, so the callbacks need not
    // know where it came from. An equal fraction still goes through and is left to the callback to
    // judge. The normal is already in world axes, hence the true; otherwise it would be rotated
    // twice.
    void Report(const btCollisionObject* o, int child, btScalar f, const btVector3& n) {
        if (f > cb.m_closestHitFraction) return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, n, f);
        cb.addSingleResult(r, true);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        // A hit at the very start of the ray cannot be beaten, so the remaining shapes are not
        // tested.
        if (cb.m_closestHitFraction == btScalar(0)) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& frame = o->getWorldTransform();
        btScalar f;
        btVector3 n;
        if (Simple(shape)) {
            if (Exact(shape, frame, f, n)) Report(o, -1, f, n);
            return true;
        }
        if (shape->isCompound()) {
            const auto* compound = static_cast<const btCompoundShape*>(shape);
            // All children are checked before one is tested, because Bullet's test handles a
            // compound as a whole. Mixing the two paths would report the simple children twice.
            bool allSimple = true;
            for (int i = 0; i < compound->getNumChildShapes() && allSimple; ++i)
                allSimple = Simple(compound->getChildShape(i));
            if (allSimple) {
                for (int i = 0; i < compound->getNumChildShapes(); ++i)
                    if (Exact(compound->getChildShape(i), frame * compound->getChildTransform(i), f, n))
                        Report(o, i, f, n);
                return true;
            }
        }
        // Hulls, meshes and compounds holding such a shape go to Bullet, which calls the same
        // callback, so hits of both paths compete by fraction.
        btCollisionWorld::rayTestSingle(fromT, toT, o, shape, frame, cb);
        return true;
    }
};

void RayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb) {
    FastRay ray(from, to, cb);
    world.getBroadphase()->rayTest(from, to, ray);
}

// Keeps the nearest accepted hit. The constructor without a world exists for the batch's reused
// storage; such an object has to be replaced before use, since the result test reads the world
// through w.
struct ClosestRay : btCollisionWorld::RayResultCallback {
    ClosestRay() { m_flags = kRayFlags; }
    explicit ClosestRay(const WorldImpl& world) : w(&world) { m_flags = kRayFlags; }
    const WorldImpl* w = nullptr;
    QueryFilter filter;
    btVector3 from, to;
    btVector3 normal{0, 0, 0};
    int part = -1, index = -1;
    // Shapes passed through (batches only).
    RayBatchSkip skip = nullptr;
    const void* skipContext = nullptr;
    const void* rayContext = nullptr;

    // Calls skip without checking it, so callers test that first. A hit that cannot be assigned to
    // a shape is never passed through, as it has no user data to ask about.
    bool Skipped(const btCollisionObject* o, int shape) const {
        if (shape < 0) return false;
        const BodySlot& b = w->bodies[std::uint32_t(o->getUserIndex())];
        return skip(skipContext, rayContext, b.shapes[std::size_t(shape)].desc.userData);
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!filter.Accept(proxy)) return false;
        if (!skip) return true;
        // A body of one shape is passed through before its exact test.
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const BodySlot& b = w->bodies[std::uint32_t(o->getUserIndex())];
        const PartLayout& layout = o->getUserIndex2() == int(Part::Trigger) ? b.triggers : b.solid;
        // With several shapes the body cannot be judged yet, as the ray may hit one that is not
        // skipped. addSingleResult asks again for the shape actually hit.
        return layout.directShape < 0 || !Skipped(o, layout.directShape);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Mask and skip are tested before the closest fraction changes. If a refused shape lowered
        // it, Bullet would drop everything behind that shape and the ray would stop at something
        // it should pass.
        if (!ShapeInMask(*w, r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1,
                         r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, filter.mask))
            return m_closestHitFraction;
        if (skip && Skipped(r.m_collisionObject,
                            ShapeIndexOf(*w, r.m_collisionObject,
                                         r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1,
                                         r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1)))
            return m_closestHitFraction;
        btVector3 n = WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorld);
        // Refined before the comparison, as the exact fraction can differ from Bullet's and decide
        // which of two close hits is nearer.
        RefineBoxHit(r.m_collisionObject, r.m_localShapeInfo, from, to, r.m_hitFraction, n);
        // Between equal fractions the first one stays. Before there is a hit the fraction is still
        // 1, so without the object test a hit exactly at the end of the ray would be lost.
        if (m_collisionObject && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        normal = n;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
        index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

struct AllRays : btCollisionWorld::RayResultCallback {
    AllRays() { m_flags = kRayFlags; }
    QueryFilter filter;
    const WorldImpl* w = nullptr;
    std::vector<BodyHit>* out = nullptr;
    btVector3 from, to;
    float length = 0.0f;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
    // Collects hits without lowering the closest fraction, which keeps the ray at full length for
    // the shapes behind. They arrive in the order of the walk, and RaycastAll sorts them. The
    // distance is the fraction times the length: 0.25 of a 40 m ray is 10 m.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        if (!ShapeInMask(*w, r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1,
                         r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, filter.mask))
            return m_closestHitFraction;
        BodyHit hit;
        FillHit(*w, r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1,
                r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, hit);
        btVector3 normal = WorldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorld);
        RefineBoxHit(r.m_collisionObject, r.m_localShapeInfo, from, to, r.m_hitFraction, normal);
        hit.point = ToGlm(from.lerp(to, r.m_hitFraction));
        hit.normal = ToGlm(normal);
        hit.distance = r.m_hitFraction * length;
        out->push_back(hit);
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction; // keep going: every hit is wanted
    }
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    const WorldImpl* w = nullptr;
    QueryFilter filter;
    const btCollisionObject* object = nullptr;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
    int part = -1, index = -1;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
    // A shape outside the mask returns the old fraction, so it does not shorten the sweep. For an
    // accepted one the fraction is lowered, and Bullet then looks only for earlier contacts.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        if (!ShapeInMask(*w, r.m_hitCollisionObject,
                         r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1,
                         r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1, filter.mask))
            return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        object = r.m_hitCollisionObject;
        point = r.m_hitPointLocal; // Bullet reports the sweep's hit point in world space
        normal = WorldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorld);
        part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
        index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const WorldImpl* w = nullptr;
    const btCollisionObject* self = nullptr;
    std::vector<std::pair<int, int>>* seen = nullptr; ///< (body slot, shape) already counted
    std::vector<OverlapHit>* out = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                             const btCollisionObjectWrapper* w1, int part1, int index1) override {
        // Bullet also reports points where the surfaces are still a small gap apart. A positive
        // distance is such a gap and not an overlap.
        if (cp.getDistance() > 0.0f) return 0;
        // Bullet may hand over the pair in either order, so the query object is looked for first
        // and the part and index are taken from the other side.
        const bool selfFirst = w0->getCollisionObject() == self;
        const btCollisionObject* o = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        const int shape = ShapeIndexOf(*w, o, selfFirst ? part1 : part0, selfFirst ? index1 : index0);
        if (!ShapeInMask(*w, o, selfFirst ? part1 : part0, selfFirst ? index1 : index0, filter.mask))
            return 0;
        const std::pair<int, int> key{o->getUserIndex(), shape};
        // One shape can give many points, for example one for each triangle of a mesh, but counts
        // once. The search is linear, which suits the short lists of an overlap query.
        if (std::find(seen->begin(), seen->end(), key) != seen->end()) return 0;
        seen->push_back(key);
        // Counting queries pass no list; the number of entries in seen is their whole answer.
        if (out) {
            const BodySlot& b = w->bodies[std::size_t(key.first)];
            OverlapHit hit;
            hit.body = w->IdOf(std::uint32_t(key.first));
            hit.shape = shape;
            hit.userData = b.user;
            hit.shapeUserData = shape >= 0 ? b.shapes[std::size_t(shape)].desc.userData : 0;
            out->push_back(hit);
        }
        return 0;
    }
};

// Validates a ray and gives its end points; false for refused input or a zero-length ray.
bool RayEnds(const char* call, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
             btVector3& from, btVector3& to, float& length) {
    glm::vec3 dir;
    if (!CheckVec(call, "origin", origin, kPhysicsMaxValue) ||
        !CheckDirection(call, "direction", direction, dir))
        return false;
    // Infinity is accepted as "no limit" before the range check that would refuse it.
    if (!(maxDistance == INFINITY) && !CheckNonNegative(call, "maxDistance", maxDistance, 3.0e38f))
        return false;
    // Two points within the limits are at most 2e6 * sqrt(3), about 3.46e6 m, apart, so the cut at
    // 4e6 m still lets a ray cross the whole world from any accepted origin. An infinite distance
    // becomes 4e6 m, which keeps the end point and the hit distance finite.
    length = std::min(maxDistance, kMaxRayLength);
    if (length <= 0.0f) return false;
    from = ToBt(origin);
    to = ToBt(origin + dir * length);
    return true;
}

} // namespace

// Builds a temporary object that never joins the world and lets Bullet collect its contacts. The
// list of shapes seen belongs to the world and is reused, so counting needs no new memory once it
// has grown. That also means one overlap query must be finished before the next starts.
int OverlapBoxImpl(const WorldImpl& w, const char* call, const glm::vec3& center,
                   const glm::vec3& halfExtents, const glm::quat& rotation, LayerMask mask,
                   const QueryOptions& options, std::vector<OverlapHit>* out) {
    glm::quat q;
    if (!CheckVec(call, "center", center, kPhysicsMaxValue) ||
        !CheckPositiveVec(call, "halfExtents", halfExtents, kPhysicsMaxValue) ||
        !CheckQuat(call, "rotation", rotation, q))
        return 0;
    btBoxShape box(ToBt(halfExtents));
    const float smallest = std::min(halfExtents.x, std::min(halfExtents.y, halfExtents.z));
    // A thin box gets a thin margin: with a smallest half extent of 0.05 m the cap is 0.2 * 0.05 =
    // 0.01 m. Changing the margin leaves the outer size of a Bullet box as it was.
    box.setMargin(std::min(box.getMargin(), kBoxMarginFraction * smallest));
    btCollisionObject query;
    query.setCollisionShape(&box);
    query.setWorldTransform(ToBt(center, q));
    Overlaps cb;
    cb.filter = MakeFilter(w, mask, options);
    cb.w = &w;
    cb.self = &query;
    cb.seen = &w.overlapSeen;
    cb.seen->clear();
    cb.out = out;
    w.world->contactTest(&query, cb);
    return int(cb.seen->size());
}

// Works like the box query and shares its list of shapes seen. The margin needs no care here,
// since in Bullet a sphere's margin is its radius.
int OverlapSphereImpl(const WorldImpl& w, const glm::vec3& center, float radius, LayerMask mask,
                      const QueryOptions& options, std::vector<OverlapHit>* out) {
    if (!CheckVec("OverlapSphere", "center", center, kPhysicsMaxValue) ||
        !CheckPositive("OverlapSphere", "radius", radius, kPhysicsMaxValue))
        return 0;
    btSphereShape sphere(radius);
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    Overlaps cb;
    cb.filter = MakeFilter(w, mask, options);
    cb.w = &w;
    cb.self = &query;
    cb.seen = &w.overlapSeen;
    cb.seen->clear();
    cb.out = out;
    w.world->contactTest(&query, cb);
    return int(cb.seen->size());
}

namespace {

// One ray of a batch: its ends and its own closest-hit callback.
struct BatchRay {
    btVector3 from, to;
    float length = 0.0f;
    ClosestRay cb;
};

// An axis-aligned box of floats (what the walk tests against the broadphase's node volumes).
struct Box {
    float lo[3], hi[3];
    // Boxes that only share a face count as touching. This matters for rays along an axis, whose
    // boxes have no thickness in the other two directions.
    bool Touches(const btDbvtVolume& v) const {
        const btVector3& a = v.Mins();
        const btVector3& b = v.Maxs();
        return lo[0] <= b.x() && hi[0] >= a.x() && lo[1] <= b.y() && hi[1] >= a.y() && lo[2] <= b.z() &&
               hi[2] >= a.z();
    }
    void Grow(const Box& o) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], o.lo[i]);
            hi[i] = std::max(hi[i], o.hi[i]);
        }
    }
    // The sum of the edges is used rather than the volume, which would be 0 for a ray along an
    // axis. A 40 m ray along x has size 40 + 0 + 0 = 40 and can still be compared with a node.
    float Size() const { return (hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2]); }
};

float SizeOf(const btDbvtVolume& v) {
    const btVector3 d = v.Maxs() - v.Mins();
    return float(d.x() + d.y() + d.z());
}

// A node of the batch's own tree over its rays, built bottom-up over the rays in the caller's order
// (bullets come in firing order, so neighbours in the list are neighbours in space). A bucket holds a
// few consecutive rays; other nodes join two nodes of the level below.
struct RayNode {
    Box box;
    int left = -1, right = -1; ///< children; -1 for a bucket
    int begin = 0, end = 0;    ///< a bucket's rays, positions in the batch's box list
};
constexpr int kBucket = 4;

struct RayBox {
    Box box;
    // Index into the batch and the caller's arrays. It differs from the position in the box list
    // as soon as an earlier ray was refused.
    std::uint32_t ray;
};

// Scratch of the batches (main thread only, like every query); grows to the largest batch, then reused.
std::vector<BatchRay> g_batch;
std::vector<RayBox> g_batchBoxes;
std::vector<RayNode> g_rayNodes;
std::vector<std::pair<int, const btDbvtNode*>> g_walk;
constexpr std::size_t kWalkReserve = 1024; ///< pairs waiting (two per level of the deeper tree)

// Builds the batch's tree; returns its root (-1 when there are no rays).
int BuildRayTree(const std::vector<RayBox>& boxes, std::vector<RayNode>& nodes) {
    // Ten rays give buckets 0 to 3, 4 to 7 and 8 to 9 as nodes 0, 1 and 2. The next level is node
    // 3, joining 0 and 1, and node 4, a copy of 2; node 5 joins those and is the root. Without
    // rays both level bounds are 0 and the result is -1.
    nodes.clear();
    const int n = int(boxes.size());
    for (int b = 0; b < n; b += kBucket) {
        RayNode bucket;
        bucket.begin = b;
        bucket.end = std::min(n, b + kBucket);
        bucket.box = boxes[std::size_t(b)].box;
        for (int i = b + 1; i < bucket.end; ++i)
            bucket.box.Grow(boxes[std::size_t(i)].box);
        nodes.push_back(bucket);
    }
    int levelBegin = 0, levelEnd = int(nodes.size());
    while (levelEnd - levelBegin > 1) {
        for (int i = levelBegin; i < levelEnd; i += 2) {
            if (i + 1 == levelEnd) { // an odd one out goes up as it is
                // The copy keeps its child links or its range of rays, so it stands for the same
                // rays one level up. The node it came from is no longer reached from the root.
                RayNode carried = nodes[std::size_t(i)];
                nodes.push_back(carried);
                continue;
            }
            RayNode join;
            join.left = i;
            join.right = i + 1;
            join.box = nodes[std::size_t(i)].box;
            join.box.Grow(nodes[std::size_t(i + 1)].box);
            nodes.push_back(join);
        }
        // The nodes just added form the next level. Children always lie before their parent, so
        // the root is the last node of the list.
        levelBegin = levelEnd;
        levelEnd = int(nodes.size());
    }
    return levelEnd - 1;
}

// Walks the batch's tree against a broadphase tree, descending the bigger box of each touching pair.
// Every ray meets every leaf its own box touches: a superset of the leaves a walk of that ray alone
// would meet, so each ray finds what it would find alone.
void BatchWalk(const btDbvtNode* root, int rayRoot, std::vector<BatchRay>& rays,
               const std::vector<RayBox>& boxes, const std::vector<RayNode>& nodes) {
    // A broadphase tree with no bodies has no root, and a batch in which each ray was refused has
    // no ray tree.
    if (!root || rayRoot < 0) return;
    auto& walk = g_walk;
    walk.clear();
    // Room for the deepest walks up front: how deep one goes depends on the trees' shapes, so growing
    // on demand would allocate now and then long after the first batches.
    if (walk.capacity() < kWalkReserve) walk.reserve(kWalkReserve);
    walk.push_back({rayRoot, root});
    while (!walk.empty()) {
        const auto [r, t] = walk.back();
        walk.pop_back();
        const RayNode& rn = nodes[std::size_t(r)];
        // One failed test here drops a whole group of rays against a whole group of bodies, which
        // is where the batch saves work over single rays.
        if (!rn.box.Touches(t->volume)) continue;
        const bool bucket = rn.left < 0;
        // Splitting the larger side shrinks the boxes fastest. A bucket cannot be split, so the
        // broadphase node goes down whatever its size; a leaf cannot be split either, so then the
        // ray side goes down. The loop therefore always ends at a bucket against a leaf.
        if (!t->isleaf() && (bucket || SizeOf(t->volume) > rn.box.Size())) {
            // Both children are fetched together: the walk waits on memory more than on the tests.
            __builtin_prefetch(t->childs[1]);
            __builtin_prefetch(t->childs[0]);
            // The stack gives back the last entry first, so childs[0] is visited before childs[1].
            walk.push_back({r, t->childs[1]});
            walk.push_back({r, t->childs[0]});
            continue;
        }
        if (!bucket) {
            walk.push_back({rn.right, t});
            walk.push_back({rn.left, t});
            continue;
        }
        // A bucket against a leaf: each of its rays that reaches the leaf tests its shapes.
        auto* proxy = static_cast<btBroadphaseProxy*>(t->data);
        for (int i = rn.begin; i < rn.end; ++i) {
            const RayBox& box = boxes[std::size_t(i)];
            // The bucket's box covers up to four rays and the space between them, so a single ray
            // may still miss the leaf.
            if (!box.box.Touches(t->volume)) continue;
            BatchRay& ray = rays[box.ray];
            // Most leaves a batch meets are filtered or passed through: they cost no ray set-up.
            if (ray.cb.m_closestHitFraction == btScalar(0) || !ray.cb.needsCollision(proxy)) continue;
            // The ray set-up is made anew for each leaf, but it refers to the ray's own callback,
            // so the nearest hit so far carries over from leaf to leaf.
            FastRay fast(ray.from, ray.to, ray.cb);
            fast.process(proxy);
        }
    }
}

} // namespace

bool WorldImpl::ClosestSolidRay(const btVector3& from, const btVector3& to, LayerMask mask, int ignore,
                                RayResult& out) const {
    // The default filter leaves triggers out, whatever the world's query setting says. ignore is a
    // plain slot number with no generation check, and -1 ignores nothing. On a miss, out keeps its
    // old contents.
    ClosestRay cb(*this);
    cb.from = from;
    cb.to = to;
    cb.filter.mask = mask;
    cb.filter.ignore = ignore;
    RayTest(*world, from, to, cb);
    if (!cb.hasHit()) return false;
    out.object = cb.m_collisionObject;
    out.fraction = cb.m_closestHitFraction;
    out.normal = cb.normal;
    out.part = cb.part;
    out.index = cb.index;
    return true;
}

} // namespace detail

using detail::ToBt;
using detail::ToGlm;

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           LayerMask mask, BodyHit* hit, const QueryOptions& options) const {
    const auto& w = *impl_;
    btVector3 from, to;
    float length;
    if (!detail::RayEnds("Raycast", origin, direction, maxDistance, from, to, length)) return false;
    detail::ClosestRay cb(w);
    cb.from = from;
    cb.to = to;
    cb.filter = detail::MakeFilter(w, mask, options);
    detail::RayTest(*w.world, from, to, cb);
    if (!cb.hasHit()) return false;
    // The caller's hit is written only on success, so a miss leaves it as it was. Without a hit
    // pointer the call is a plain yes or no test.
    if (hit) {
        *hit = BodyHit{};
        detail::FillHit(w, cb.m_collisionObject, cb.part, cb.index, *hit);
        hit->point = ToGlm(from.lerp(to, cb.m_closestHitFraction));
        hit->normal = ToGlm(cb.normal);
        hit->distance = cb.m_closestHitFraction * length;
    }
    return true;
}

int PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                             LayerMask mask, std::vector<BodyHit>& hits, const QueryOptions& options) const {
    const auto& w = *impl_;
    hits.clear();
    btVector3 from, to;
    float length;
    if (!detail::RayEnds("RaycastAll", origin, direction, maxDistance, from, to, length)) return 0;
    detail::AllRays cb;
    cb.filter = detail::MakeFilter(w, mask, options);
    cb.w = &w;
    cb.out = &hits;
    cb.from = from;
    cb.to = to;
    cb.length = length;
    detail::RayTest(*w.world, from, to, cb);
    // Hits arrive in an order that depends on the broadphase tree. Equal distances are therefore
    // settled by body slot and then by shape: two floors both hit at 5 m come out with the lower
    // slot first.
    std::sort(hits.begin(), hits.end(), [](const BodyHit& a, const BodyHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        if (a.body.index != b.body.index) return a.body.index < b.body.index;
        return a.shape < b.shape;
    });
    return int(hits.size());
}

int PhysicsWorld::RaycastBatch(const RayBatchItem* rays, int count, BodyHit* hits, RayBatchSkip skip,
                               const void* skipContext, const QueryOptions& options) const {
    const auto& w = *impl_;
    if (count <= 0) return 0;
    auto& batch = detail::g_batch;
    auto& boxes = detail::g_batchBoxes;
    // The storage only grows, so entries beyond count and those of refused rays can hold an
    // earlier batch. skip is called while this shared storage is in use, so it must not start a
    // batch of its own.
    if (batch.size() < std::size_t(count)) batch.resize(std::size_t(count));
    boxes.clear();
    for (int i = 0; i < count; ++i) {
        // Cleared before validation, so a refused or zero-length ray also answers with an empty
        // body. Such a ray gets no box and takes no further part.
        hits[i] = BodyHit{};
        const RayBatchItem& item = rays[i];
        detail::BatchRay& r = batch[std::size_t(i)];
        if (!detail::RayEnds("RaycastBatch", item.origin, item.direction, item.maxDistance, r.from, r.to,
                             r.length))
            continue;
        btVector3 lo = r.from, hi = r.from;
        lo.setMin(r.to);
        hi.setMax(r.to);
        boxes.push_back({{{lo.x(), lo.y(), lo.z()}, {hi.x(), hi.y(), hi.z()}}, std::uint32_t(i)});
        // A fresh callback resets the closest fraction to 1 and forgets the object hit. The
        // previous batch's values would otherwise cut this ray short or pass as its hit.
        r.cb = detail::ClosestRay(w);
        r.cb.from = r.from;
        r.cb.to = r.to;
        r.cb.filter = detail::MakeFilter(w, item.mask, options);
        r.cb.skip = skip;
        r.cb.skipContext = skipContext;
        r.cb.rayContext = item.context;
    }
    // Dynamic proxies, then fixed ones, as a single ray's walk goes.
    const int rayRoot = detail::BuildRayTree(boxes, detail::g_rayNodes);
    // Each ray's callback lives through both walks, so the nearest hit over the two trees remains.
    for (const btDbvt& tree : w.broadphase->m_sets)
        detail::BatchWalk(tree.m_root, rayRoot, batch, boxes, detail::g_rayNodes);
    int found = 0;
    // Goes through the boxes and not the whole batch, so entries of refused rays, which may hold
    // old results, are never read.
    for (const detail::RayBox& box : boxes) {
        const std::uint32_t i = box.ray;
        const detail::BatchRay& r = batch[i];
        if (!r.cb.hasHit()) continue;
        BodyHit& hit = hits[i];
        detail::FillHit(w, r.cb.m_collisionObject, r.cb.part, r.cb.index, hit);
        hit.point = ToGlm(r.from.lerp(r.to, r.cb.m_closestHitFraction));
        hit.normal = ToGlm(r.cb.normal);
        hit.distance = r.cb.m_closestHitFraction * r.length;
        ++found;
    }
    return found;
}

std::uint64_t PhysicsWorld::QueryRevision() const {
    return impl_->queryRevision;
}

bool PhysicsWorld::Linecast(const glm::vec3& start, const glm::vec3& end, LayerMask mask, BodyHit* hit,
                            const QueryOptions& options) const {
    if (!detail::CheckVec("Linecast", "start", start, kPhysicsMaxValue) ||
        !detail::CheckVec("Linecast", "end", end, kPhysicsMaxValue))
        return false;
    const glm::vec3 d = end - start;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Points that coincide give no direction and would divide by zero, so the call reports no hit
    // and logs nothing.
    if (!(length > 1e-9f)) return false;
    // Raycast takes a direction and a length, so the difference is split into the two. The ends
    // lie within the world's limits, which keeps the length below the cut in RayEnds.
    return Raycast(start, d / length, length, mask, hit, options);
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                              float maxDistance, LayerMask mask, BodyHit* hit,
                              const QueryOptions& options) const {
    const auto& w = *impl_;
    btVector3 from, to;
    float length;
    if (!detail::CheckPositive("SphereCast", "radius", radius, kPhysicsMaxValue) ||
        !detail::RayEnds("SphereCast", origin, direction, maxDistance, from, to, length))
        return false;
    btSphereShape sphere(radius);
    detail::ClosestSweep cb;
    cb.w = &w;
    cb.filter = detail::MakeFilter(w, mask, options);
    // Start and end are positions of the sphere's centre and the rotation stays fixed, so fraction
    // times length is how far the centre moved. The hit point lies on the surface that was
    // touched, not on the line of the centre.
    w.world->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                             btTransform(btQuaternion::getIdentity(), to), cb, 0.0f);
    if (!cb.hasHit()) return false;
    if (hit) {
        *hit = BodyHit{};
        detail::FillHit(w, cb.object, cb.part, cb.index, *hit);
        hit->point = ToGlm(cb.point);
        hit->normal = ToGlm(cb.normal);
        hit->distance = cb.m_closestHitFraction * length;
    }
    return true;
}

int PhysicsWorld::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                             LayerMask mask, std::vector<OverlapHit>& hits,
                             const QueryOptions& options) const {
    // Cleared before the inputs are checked, so a refused call leaves an empty list to match its
    // result of 0.
    hits.clear();
    return detail::OverlapBoxImpl(*impl_, "OverlapBox", center, halfExtents, rotation, mask, options, &hits);
}

int PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, LayerMask mask,
                                std::vector<OverlapHit>& hits, const QueryOptions& options) const {
    hits.clear();
    return detail::OverlapSphereImpl(*impl_, center, radius, mask, options, &hits);
}

int PhysicsWorld::OverlapBoxCount(const glm::vec3& center, const glm::vec3& halfExtents,
                                  const glm::quat& rotation, LayerMask mask,
                                  const QueryOptions& options) const {
    return detail::OverlapBoxImpl(*impl_, "OverlapBoxCount", center, halfExtents, rotation, mask, options,
                                  nullptr);
}

} // namespace vorn
