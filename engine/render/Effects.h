#pragma once
// Short-lived visual effects: ParticleBurst (muzzle flash, impact sparks) and Decal (bullet hole).
//
// - A ParticleBurst emits `count` camera-facing particles from its object along its forward when it
//   starts, and (with destroyWhenDone) destroys its object after `lifetime` seconds. The object's
//   lifetime is the same with and without a window, so the game stays identical headless.
// - A Decal is a square mark facing its transform's forward (the surface normal), drawn just off the
//   surface; parent its object to what was hit and it moves with it. After `lifetime` seconds
//   (0 = never) it destroys its object.

#include <cstdint>

#include "engine/core/Reflection.h"
#include "engine/math/Math.h"
#include "engine/scene/Component.h"

namespace vorn {

class ParticleBurst : public Behaviour {
public:
    int count = 12;
    float speed = 4.0f;    ///< m/s, initial (each particle 0.5..1 of it)
    float lifetime = 0.3f; ///< s, of the particles and (with destroyWhenDone) the object
    float size = 0.08f;    ///< m, quad side at birth (shrinks to 0)
    Color color{1.0f, 0.8f, 0.4f, 1.0f};
    float spreadAngle = 60.0f; ///< degrees from forward; 180 = every direction
    float gravity = 0.0f;      ///< multiple of 9.81 m/s² downward
    bool additive = true;      ///< adds light (flashes, sparks) instead of blending
    bool emitOnStart = true;
    bool destroyWhenDone = true;

    /// Emits one burst now at the object's pose (nothing drawn headless).
    void Emit();
    /// Bursts emitted by all ParticleBurst components since start (headless too).
    static long long emittedCount();

    void Start() override;
};

class Decal : public Behaviour {
public:
    Decal();
    ~Decal() override;

    float size = 0.1f;                      ///< m, side of the square
    Color color{0.05f, 0.05f, 0.05f, 0.9f}; ///< multiplies the built-in hole
    float lifetime = 20.0f;                 ///< s; 0 = until destroyed

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Order of construction (creation order of the object's components), for stable lists.
    std::uint64_t creationOrder() const { return creationOrder_; }

private:
    std::uint64_t creationOrder_;
};

} // namespace vorn
