#pragma once
// VornAutoRotator: spins its object by RotateAxis x Speed degrees per second.

#include "engine/math/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace vorn {

class VornAutoRotator : public Behaviour {
public:
    float Speed = 1;
    Vector3 RotateAxis{0.0f};                  ///< Euler degrees per second per unit of Speed
    ::vorn::Space Space = ::vorn::Space::Self; ///< the frame the rotation is applied in

    void Update() override;
};

} // namespace vorn
