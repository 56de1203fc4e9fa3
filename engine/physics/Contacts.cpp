// Contacts: pairs gathered from Bullet's manifolds after each step, compared with the last step's pairs,
// and delivered as enter / stay / exit events.

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/WorldImpl.h"

#include <algorithm>

namespace vorn::detail {

void PairSet::SortCurrent() {
    // Bullet keeps its manifolds in the same order from step to step while no pair starts or ends:
    // then the last step's order sorts this step's records too, and a resting scene sorts nothing.
    bool same = gathered.size() == lastKeys.size();
    for (std::size_t i = 0; same && i < gathered.size(); ++i)
        same = gathered[i].key == lastKeys[i];
    if (!same) {
        // Grown with room to spare: a resize past the capacity after a smaller step would allocate
        // just enough, and again at every new peak of pairs.
        if (gathered.size() > lastKeys.capacity()) lastKeys.reserve(2 * gathered.size());
        if (gathered.size() > sortScratch.capacity()) sortScratch.reserve(2 * gathered.size());
        lastKeys.resize(gathered.size());
        sortScratch.resize(gathered.size());
        for (std::size_t i = 0; i < gathered.size(); ++i) {
            lastKeys[i] = gathered[i].key;
            sortScratch[i] = {lastKeys[i].High(), lastKeys[i].Low(), std::uint32_t(i)};
        }
        std::sort(sortScratch.begin(), sortScratch.end(), [](const SortItem& a, const SortItem& b) {
            if (a.high != b.high) return a.high < b.high;
            if (a.low != b.low) return a.low < b.low;
            return a.index < b.index;
        });
        // A shape pair met through two manifolds keeps its first record.
        order.clear();
        for (std::size_t i = 0; i < sortScratch.size(); ++i)
            if (i == 0 || sortScratch[i].high != sortScratch[i - 1].high ||
                sortScratch[i].low != sortScratch[i - 1].low)
                order.push_back(sortScratch[i].index);
    }
    current.clear();
    for (const std::uint32_t i : order)
        current.push_back(gathered[i]);
}

namespace {

// Bullet's normal points from body1 towards body0; ours from B towards A.
BodyContactPoint PointOf(const btManifoldPoint& p, bool swap) {
    BodyContactPoint c;
    c.point = ToGlm(swap ? p.getPositionWorldOnA() : p.getPositionWorldOnB());
    c.normal = ToGlm(swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB);
    c.separation = p.getDistance();
    c.impulse = p.getAppliedImpulse();
    return c;
}

} // namespace

void WorldImpl::GatherPairs() {
    triggerPairs.BeginStep();
    collisionPairs.BeginStep();
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const bool t0 = o0->getUserIndex2() == int(Part::Trigger);
        const bool t1 = o1->getUserIndex2() == int(Part::Trigger);
        const bool trigger = t0 || t1;
        const btScalar threshold = trigger ? 0.0f : kContactTouchDistance;
        const auto s0 = std::uint32_t(o0->getUserIndex()), s1 = std::uint32_t(o1->getUserIndex());
        const bool swap = s1 < s0; // A is the lower slot
        PairSet& set = trigger ? triggerPairs : collisionPairs;
        const PartLayout& l0 = t0 ? bodies[s0].triggers : bodies[s0].solid;
        const PartLayout& l1 = t1 ? bodies[s1].triggers : bodies[s1].solid;
        const std::uint32_t g0 = bodies[s0].generation, g1 = bodies[s1].generation;
        PairRecord r;
        r.aTrigger = swap ? t1 : t0;
        r.bTrigger = swap ? t0 : t1;
        r.resting = !o0->isActive() && !o1->isActive();

        if (l0.directShape >= 0 && l1.directShape >= 0) { // one shape each: one pair
            const int sh0 = l0.directShape, sh1 = l1.directShape;
            r.key = swap ? PairKey::Of(s1, g1, sh1, s0, g0, sh0) : PairKey::Of(s0, g0, sh0, s1, g1, sh1);
            r.firstPoint = std::uint32_t(set.points.size());
            // A resting pair that was there last step (Bullet keeps the manifolds' order) reports
            // nothing this step: its points are not needed.
            const std::size_t at = set.gathered.size();
            const bool quiet =
                !keepRestingPoints && r.resting && at < set.lastKeys.size() && set.lastKeys[at] == r.key;
            bool touching = false;
            for (int j = 0; j < n && j < kMaxContactPoints; ++j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                if (p.getDistance() > threshold) continue;
                touching = true;
                if (trigger || quiet) break;
                set.points.push_back(PointOf(p, swap));
                ++r.pointCount;
            }
            if (touching) set.gathered.push_back(r);
            continue;
        }

        // Points of one manifold may belong to several shape pairs (compounds share a manifold).
        PairKey keys[kMaxContactPoints];
        int pointKey[kMaxContactPoints];
        int keyCount = 0;
        for (int j = 0; j < n && j < kMaxContactPoints; ++j) {
            const btManifoldPoint& p = m->getContactPoint(j);
            pointKey[j] = -1;
            if (p.getDistance() > threshold) continue;
            const int sh0 = l0.ShapeOf(p.m_partId0, p.m_index0);
            const int sh1 = l1.ShapeOf(p.m_partId1, p.m_index1);
            const PairKey key =
                swap ? PairKey::Of(s1, g1, sh1, s0, g0, sh0) : PairKey::Of(s0, g0, sh0, s1, g1, sh1);
            int k = 0;
            while (k < keyCount && !(keys[k] == key))
                ++k;
            if (k == keyCount) keys[keyCount++] = key;
            pointKey[j] = k;
        }
        for (int k = 0; k < keyCount; ++k) {
            r.key = keys[k];
            r.firstPoint = std::uint32_t(set.points.size());
            r.pointCount = 0;
            if (!trigger) {
                for (int j = 0; j < n && j < kMaxContactPoints; ++j) {
                    if (pointKey[j] != k) continue;
                    set.points.push_back(PointOf(m->getContactPoint(j), swap));
                    ++r.pointCount;
                }
            }
            set.gathered.push_back(r);
        }
    }
    triggerPairs.SortCurrent();
    collisionPairs.SortCurrent();
}

PairSide WorldImpl::Side(std::uint32_t index, std::uint32_t generation, int shape, bool isTrigger) const {
    PairSide s;
    s.body = BodyId{index, generation};
    s.shape = shape;
    s.isTrigger = isTrigger;
    const BodySlot& b = bodies[index];
    s.userData = b.user;
    if (shape >= 0 && std::size_t(shape) < b.shapes.size())
        s.shapeUserData = b.shapes[std::size_t(shape)].desc.userData;
    return s;
}

bool WorldImpl::SideStillThere(std::uint32_t index, std::uint32_t generation, int shape) const {
    if (!Live(index, generation)) return false;
    const BodySlot& b = bodies[index];
    if (b.pendingDestroy || !b.enabled) return false;
    return shape < 0 || (std::size_t(shape) < b.shapes.size() && b.shapes[std::size_t(shape)].used &&
                         b.shapes[std::size_t(shape)].desc.enabled);
}

namespace {

btVector3 VelocityBeforeStep(const BodySlot& b, std::uint64_t step) {
    switch (b.motion()) {
    case Motion::Dynamic:
        return b.preStepStep == step ? b.preStepVelocity : btVector3(0, 0, 0);
    case Motion::Kinematic:
        return b.rigid->getLinearVelocity();
    case Motion::Static:
        break;
    }
    return btVector3(0, 0, 0);
}

} // namespace

void WorldImpl::DispatchEvents() {
    dispatching = true;
    auto alive = [&](const PairKey& k) {
        return SideStillThere(k.ia, k.ga, k.sa) && SideStillThere(k.ib, k.gb, k.sb);
    };
    // This step's pairs were all there when gathered: they need a look only after a callback took
    // something away.
    const std::uint64_t removalsAtStart = removals;
    auto stillThere = [&](const PairKey& k) { return removals == removalsAtStart || alive(k); };
    auto collision = [&](const PairSet& set, const PairRecord& r, bool withPoints) {
        CollisionEvent e;
        e.a = Side(r.key.ia, r.key.ga, r.key.sa, false);
        e.b = Side(r.key.ib, r.key.gb, r.key.sb, false);
        e.velocityA = ToGlm(VelocityBeforeStep(bodies[r.key.ia], stepIndex));
        e.velocityB = ToGlm(VelocityBeforeStep(bodies[r.key.ib], stepIndex));
        e.relativeVelocity = e.velocityA - e.velocityB;
        if (withPoints) {
            e.pointCount = r.pointCount;
            for (int i = 0; i < r.pointCount; ++i) {
                e.points[std::size_t(i)] = set.points[r.firstPoint + std::uint32_t(i)];
                e.impulse += e.points[std::size_t(i)].normal * e.points[std::size_t(i)].impulse;
            }
        }
        return e;
    };

    // Most pairs nobody listens to (level geometry, props without scripts).
    auto wanted = [&](const PairRecord& r) {
        auto reports = [&](std::uint32_t index, int shape) {
            const BodySlot& b = bodies[index];
            return shape < 0 || std::size_t(shape) >= b.shapes.size() || b.shapes[std::size_t(shape)].reports;
        };
        return reports(r.key.ia, r.key.sa) || reports(r.key.ib, r.key.sb);
    };

    // Walks the two sorted lists together: only in current = enter, in both = stay, only in previous = exit.
    auto walk = [&](PairSet& set, auto&& enter, auto&& stay, auto&& exit) {
        std::size_t i = 0, j = 0;
        const auto& cur = set.current;
        const auto& prev = set.previous;
        while ((i < cur.size() || j < prev.size()) && listener) {
            if (j == prev.size() || (i < cur.size() && cur[i].key < prev[j].key)) {
                if (stillThere(cur[i].key)) enter(cur[i]);
                ++i;
            } else if (i == cur.size() || prev[j].key < cur[i].key) {
                if (alive(prev[j].key)) exit(prev[j]);
                ++j;
            } else {
                stay(cur[i]); // checks liveness itself, after the cheaper test
                ++i;
                ++j;
            }
        }
    };

    walk(
        triggerPairs,
        [&](const PairRecord& r) {
            listener->OnTriggerEnter(TriggerEvent{Side(r.key.ia, r.key.ga, r.key.sa, r.aTrigger),
                                                  Side(r.key.ib, r.key.gb, r.key.sb, r.bTrigger)});
        },
        [](const PairRecord&) {},
        [&](const PairRecord& r) {
            listener->OnTriggerExit(TriggerEvent{Side(r.key.ia, r.key.ga, r.key.sa, r.aTrigger),
                                                 Side(r.key.ib, r.key.gb, r.key.sb, r.bTrigger)});
        });
    walk(
        collisionPairs,
        [&](const PairRecord& r) {
            if (wanted(r)) listener->OnCollisionEnter(collision(collisionPairs, r, true));
        },
        [&](const PairRecord& r) {
            // Resting pairs (both asleep) say nothing.
            if (!r.resting && stillThere(r.key) && wanted(r))
                listener->OnCollisionStay(collision(collisionPairs, r, true));
        },
        [&](const PairRecord& r) {
            if (wanted(r)) listener->OnCollisionExit(collision(collisionPairs, r, false));
        });

    dispatching = false;
    std::swap(triggerPairs.current, triggerPairs.previous);
    std::swap(collisionPairs.current, collisionPairs.previous);
    if (!listener) { // dropped inside a callback
        triggerPairs.previous.clear();
        collisionPairs.previous.clear();
    }
}

} // namespace vorn::detail
