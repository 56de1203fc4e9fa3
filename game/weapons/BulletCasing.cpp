#include "game/weapons/BulletCasing.h"

#include "engine/physics/Rigidbody.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/scene/FieldTraits.h" // the field operations its registration instantiates
#include "engine/scene/GameObject.h"

namespace vorn {

void BulletCasing::Start() {
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) {
        Log::Error("BulletCasing '" + gameObject().name +
                   "' has no Rigidbody on its object; it is not thrown");
        return;
    }
    const float s = Scatter;
    // One draw per statement, z first as the desktop build has always drawn them: the order of a
    // call's arguments is the compiler's choice, and every build must throw the same casing.
    const float jz = 1 + Random::Range(-s, s);
    const float jy = 1 + Random::Range(-s, s);
    const float jx = 1 + Random::Range(-s, s);
    const Vector3 jitter(jx, jy, jz);
    const Transform& t = transform();
    body->SetVelocity(t.rotation() * (EjectVelocity * jitter));
    body->SetAngularVelocity(t.up() * Tumble);
}

VORN_COMPONENT(BulletCasing, VORN_FIELD(EjectVelocity), VORN_FIELD(Scatter), VORN_FIELD(Tumble));

} // namespace vorn
