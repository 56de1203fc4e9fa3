#pragma once
// BulletCasing: throws an ejected casing clear of its firearm. The weapon creates the casing at
// the slide with the firearm's rotation; this gives its rigid body a throw to the side and up
// (in the firearm's axes, with some scatter) and a tumble, so casings fly out instead of
// dropping straight down through the hand.

#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

class BulletCasing : public Behaviour {
public:
    Vector3 EjectVelocity{1.4f, 0.8f, -0.3f}; ///< m/s along the casing's own right, up and forward axes
    float Scatter = 0.25f; ///< fraction of EjectVelocity varied at random per axis; 0 = none
    float Tumble = 15;     ///< rad/s of spin about the casing's up axis; 0 = none

    void Start() override;
};

} // namespace vorn
