// Renderer: creation, instances, cameras, light and sky.

#include "engine/render/Renderer.h"

#include "engine/platform/Log.h"
#include "engine/render/detail/Frustum.h"
#include "engine/render/detail/RendererState.h"
#include "engine/render/detail/ShaderLibrary.h"

#include <algorithm>
#include <cmath>

namespace vorn {
namespace {

/// A soft-edged dark disc: the built-in bullet hole.
std::shared_ptr<Texture> MakeHoleTexture() {
    constexpr int n = 64;
    std::vector<std::uint8_t> px(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Offsets are taken from pixel centres and run from about -0.492 to 0.492, which keeps
            // the disc symmetrical about the middle of the texture.
            const float dx = (static_cast<float>(x) + 0.5f) / n - 0.5f,
                        dy = (static_cast<float>(y) + 0.5f) / n - 0.5f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // The disc is opaque up to a radius of 0.3 and fades to nothing at 0.5; a radius of
            // 0.4 gives an alpha of 0.5. The clamp also makes the corners, which lie beyond 0.5,
            // fully transparent.
            const float alpha = std::clamp((0.5f - r) / 0.2f, 0.0f, 1.0f);
            const float shade = r < 0.22f ? 0.03f : 0.18f; // dark core, scorched rim
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * n + x) * 4];
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(shade * 255.0f);
            p[3] = static_cast<std::uint8_t>(alpha * 255.0f);
        }
    auto t = Texture::FromPixels(n, n, px, "Bullet hole");
    // Clamping keeps filtering at one edge from picking up pixels of the opposite edge.
    t->SetWrap(TextureWrap::Clamp);
    return t;
}

} // namespace

// insert reports true only for a text not seen before, so the whole message is the key: one that
// contains a changing number is logged again for each new number.
void Renderer::State::ErrorOnce(const std::string& message) {
    if (warnedOnce.insert(message).second) Log::Error(message);
}

Renderer::Renderer() : s_(std::make_unique<State>()) {}
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(const RendererSettings& settings) {
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<Renderer> r(new Renderer());
    State& s = *r->s_;
    s.settings = settings;
    // Negative pool sizes become 0 here because they are converted to std::size_t further down,
    // where -1 would turn into a huge number.
    s.settings.maxParticles = std::max(settings.maxParticles, 0);
    s.settings.maxDecals = std::max(settings.maxDecals, 0);
    s.settings.shadowMapSize = std::clamp(settings.shadowMapSize, 0, 8192);

    if (settings.backend != RenderBackend::Headless) {
        s.window = Window::Create(settings.window);
        if (s.window) {
            detail::GlBackendSettings gl;
            gl.shadowMapSize = s.settings.shadowMapSize;
            // Particles and decals share one quad budget, and the same sum sizes quadVertices
            // below.
            gl.maxQuads = s.settings.maxParticles + s.settings.maxDecals;
            s.backend = detail::CreateGlBackend(*s.window, gl);
            // A window whose backend failed is closed again, so GetWindow returns null and both
            // kinds of failure meet in the one check that follows.
            if (!s.backend) s.window.reset();
        }
        if (!s.backend) {
            if (settings.backend == RenderBackend::OpenGL) {
                Log::Error("Renderer: OpenGL was asked for but no window could be opened (see above)");
                return nullptr;
            }
            // Only Auto gets this far without a backend; an explicit OpenGL request has already
            // returned null.
            Log::Warning("Renderer: no display could be opened (see above); using the headless backend");
        }
    }
    if (!s.backend) {
        // The headless screen is at least 1 x 1, whatever window size was asked for.
        const glm::ivec2 size(std::max(settings.window.width, 1), std::max(settings.window.height, 1));
        s.backend = detail::CreateNullBackend(size);
    }

    // The default is kept apart from the current sky so that SetSkyMaterial can return to it at
    // any time.
    s.defaultSky = std::make_shared<Material>(ShaderNames::Sky, "Default sky");
    s.sky = s.defaultSky;
    s.holeTexture = MakeHoleTexture();
    // Particles only get capacity and start empty, while the decal pool gets all its slots at
    // once.
    s.particles.reserve(static_cast<std::size_t>(s.settings.maxParticles));
    s.decals.resize(static_cast<std::size_t>(s.settings.maxDecals));
    const std::size_t quads = static_cast<std::size_t>(s.settings.maxParticles + s.settings.maxDecals);
    // Each quad takes four vertices: the default 4096 particles and 256 decals reserve room for
    // 17408.
    s.quadVertices.reserve(quads * 4);
    return r;
}

bool Renderer::IsHeadless() const {
    return s_->backend->IsHeadless();
}
Window* Renderer::GetWindow() {
    return s_->window.get();
}
glm::ivec2 Renderer::ScreenSize() const {
    return s_->backend->ScreenSize();
}

void Renderer::SetRenderResolution(int width, int height) {
    if (width <= 0 || height <= 0) {
        // Zero in both axes means "follow the screen"; a single non-positive argument is enough to
        // select it.
        s_->renderResolution = glm::ivec2(0);
    } else {
        s_->renderResolution = glm::clamp(glm::ivec2(width, height), glm::ivec2(1), glm::ivec2(16384));
    }
}

glm::ivec2 Renderer::RenderResolution() const {
    // Testing x alone is enough because the setter stores either two positive values or two zeros.
    // The screen size is read on each call, so a resized window is followed.
    if (s_->renderResolution.x > 0) return s_->renderResolution;
    return glm::max(ScreenSize(), glm::ivec2(1));
}

const RenderStats& Renderer::Stats() const {
    return s_->stats;
}
void Renderer::Present() {
    s_->backend->Present();
}
void Renderer::WaitIdle() {
    s_->backend->WaitIdle();
}

// ---------------------------------------------------------------------------------------------------
// Instances

void Renderer::State::Refresh(InstanceRecord& rec) {
    const Mesh* mesh = rec.desc.mesh.get();
    if (!mesh) {
        // Forgetting the id and version makes a mesh assigned later count as new and be validated.
        rec.meshOk = false;
        rec.meshId = 0;
        rec.meshVersion = 0;
        return;
    }
    // Validation runs only when the mesh or its version has changed, so a broken mesh is reported
    // once per edit and not on every refresh.
    if (mesh->Id() != rec.meshId || mesh->Version() != rec.meshVersion) {
        rec.meshId = mesh->Id();
        rec.meshVersion = mesh->Version();
        std::string error;
        rec.meshOk = mesh->Validate(&error);
        if (!rec.meshOk)
            Log::Error("Renderer: instance " + HandleText(rec.index) + ": " + error + "; not drawn");
    }
    // The box is recomputed even when the version is unchanged, so it always matches the current
    // transform.
    rec.worldBounds = detail::TransformBounds(rec.LocalBounds(), rec.desc.world);
}

namespace {

// Only reports problems and changes nothing in the description. A material whose shader is not
// known gets no message here. It runs when materials are assigned, so a bad entry is not logged
// again by Refresh.
void CheckMaterials(const RenderInstanceDesc& d, std::uint32_t index) {
    for (std::size_t k = 0; k < d.materials.size(); ++k) {
        const Material* m = d.materials[k].get();
        if (!m) {
            Log::Error("Renderer: instance " + HandleText(index) + ": sub-mesh " + std::to_string(k) +
                       " has no material; it draws in magenta");
        } else if (m->HasKnownShader() && MeshShader(m) == 0) {
            Log::Error("Renderer: instance " + HandleText(index) + ": material '" + m->name +
                       "' uses shader '" + m->ShaderName() +
                       "', which does not draw meshes; it draws in magenta");
        }
    }
}

} // namespace

InstanceHandle Renderer::CreateInstance(const RenderInstanceDesc& desc) {
    InstanceRecord rec;
    rec.desc = desc;
    rec.desc.layer = std::clamp(desc.layer, 0, 31);
    // The record is moved into the pool, so everything below works on the pooled copy fetched
    // again by its handle.
    const InstanceHandle h = s_->instances.Create(std::move(rec));
    InstanceRecord* r = s_->instances.Get(h);
    // The index exists only once the pool has made the handle, and it must be set before Refresh,
    // whose error message names it.
    r->index = h.index;
    CheckMaterials(r->desc, h.index);
    s_->Refresh(*r);
    return h;
}

// Declares rec in the calling function and returns false from that function when the handle is
// stale. It therefore fits only methods returning bool, once per scope, and must come before any
// use of rec.
#define VORN_FIND_INSTANCE(h, what)                                                                          \
    InstanceRecord* rec = s_->instances.Get(h);                                                              \
    if (!rec) {                                                                                              \
        Log::Error(std::string("Renderer: ") + what + " on a stale instance handle " + HandleText(h.index)); \
        return false;                                                                                        \
    }

bool Renderer::DestroyInstance(InstanceHandle h) {
    if (!s_->instances.Destroy(h)) {
        Log::Error("Renderer: DestroyInstance on a stale instance handle " + HandleText(h.index));
        return false;
    }
    return true;
}

bool Renderer::IsAlive(InstanceHandle h) const {
    return s_->instances.Get(h) != nullptr;
}

bool Renderer::SetInstanceTransform(InstanceHandle h, const glm::mat4& world) {
    VORN_FIND_INSTANCE(h, "SetInstanceTransform");
    rec->desc.world = world;
    // The box is updated at once but the mesh is not validated again here; edits to the mesh are
    // picked up by Refresh.
    if (rec->desc.mesh) rec->worldBounds = detail::TransformBounds(rec->LocalBounds(), world);
    return true;
}

bool Renderer::SetInstanceSkin(InstanceHandle h, std::span<const glm::mat4> matrices,
                               const Bounds& localBounds) {
    VORN_FIND_INSTANCE(h, "SetInstanceSkin");
    rec->desc.skin.assign(matrices.begin(), matrices.end());
    // An empty span clears posedBounds as well as the skin, which returns the instance to rigid
    // drawing. Both bounds fields have to be set before LocalBounds is called below.
    rec->posedBounds = !matrices.empty();
    rec->skinBounds = localBounds;
    if (rec->desc.mesh) rec->worldBounds = detail::TransformBounds(rec->LocalBounds(), rec->desc.world);
    return true;
}

bool Renderer::SetInstanceVisible(InstanceHandle h, bool visible) {
    VORN_FIND_INSTANCE(h, "SetInstanceVisible");
    rec->desc.visible = visible;
    return true;
}

bool Renderer::SetInstanceLayer(InstanceHandle h, int layer) {
    VORN_FIND_INSTANCE(h, "SetInstanceLayer");
    rec->desc.layer = std::clamp(layer, 0, 31);
    return true;
}

bool Renderer::SetInstanceMesh(InstanceHandle h, std::shared_ptr<const Mesh> mesh) {
    VORN_FIND_INSTANCE(h, "SetInstanceMesh");
    rec->desc.mesh = std::move(mesh);
    // Dropping the stored version makes Refresh see a mesh with a non-zero version as changed, so
    // it is validated even when the same mesh is set again.
    rec->meshVersion = 0;
    s_->Refresh(*rec);
    return true;
}

bool Renderer::SetInstanceMaterials(InstanceHandle h,
                                    std::vector<std::shared_ptr<const Material>> materials) {
    VORN_FIND_INSTANCE(h, "SetInstanceMaterials");
    rec->desc.materials = std::move(materials);
    CheckMaterials(rec->desc, h.index);
    return true;
}

bool Renderer::SetInstanceShadows(InstanceHandle h, bool cast, bool receive) {
    VORN_FIND_INSTANCE(h, "SetInstanceShadows");
    rec->desc.castShadows = cast;
    rec->desc.receiveShadows = receive;
    return true;
}

#undef VORN_FIND_INSTANCE

// The pointer leads into the pooled record, so later setter calls show through it; do not keep it
// past the instance's destruction.
const RenderInstanceDesc* Renderer::GetInstance(InstanceHandle h) const {
    const InstanceRecord* rec = s_->instances.Get(h);
    return rec ? &rec->desc : nullptr;
}

Bounds Renderer::GetInstanceBounds(InstanceHandle h) const {
    InstanceRecord* rec = s_->instances.Get(h);
    if (!rec) return {};
    // Although the method is const, it refreshes the record, so a mesh edited in place since the
    // last refresh gives its new box. This can also log a validation error.
    s_->Refresh(*rec);
    return rec->worldBounds;
}

int Renderer::InstanceCount() const {
    return s_->instances.AliveCount();
}

// ---------------------------------------------------------------------------------------------------
// Cameras

CameraHandle Renderer::CreateCamera(const CameraDesc& desc) {
    // Effects run inside Render(), so adding or removing cameras and effects is refused while one
    // is running. SetCamera and SetCameraPose have no such check; they only overwrite values in an
    // existing record.
    if (s_->inEffect) {
        Log::Error("Renderer: CreateCamera inside an image effect is refused");
        return {};
    }
    CameraRecord rec;
    rec.desc = desc;
    // The number rises with each camera and records creation order independently of the handle.
    rec.order = s_->nextCameraOrder++;
    return s_->cameras.Create(std::move(rec));
}

bool Renderer::DestroyCamera(CameraHandle h) {
    if (s_->inEffect) {
        Log::Error("Renderer: DestroyCamera inside an image effect is refused");
        return false;
    }
    if (!s_->cameras.Destroy(h)) {
        Log::Error("Renderer: DestroyCamera on a stale camera handle " + HandleText(h.index));
        return false;
    }
    return true;
}

bool Renderer::SetCamera(CameraHandle h, const CameraDesc& desc) {
    CameraRecord* rec = s_->cameras.Get(h);
    if (!rec) {
        Log::Error("Renderer: SetCamera on a stale camera handle " + HandleText(h.index));
        return false;
    }
    // Only the description is replaced: the camera keeps its creation order and its image effects.
    rec->desc = desc;
    return true;
}

bool Renderer::SetCameraPose(CameraHandle h, glm::vec3 position, glm::quat rotation) {
    CameraRecord* rec = s_->cameras.Get(h);
    if (!rec) {
        Log::Error("Renderer: SetCameraPose on a stale camera handle " + HandleText(h.index));
        return false;
    }
    rec->desc.position = position;
    rec->desc.rotation = rotation;
    return true;
}

const CameraDesc* Renderer::GetCamera(CameraHandle h) const {
    const CameraRecord* rec = s_->cameras.Get(h);
    return rec ? &rec->desc : nullptr;
}

Ray Renderer::ScreenPointToRay(CameraHandle h, glm::vec2 screenPoint) const {
    const CameraDesc* cam = GetCamera(h);
    if (!cam) {
        Log::Error("Renderer: ScreenPointToRay on a stale camera handle " + HandleText(h.index));
        return {};
    }
    // The screen size is used, not RenderResolution(), so drawing the scene at a lower resolution
    // does not shift the ray. The qualifier is needed because the member of the same name hides
    // the free function.
    return vorn::ScreenPointToRay(*cam, screenPoint, glm::vec2(ScreenSize()));
}

glm::vec3 Renderer::WorldToScreenPoint(CameraHandle h, glm::vec3 worldPoint) const {
    const CameraDesc* cam = GetCamera(h);
    if (!cam) {
        Log::Error("Renderer: WorldToScreenPoint on a stale camera handle " + HandleText(h.index));
        return glm::vec3(0.0f);
    }
    return vorn::WorldToScreenPoint(*cam, worldPoint, glm::vec2(ScreenSize()));
}

int Renderer::AddImageEffect(CameraHandle h, ImageEffect effect) {
    if (s_->inEffect) {
        Log::Error("Renderer: AddImageEffect inside an image effect is refused");
        return 0;
    }
    CameraRecord* rec = s_->cameras.Get(h);
    // One branch handles both failures, and a stale handle takes precedence in the message when
    // the function is empty too.
    if (!rec || !effect) {
        Log::Error(rec ? "Renderer: AddImageEffect without a function"
                       : "Renderer: AddImageEffect on a stale camera handle " + HandleText(h.index));
        return 0;
    }
    // The counter belongs to the renderer and not to a camera, so two cameras do not share an
    // effect id.
    const int id = s_->nextEffectId++;
    rec->effects.push_back({id, std::move(effect)});
    return id;
}

bool Renderer::RemoveImageEffect(CameraHandle h, int effectId) {
    if (s_->inEffect) {
        Log::Error("Renderer: RemoveImageEffect inside an image effect is refused");
        return false;
    }
    CameraRecord* rec = s_->cameras.Get(h);
    if (!rec) {
        Log::Error("Renderer: RemoveImageEffect on a stale camera handle " + HandleText(h.index));
        return false;
    }
    const auto it = std::find_if(rec->effects.begin(), rec->effects.end(),
                                 [&](const CameraRecord::Effect& e) { return e.id == effectId; });
    // An unknown id returns false without a log entry, unlike a stale camera handle. Erasing keeps
    // the remaining effects in their order.
    if (it == rec->effects.end()) return false;
    rec->effects.erase(it);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Light and sky

void Renderer::SetDirectionalLight(const DirectionalLight& light) {
    s_->light = light;
}
const DirectionalLight& Renderer::GetDirectionalLight() const {
    return s_->light;
}
void Renderer::SetAmbientColor(Color color) {
    s_->ambient = color;
}
Color Renderer::AmbientColor() const {
    return s_->ambient;
}

void Renderer::SetSkyMaterial(std::shared_ptr<const Material> sky) {
    // The error is limited to known shaders in the wrong queue; passing null is the normal way
    // back to the built-in sky and logs nothing.
    if (sky && sky->HasKnownShader() && sky->Queue() != RenderQueue::Sky)
        Log::Error("Renderer: sky material '" + sky->name + "' uses shader '" + sky->ShaderName() +
                   "', not \"Sky\"; the built-in sky is drawn instead");
    // The queue decides, not the shader's name. Since every refused material is replaced by the
    // default, the current sky is never null after Create().
    s_->sky = (sky && sky->Queue() == RenderQueue::Sky) ? std::move(sky) : s_->defaultSky;
}

const std::shared_ptr<const Material>& Renderer::SkyMaterial() const {
    return s_->sky;
}

} // namespace vorn
