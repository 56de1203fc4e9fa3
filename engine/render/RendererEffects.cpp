// Renderer: particles, decals and the overlay queue.

#include "engine/platform/Log.h"
#include "engine/render/detail/RendererState.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtx/quaternion.hpp>

namespace vorn {
namespace {

// Moves particles on the CPU, keeps decals in a pool of reusable slots, and queues overlay
// geometry, all in the renderer's shared state. Update ages both kinds of effect between frames.
// BuildQuads then turns the live ones into one vertex list plus batches that refer to it by quad
// number; it runs again for every camera drawn, because particle quads face the camera. DrawImage
// and DrawText append vertices and commands that wait until Render draws and clears them. A decal
// handle pairs a slot index with a generation, which goes up whenever the slot's decal ends, so
// old handles stop matching.
glm::vec3 SafeNormal(glm::vec3 v, glm::vec3 fallback) {
    const float len = glm::length(v);
    return (len > 1e-6f && std::isfinite(len)) ? v / len : fallback;
}

/// Two unit vectors perpendicular to `n` and to each other.
void Basis(glm::vec3 n, glm::vec3& t, glm::vec3& b) {
    // The helper axis must not be nearly parallel to n, or the cross product shrinks towards zero
    // and normalize breaks down. For n = (0,1,0) the x axis is taken, giving t = (0,0,1) and b =
    // (1,0,0). b needs no normalize because n and t are already unit length and perpendicular.
    const glm::vec3 a = std::abs(n.y) < 0.99f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    t = glm::normalize(glm::cross(a, n));
    b = glm::cross(n, t);
}

} // namespace

// The state is also the result. A state of 0 would stay 0 forever, since each step XORs in a
// shifted copy of it. From state 1 the steps give 8193, 8193 and then 270369.
std::uint32_t Renderer::State::NextRandom() {
    // xorshift32: small, fast and the same everywhere.
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
}

void Renderer::SetParticleSeed(std::uint32_t seed) {
    // Zero is replaced because the generator could never leave it.
    s_->rng = seed ? seed : 0x9E3779B9u;
}

void Renderer::Update(float dt) {
    State& s = *s_;
    // Written as a negated test so that NaN is rejected along with zero and negative steps.
    if (!(dt > 0.0f)) return;
    constexpr float kGravity = 9.81f;
    // The index moves on only when the particle survives. After a removal the former last particle
    // sits in slot i and still has to be aged in this step.
    for (std::size_t i = 0; i < s.particles.size();) {
        Particle& p = s.particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = s.particles.back(); // order does not matter: blending is additive or nearly so
            s.particles.pop_back();
            continue;
        }
        // Velocity is updated before position, so the move below already includes this step's
        // gravity and drag.
        p.velocity.y -= p.gravity * kGravity * dt;
        // The clamp stops strong drag or a long step from reversing the motion: drag 4 with dt 0.5
        // would give a factor of -1, and gives 0 instead.
        p.velocity *= std::max(0.0f, 1.0f - p.drag * dt);
        p.position += p.velocity * dt;
        ++i;
    }
    for (DecalSlot& d : s.decals) {
        // A lifetime of 0 means the decal never expires by age.
        if (!d.alive || d.lifetime <= 0.0f) continue;
        d.age += dt;
        if (d.age >= d.lifetime) {
            d.alive = false;
            // Lets go of the texture now rather than when the slot is next reused.
            d.texture.reset();
            ++d.generation;
            --s.decalCount;
        }
    }
}

void Renderer::EmitBurst(const ParticleBurstDesc& b) {
    State& s = *s_;
    int count = std::max(b.count, 0);
    // With a limit of 1000 and 950 live particles, room is 50; a burst of 80 emits 50 and adds 30
    // to particlesDropped.
    const int room = s.settings.maxParticles - static_cast<int>(s.particles.size());
    if (count > room) {
        s.particlesDropped += count - room;
        if (!s.warnedParticlesFull) {
            Log::Warning("Renderer: the particle pool of " + std::to_string(s.settings.maxParticles) +
                         " is full; particles are dropped (raise RendererSettings::maxParticles)");
            s.warnedParticlesFull = true;
        }
        count = room;
    }
    const glm::vec3 dir = SafeNormal(b.direction, glm::vec3(0.0f, 1.0f, 0.0f));
    glm::vec3 t, bt;
    Basis(dir, t, bt);
    // The spread is measured from dir to the edge of the cone: 0 sends everything along dir, 90
    // fills a half sphere and 180 the whole sphere.
    const float cosMax = std::cos(glm::radians(std::clamp(b.spreadAngle, 0.0f, 180.0f)));
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    for (int i = 0; i < count; ++i) {
        // Uniform over the spherical cap around `dir`.
        const float cosT = 1.0f - s.Random01() * (1.0f - cosMax);
        // An even draw of cosT gives even coverage, because a cap's area grows in proportion to
        // its height. With a spread of 90 and a draw of 0.25, cosT is 0.75 and sinT about 0.66.
        // The max keeps rounding from putting a negative number under the root.
        const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        const float phi = kTurn * s.Random01();
        const glm::vec3 v = t * (sinT * std::cos(phi)) + bt * (sinT * std::sin(phi)) + dir * cosT;
        Particle p;
        p.position = b.position;
        // Random draws are taken in the order cosT, phi, speed, lifetime. Changing that order
        // changes the burst a given seed produces.
        p.velocity = v * (b.speedMin + (b.speedMax - b.speedMin) * s.Random01());
        // The lower bound keeps the division by lifetime in BuildQuads away from zero.
        p.lifetime = std::max(b.lifetimeMin + (b.lifetimeMax - b.lifetimeMin) * s.Random01(), 1e-3f);
        p.sizeStart = b.sizeStart;
        p.sizeEnd = b.sizeEnd;
        p.colorStart = b.colorStart;
        p.colorEnd = b.colorEnd;
        p.gravity = b.gravity;
        // Negative drag would make the factor in Update exceed 1 and speed the particle up.
        p.drag = std::max(b.drag, 0.0f);
        p.additive = b.additive;
        s.particles.push_back(p); // within the reserved capacity
    }
}

int Renderer::ParticleCount() const {
    return static_cast<int>(s_->particles.size());
}
void Renderer::ClearParticles() {
    s_->particles.clear();
}

DecalHandle Renderer::AddDecal(const DecalDesc& desc) {
    State& s = *s_;
    if (s.decals.empty()) {
        s.ErrorOnce("Renderer: AddDecal with a decal pool of 0 (RendererSettings::maxDecals)");
        return {};
    }
    // A free slot, else the oldest decal gives way.
    std::size_t slot = s.decals.size();
    std::size_t oldest = 0;
    for (std::size_t i = 0; i < s.decals.size(); ++i) {
        if (!s.decals[i].alive) {
            slot = i;
            break;
        }
        // Finds the lowest sequence number among the slots scanned. It matters only if the loop
        // ends without a free slot, which is when slot still equals the pool size.
        if (s.decals[i].sequence < s.decals[oldest].sequence) oldest = i;
    }
    if (slot == s.decals.size()) {
        slot = oldest;
        // Retires the replaced decal's handle. The decrement balances the increment further down,
        // so a replacement leaves the count unchanged.
        ++s.decals[slot].generation;
        --s.decalCount;
    }
    DecalSlot& d = s.decals[slot];
    const glm::vec3 n = SafeNormal(desc.normal, glm::vec3(0.0f, 1.0f, 0.0f));
    glm::vec3 t, b;
    Basis(n, t, b);
    const float a = glm::radians(desc.rotation);
    // Turns the tangent pair within the surface plane; at 90 degrees tr becomes b and br becomes
    // -t.
    const glm::vec3 tr = t * std::cos(a) + b * std::sin(a);
    const glm::vec3 br = b * std::cos(a) - t * std::sin(a);
    const float h = std::max(desc.size, 0.0f) * 0.5f;
    const glm::vec3 c = desc.position + n * 0.002f; // just off the surface
    // Corners are stored in world space once, going round the quad, so BuildQuads has only to copy
    // them and apply the fade.
    d.corners[0] = {c - tr * h - br * h, {0.0f, 0.0f}, ToGpu(desc.color)};
    d.corners[1] = {c + tr * h - br * h, {1.0f, 0.0f}, ToGpu(desc.color)};
    d.corners[2] = {c + tr * h + br * h, {1.0f, 1.0f}, ToGpu(desc.color)};
    d.corners[3] = {c - tr * h + br * h, {0.0f, 1.0f}, ToGpu(desc.color)};
    d.color = desc.color;
    d.texture = desc.texture;
    // Negative lifetimes become 0, which Update treats as no expiry.
    d.lifetime = std::max(desc.lifetime, 0.0f);
    d.age = 0.0f;
    d.sequence = s.nextDecalSequence++;
    d.alive = true;
    ++s.decalCount;
    return {static_cast<std::uint32_t>(slot), d.generation};
}

bool Renderer::IsAlive(DecalHandle h) const {
    // The index is checked against the pool before the slot is read, and generation 0 never counts
    // as alive.
    return h.generation != 0 && h.index < s_->decals.size() && s_->decals[h.index].alive &&
           s_->decals[h.index].generation == h.generation;
}

bool Renderer::RemoveDecal(DecalHandle h) {
    if (!IsAlive(h)) return false; // decals also vanish by age or replacement: not an error
    DecalSlot& d = s_->decals[h.index];
    d.alive = false;
    d.texture.reset();
    ++d.generation;
    --s_->decalCount;
    return true;
}

int Renderer::DecalCount() const {
    return s_->decalCount;
}

void Renderer::ClearDecals() {
    for (DecalSlot& d : s_->decals) {
        if (!d.alive) continue;
        d.alive = false;
        d.texture.reset();
        ++d.generation;
    }
    s_->decalCount = 0;
}

void Renderer::State::BuildQuads(const CameraDesc& camera) {
    quadVertices.clear();
    decalBatches.clear();
    particleBatches.clear();
    int quads = 0;
    for (const DecalSlot& d : decals) {
        if (!d.alive) continue;
        // Fades out over the last second: lifetime 5 at age 4.6 gives 0.4. A decal that lives less
        // than a second starts partly faded, so lifetime 0.5 begins at 0.5.
        const float fade = d.lifetime > 0.0f ? std::clamp(d.lifetime - d.age, 0.0f, 1.0f) : 1.0f;
        // The vertex is taken by value so that the fade does not build up in the stored corners.
        for (detail::WorldVertex v : d.corners) {
            v.color.w *= fade;
            quadVertices.push_back(v);
        }
        const Texture* tex = d.texture ? d.texture.get() : holeTexture.get();
        // Merges only with the batch just before, which keeps slot order. Textures A, A, B, A make
        // three batches.
        if (decalBatches.empty() || decalBatches.back().texture != tex)
            decalBatches.push_back({tex, false, quads, 0});
        ++decalBatches.back().quadCount;
        ++quads;
    }
    if (particles.empty()) return;
    const glm::quat q = glm::normalize(camera.rotation);
    const glm::vec3 right = q * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = q * glm::vec3(0.0f, 1.0f, 0.0f);
    // Two passes over the pool put the non-additive particles first and the additive ones after
    // them, with at most one batch for each kind.
    for (bool additive : {false, true}) {
        const int first = quads;
        for (const Particle& p : particles) {
            if (p.additive != additive) continue;
            // Runs from 0 at birth to 1 at the end of life and drives both size and colour. Going
            // from size 2 to 0, the half extent h is 0.5 at mid-life.
            const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
            const float h = 0.5f * (p.sizeStart + (p.sizeEnd - p.sizeStart) * t);
            const Color c = p.colorStart + (p.colorEnd - p.colorStart) * t;
            const glm::vec3 r = right * h, u = up * h;
            quadVertices.push_back({p.position - r - u, {0.0f, 0.0f}, ToGpu(c)});
            quadVertices.push_back({p.position + r - u, {1.0f, 0.0f}, ToGpu(c)});
            quadVertices.push_back({p.position + r + u, {1.0f, 1.0f}, ToGpu(c)});
            quadVertices.push_back({p.position - r + u, {0.0f, 1.0f}, ToGpu(c)});
            ++quads;
        }
        if (quads > first) particleBatches.push_back({nullptr, additive, first, quads - first});
    }
}

void Renderer::DrawImage(const OverlayImage& image) {
    State& s = *s_;
    const int first = static_cast<int>(s.overlayVertices.size());
    AppendImageGeometry(image.rect, image.uv, image.color, image.fill, s.overlayVertices);
    const int count = static_cast<int>(s.overlayVertices.size()) - first;
    // Nothing was appended, so no command is queued.
    if (count == 0) return;
    // An image without its own texture borrows _MainTex from its material, if it has one.
    const std::shared_ptr<const Texture>& texture =
        (image.texture || !image.material) ? image.texture : image.material->GetTexture("_MainTex");
    s.overlayCommands.push_back({texture, image.material, first, count});
}

void Renderer::DrawText(const Font& font, std::string_view text, const Rect& rect, const TextStyle& style) {
    State& s = *s_;
    const int first = static_cast<int>(s.overlayVertices.size());
    font.AppendText(text, rect, style, s.overlayVertices);
    const int count = static_cast<int>(s.overlayVertices.size()) - first;
    if (count == 0) return;
    s.overlayCommands.push_back({font.Atlas(), style.material, first, count});
}

} // namespace vorn
