// Finds the OnAnimatorMove / OnAnimatorIK slots of Behaviour's virtual table by comparing probe
// classes that differ in exactly one override, then reads those slots from real objects.

#include "engine/animation/internal/HookOverrides.h"

#include <typeindex>
#include <utility>
#include <vector>

namespace vorn::anim {

namespace {

// Distinct side effects keep the optimiser from folding the probes' functions into one another or
// into the empty defaults.
volatile int gProbeSink = 0;

struct ProbePlain final : Behaviour {
    ~ProbePlain() override { gProbeSink = 1; }
};
struct ProbeMove final : Behaviour {
    ~ProbeMove() override { gProbeSink = 2; }
    void OnAnimatorMove() override { gProbeSink = 3; }
};
struct ProbeIK final : Behaviour {
    ~ProbeIK() override { gProbeSink = 4; }
    void OnAnimatorIK(int layer) override { gProbeSink = 5 + layer; }
};

using Slot = const void*;

Slot const* VTable(const void* object) {
    Slot const* table = nullptr;
    __builtin_memcpy(&table, object, sizeof(table));
    return table;
}

struct Slots {
    int move = -1;
    int ik = -1;
    Slot defaultMove = nullptr;
    Slot defaultIK = nullptr;
};

const Slots& FindSlots() {
    static const Slots slots = [] {
        Slots s;
        // Constructed and destroyed at once: they register with the object table only meanwhile.
        ProbePlain plain;
        ProbeMove move;
        ProbeIK ik;
        Slot const* p = VTable(&plain);
        Slot const* m = VTable(&move);
        Slot const* k = VTable(&ik);
        // The destructors differ in all three; the hook slot differs in exactly one probe. The
        // first such slot lies inside the table, before anything that follows it in memory.
        constexpr int kSearch = 64;
        for (int i = 0; i < kSearch && (s.move < 0 || s.ik < 0); ++i) {
            if (s.move < 0 && p[i] != m[i] && p[i] == k[i]) s.move = i;
            if (s.ik < 0 && p[i] != k[i] && p[i] == m[i]) s.ik = i;
        }
        if (s.move >= 0) s.defaultMove = p[s.move];
        if (s.ik >= 0) s.defaultIK = p[s.ik];
        return s;
    }();
    return slots;
}

} // namespace

HookOverrides OverriddenHooks(const Behaviour& behaviour) {
    static std::vector<std::pair<std::type_index, HookOverrides>> cache;
    const std::type_index type(typeid(behaviour));
    for (const auto& [t, h] : cache)
        if (t == type) return h;
    const Slots& s = FindSlots();
    HookOverrides h{true, true};
    Slot const* table = VTable(&behaviour);
    if (s.move >= 0) h.animatorMove = table[s.move] != s.defaultMove;
    if (s.ik >= 0) h.animatorIK = table[s.ik] != s.defaultIK;
    cache.emplace_back(type, h);
    return h;
}

} // namespace vorn::anim
