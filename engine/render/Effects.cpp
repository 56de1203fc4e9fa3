// ParticleBurst and Decal components.

#include "engine/render/Effects.h"

#include "engine/render/RenderModule.h"
#include "engine/render/detail/SceneRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace vorn {
namespace {
long long g_bursts = 0;
} // namespace

// The counter rises before the renderer is looked up, so emittedCount() gives the same number with
// and without a window. It counts calls, not particles.
void ParticleBurst::Emit() {
    ++g_bursts;
    RenderModule* module = RenderModule::Current();
    Renderer* renderer = module ? module->renderer() : nullptr;
    if (!renderer) return;
    const Transform& t = transform();
    ParticleBurstDesc d;
    d.position = t.position();
    d.direction = t.forward();
    d.spreadAngle = spreadAngle;
    d.count = count;
    d.speedMin = speed * 0.5f;
    d.speedMax = speed;
    // With the default lifetime of 0.3 s, particles live 0.18 to 0.3 s, so none is asked to
    // outlast the delay that Start() passes to Destroy.
    d.lifetimeMin = lifetime * 0.6f;
    d.lifetimeMax = lifetime;
    d.sizeStart = size;
    d.sizeEnd = 0.0f;
    d.colorStart = color;
    d.colorEnd = Color{color.r, color.g, color.b, 0.0f};
    d.gravity = gravity;
    d.additive = additive;
    renderer->EmitBurst(d);
}

long long ParticleBurst::emittedCount() {
    return g_bursts;
}

void ParticleBurst::Start() {
    if (emitOnStart) Emit();
    // A negative lifetime becomes a delay of 0.
    if (destroyWhenDone) gameObject().world().Destroy(gameObject(), lifetime > 0.0f ? lifetime : 0.0f);
}

Decal::Decal() : creationOrder_(detail::NextCreationOrder()) {}
Decal::~Decal() {
    // The registry is given a raw pointer, so it must be gone before the memory is. OnDisable and
    // OnDestroy remove it too, so Remove has to accept a pointer that is no longer listed.
    detail::Registry().decals.Remove(this);
}
void Decal::Start() {
    if (lifetime > 0.0f) gameObject().world().Destroy(gameObject(), lifetime);
}
void Decal::OnEnable() {
    detail::Registry().decals.Add(this);
}
void Decal::OnDisable() {
    detail::Registry().decals.Remove(this);
}
void Decal::OnDestroy() {
    detail::Registry().decals.Remove(this);
}

} // namespace vorn
