#pragma once
// ShootTargetMovement: a target sliding along its local x axis, turning round when a short ray to
// either side meets a collider.

#include "engine/scene/Component.h"

namespace vorn {

class ShootTargetMovement : public Behaviour {
public:
    float Speed = 3; ///< metres per second

    void Update() override;
    bool movingRight() const { return rightmovement; }

private:
    bool rightmovement = false;
};

} // namespace vorn
