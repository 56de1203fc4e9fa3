#pragma once
// Which animation hooks a behaviour's class overrides. Root motion is applied by the animator only
// when no behaviour on its object takes it over in OnAnimatorMove, so the animator must tell an
// override from the empty default. C++ has no portable query for that; this compares the object's
// virtual table slots with those of probe classes (one vtable pointer at the start of the object,
// slots in declaration order: true for the compilers and ABIs the engine targets). If the slots
// cannot be found, every behaviour counts as overriding both hooks (the animator then leaves root
// motion to the behaviours).

#include "engine/scene/Component.h"

namespace vorn::anim {

struct HookOverrides {
    bool animatorMove = false;
    bool animatorIK = false;
};

/// Cached per dynamic type; allocation only on the first sight of a type.
HookOverrides OverriddenHooks(const Behaviour& behaviour);

} // namespace vorn::anim
