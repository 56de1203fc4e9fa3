// Renderer: one frame. Culls, sorts and batches per camera, runs the image effects, then the overlay.

#include "engine/platform/Log.h"
#include "engine/render/detail/Frustum.h"
#include "engine/render/detail/RendererState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>

#include <glm/gtx/norm.hpp>

namespace vorn {
namespace {

// Draws are ordered by ids counted in creation order, never by address: where a mesh or material
// sits in memory changes from run to run (other threads allocate too), and so would the picture
// wherever two surfaces meet at the same depth.
std::uint64_t IdOf(const Material* m) {
    return m ? m->Id() : 0;
}
std::uint64_t IdOf(const Mesh* m) {
    return m ? m->Id() : 0;
}

// Puts items that can share a batch next to each other, since BuildBatches merges neighbours only.
// Distance plays no part in the order of opaque draws.
bool OpaqueBefore(const DrawItem& a, const DrawItem& b) {
    if (a.shader != b.shader) return a.shader < b.shader;
    const bool ra = a.instance->desc.receiveShadows, rb = b.instance->desc.receiveShadows;
    if (ra != rb) return ra < rb;
    if (a.material != b.material) return IdOf(a.material) < IdOf(b.material);
    const Mesh* ma = a.instance->desc.mesh.get();
    const Mesh* mb = b.instance->desc.mesh.get();
    if (ma != mb) return IdOf(ma) < IdOf(mb);
    return a.subMesh < b.subMesh;
}

// Leaves out material and shadow settings because caster batches are built with useMaterial off.
bool CasterBefore(const DrawItem& a, const DrawItem& b) {
    const Mesh* ma = a.instance->desc.mesh.get();
    const Mesh* mb = b.instance->desc.mesh.get();
    if (ma != mb) return IdOf(ma) < IdOf(mb);
    return a.subMesh < b.subMesh;
}

/// Far to near; equal distances keep materials together.
bool TransparentBefore(const DrawItem& a, const DrawItem& b) {
    // The exact comparison is deliberate in effect: treating nearly equal distances as equal would
    // break the consistent ordering std::sort requires.
    if (a.distance != b.distance) return a.distance > b.distance;
    return OpaqueBefore(a, b);
}

/// The matrices a draw of the item is skinned with; empty when it is drawn rigid.
std::span<const glm::mat4> SkinOf(const DrawItem& item) {
    const RenderInstanceDesc& d = item.instance->desc;
    // The span looks into the instance's own matrices without copying them, so they must stay in
    // place until the batch is drawn. A skinned mesh with no matrices set gives an empty span and
    // is drawn rigid.
    return d.mesh->HasSkin() ? std::span<const glm::mat4>(d.skin) : std::span<const glm::mat4>();
}

// With useMaterial off, instances of one sub-mesh share a batch whatever their materials and
// shadow settings.
bool SameBatch(const detail::DrawBatch& batch, const DrawItem& item, bool useMaterial) {
    // Each skinned instance has its own bone matrices: one draw each.
    return batch.skin.empty() && SkinOf(item).empty() && batch.mesh == item.instance->desc.mesh.get() &&
           batch.subMesh == item.subMesh &&
           (!useMaterial ||
            (batch.material == item.material && batch.receiveShadows == item.instance->desc.receiveShadows));
}

/// Turns sorted items into runs of one mesh/sub-mesh/material, appending their matrices.
void BuildBatches(const std::vector<DrawItem>& items, bool useMaterial,
                  std::vector<detail::DrawBatch>& batches, std::vector<glm::mat4>& matrices, int& triangles) {
    for (const DrawItem& item : items) {
        const Mesh* mesh = item.instance->desc.mesh.get();
        // Looks at the last batch only, so the items must arrive sorted. Rigid items of meshes A,
        // A, B with an empty matrix list give batches with counts 2 and 1 and first matrices 0 and
        // 2.
        if (batches.empty() || !SameBatch(batches.back(), item, useMaterial)) {
            detail::DrawBatch b;
            b.mesh = mesh;
            b.subMesh = item.subMesh;
            b.material = useMaterial ? item.material : nullptr;
            b.receiveShadows = item.instance->desc.receiveShadows;
            // The matrix list may already hold entries from earlier calls, so the start is its
            // current size. Each item adds one matrix and one to count, which keeps a batch's
            // matrices in one unbroken run.
            b.firstMatrix = static_cast<int>(matrices.size());
            b.skin = SkinOf(item);
            batches.push_back(b);
        }
        ++batches.back().count;
        matrices.push_back(item.instance->desc.world);
        // Three indices make a triangle, and every instance counts: ten instances of a 12-triangle
        // sub-mesh add 120.
        triangles += static_cast<int>(mesh->Triangles(item.subMesh).size() / 3);
    }
}

} // namespace

void Renderer::State::EnsureTargets(glm::ivec2 size) {
    // Both targets are created together at the same size, so checking the first covers the pair.
    if (targets[0] && targets[0]->Width() == size.x && targets[0]->Height() == size.y) return;
    targets[0] = Texture::CreateRenderTarget(size.x, size.y, "Scene image A");
    targets[1] = Texture::CreateRenderTarget(size.x, size.y, "Scene image B");
}

// Draws one frame: cameras in depth order into a pair of scene images, each followed by its
// effects, then the finished scene to the screen, then the overlay. The overlay comes after the
// scene is presented, so image effects do not touch it.
void Renderer::Render() {
    State& s = *s_;
    s.stats = {};
    s.stats.particles = static_cast<int>(s.particles.size());
    // The other counters restart each frame, but this one is copied from a running total that
    // EmitBurst adds to.
    s.stats.particlesDropped = s.particlesDropped;
    s.stats.decals = s.decalCount;

    s.backend->BeginFrame();
    const glm::ivec2 size = RenderResolution();
    s.EnsureTargets(size);
    int current = 0;
    // Cleared here once per frame, so with no enabled camera a cleared image is still presented.
    s.backend->ClearTarget(*s.targets[0]);

    s.cameraOrder.clear();
    s.cameras.ForEach([&](CameraRecord& c) {
        if (c.desc.enabled) s.cameraOrder.push_back(&c);
    });
    // Lower depths draw first and higher ones over them. The order field settles ties, because
    // std::sort gives no promise about equal elements.
    std::sort(s.cameraOrder.begin(), s.cameraOrder.end(), [](const CameraRecord* a, const CameraRecord* b) {
        return a->desc.depth != b->desc.depth ? a->desc.depth < b->desc.depth : a->order < b->order;
    });

    for (CameraRecord* cam : s.cameraOrder) {
        s.RenderCameraPass(*cam, size, *s.targets[current]);
        ++s.stats.cameras;
        // Effects may not add or remove effects or cameras meanwhile (refused), so the list is stable.
        s.inEffect = true;
        for (CameraRecord::Effect& effect : cam->effects) {
            // The two images swap roles after each effect, so the next one starts from the latest
            // result. Starting at image 0, three effects go 0 to 1, 1 to 0 and 0 to 1. The next
            // camera draws into the image left current, so its effects also cover what earlier
            // cameras drew.
            effect.run(*this, *s.targets[current], *s.targets[current ^ 1]);
            current ^= 1;
        }
        s.inEffect = false;
    }
    s.backend->PresentScene(*s.targets[current]);

    s.BuildOverlayBatches();
    s.backend->RenderOverlay(s.overlayVertices, s.overlayBatches);
    s.stats.overlayBatches = static_cast<int>(s.overlayBatches.size());
    s.stats.drawCalls += s.stats.overlayBatches;
    // Cleared only after RenderOverlay, because the batches hold raw pointers to textures and
    // materials taken from the commands. The lists go together, since commands and batches are
    // offsets into the vertices.
    s.overlayVertices.clear();
    s.overlayCommands.clear();
    s.overlayBatches.clear();
    s.backend->EndFrame();
}

void Renderer::State::RenderCameraPass(CameraRecord& cam, glm::ivec2 size, const Texture& target) {
    const CameraDesc& d = cam.desc;
    const Rect vp = ViewportPixels(d, glm::vec2(size));
    const glm::ivec4 viewport(static_cast<int>(std::lround(vp.x)), static_cast<int>(std::lround(vp.y)),
                              static_cast<int>(std::lround(vp.width)),
                              static_cast<int>(std::lround(vp.height)));
    // Tested after rounding, so a width of 0.4 pixels is skipped too. It also protects the aspect
    // ratio below from a zero height.
    if (viewport.z <= 0 || viewport.w <= 0) return;

    detail::CameraPass pass;
    pass.camera = &d;
    pass.viewport = viewport;
    pass.view = ViewMatrix(d);
    pass.projection = ProjectionMatrix(d, vp.width / vp.height);
    pass.viewProjection = pass.projection * pass.view;
    const detail::Frustum frustum(pass.viewProjection);

    const float intensity = std::max(light.intensity, 0.0f);
    // When any of these conditions fails, the shadow projection keeps its default values, no
    // caster is collected and the shadow map is not drawn.
    const bool shadows =
        light.shadows && intensity > 0.0f && light.shadowStrength > 0.0f && settings.shadowMapSize > 0;
    detail::ShadowProjection shadowProj;
    if (shadows)
        shadowProj =
            detail::ComputeShadowProjection(light.direction, d, light.shadowDistance, settings.shadowMapSize);
    const detail::Frustum lightFrustum(shadowProj.viewProjection);

    opaqueItems.clear();
    transparentItems.clear();
    casterItems.clear();
    instances.ForEach([&](InstanceRecord& rec) {
        if (!rec.desc.visible) return;
        const Mesh* mesh = rec.desc.mesh.get();
        if (!mesh) return;
        // The mesh was swapped or edited since the record was last refreshed. This has to come
        // before the tests below, which rely on meshOk and worldBounds.
        if (mesh->Id() != rec.meshId || mesh->Version() != rec.meshVersion) Refresh(rec);
        if (!rec.meshOk) return;
        // The layer picks one bit of the mask: layer 3 is seen when the mask contains the value 8.
        const bool inView = ((d.cullingMask >> rec.desc.layer) & 1u) && frustum.Intersects(rec.worldBounds);
        const bool casts = shadows && rec.desc.castShadows && lightFrustum.Intersects(rec.worldBounds);
        if (!inView) ++stats.instancesCulled;
        // An instance outside the view is kept if it casts, as its shadow may still fall inside.
        // It counts as culled all the same.
        if (!inView && !casts) return;
        // Squared distance from the camera to the centre of the bounds. It sorts the same way as
        // the true distance and saves a square root.
        const float distance = glm::length2(rec.worldBounds.center - d.position);
        // Sub-meshes without a material entry are not drawn: four sub-meshes with two materials
        // give two draws.
        const int subs = std::min(mesh->SubMeshCount(), static_cast<int>(rec.desc.materials.size()));
        for (int k = 0; k < subs; ++k) {
            if (mesh->Triangles(k).empty()) continue;
            const Material* m = rec.desc.materials[static_cast<std::size_t>(k)].get();
            const int shader = MeshShader(m);
            // Items with shader 0 drop their material, so they can share batches even if their
            // instances name different ones. They also count as opaque.
            const Material* used = shader == 0 ? nullptr : m;
            const bool transparent = used && used->Queue() == RenderQueue::Transparent;
            if (inView)
                (transparent ? transparentItems : opaqueItems).push_back({&rec, used, shader, k, distance});
            // Transparent sub-meshes cast no shadow. Material, shader and distance are filled with
            // neutral values because CasterBefore ignores them.
            if (casts && !transparent) casterItems.push_back({&rec, nullptr, 0, k, 0.0f});
        }
    });

    std::sort(opaqueItems.begin(), opaqueItems.end(), OpaqueBefore);
    std::sort(transparentItems.begin(), transparentItems.end(), TransparentBefore);
    std::sort(casterItems.begin(), casterItems.end(), CasterBefore);
    // The three batch lists share this one matrix list, so it is emptied once before them and not
    // in between, or the first-matrix offsets would point at the wrong entries.
    matrices.clear();
    opaqueBatches.clear();
    transparentBatches.clear();
    casterBatches.clear();
    int triangles = 0, shadowTriangles = 0;
    BuildBatches(opaqueItems, true, opaqueBatches, matrices, triangles);
    BuildBatches(transparentItems, true, transparentBatches, matrices, triangles);
    BuildBatches(casterItems, false, casterBatches, matrices, shadowTriangles);

    // Counts sub-mesh draws per camera, not distinct instances: one instance with three sub-meshes
    // seen by two cameras adds 6.
    stats.instancesDrawn += static_cast<int>(opaqueItems.size() + transparentItems.size());
    stats.sceneBatches += static_cast<int>(opaqueBatches.size() + transparentBatches.size());
    stats.triangles += triangles + shadowTriangles;
    stats.drawCalls += static_cast<int>(opaqueBatches.size() + transparentBatches.size());

    if (shadows) {
        // Drawn even without casters: it clears the previous camera's map.
        backend->RenderShadowMap({shadowProj.viewProjection, casterBatches}, matrices);
        stats.shadowBatches += static_cast<int>(casterBatches.size());
        stats.drawCalls += static_cast<int>(casterBatches.size());
    }

    pass.light.direction =
        glm::length(light.direction) > 1e-6f ? glm::normalize(light.direction) : glm::vec3(0.0f, -1.0f, 0.0f);
    pass.light.color = glm::vec3(light.color.r, light.color.g, light.color.b) * intensity;
    pass.light.ambient = glm::vec3(ambient.r, ambient.g, ambient.b);
    pass.light.shadowStrength = std::clamp(light.shadowStrength, 0.0f, 1.0f);
    // Dividing by the depth range turns a bias given as a distance into a fraction of the light's
    // depth: 0.05 over a range of 100 becomes 0.0005.
    pass.light.shadowBias = std::max(light.shadowBias, 0.0f) / shadowProj.depthRange;
    // One and a half shadow texels, so the offset grows as the shadow map gets coarser; a texel
    // size of 0.1 gives 0.15.
    pass.light.shadowNormalOffset = shadowProj.texelSize * 1.5f;
    pass.shadows = shadows;
    pass.lightViewProj = shadowProj.viewProjection;
    pass.matrices = matrices;
    pass.opaque = opaqueBatches;
    pass.transparent = transparentBatches;
    if (d.clearMode == ClearMode::Sky) {
        pass.sky = sky.get();
        ++stats.drawCalls;
    }
    // Rebuilt for each camera: the call clears the quad lists and turns the particles to this
    // camera's rotation.
    BuildQuads(d);
    pass.quadVertices = quadVertices;
    pass.decals = decalBatches;
    pass.particles = particleBatches;
    stats.drawCalls += static_cast<int>(decalBatches.size() + particleBatches.size());

    backend->RenderCamera(pass, target);
}

void Renderer::State::BuildOverlayBatches() {
    overlayBatches.clear();
    for (const OverlayCommand& c : overlayCommands) {
        if (c.vertexCount <= 0) continue;
        if (!overlayBatches.empty()) {
            detail::OverlayBatch& last = overlayBatches.back();
            // Merges neighbouring commands only, which preserves the order in which overlay items
            // were queued and so what covers what. Vertices 0 to 5 and 6 to 11 with the same
            // texture and material become one batch of 12; the ranges must touch, because a batch
            // is a single run.
            if (last.texture == c.texture.get() && last.material == c.material.get() &&
                last.firstVertex + last.vertexCount == c.firstVertex) {
                last.vertexCount += c.vertexCount;
                continue;
            }
        }
        overlayBatches.push_back({c.texture.get(), c.material.get(), c.firstVertex, c.vertexCount});
    }
}

void Renderer::Blit(const Texture& source, const Texture& destination, const Material* material) {
    State& s = *s_;
    if (&source == &destination) {
        s.ErrorOnce("Renderer: Blit of '" + source.Name() + "' into itself is skipped");
        return;
    }
    if (!destination.IsRenderTarget()) {
        s.ErrorOnce("Renderer: Blit destination '" + destination.Name() +
                    "' is not a render target; skipped");
        return;
    }
    // A material for another kind of pass is dropped rather than the whole blit, so the
    // destination still receives the picture.
    if (material && material->Queue() != RenderQueue::Effect) {
        s.ErrorOnce("Renderer: Blit material '" + material->name + "' uses shader '" +
                    material->ShaderName() + "', not an image-effect shader; copying instead");
        material = nullptr;
    }
    // Counted after the checks, so skipped blits do not show in the statistics while plain copies
    // do.
    ++s.stats.blits;
    ++s.stats.drawCalls;
    s.backend->Blit(source, destination, material);
}

bool Renderer::ReadPixels(int x, int y, int width, int height, std::vector<std::uint8_t>& rgba) {
    const glm::ivec2 screen = ScreenSize();
    // The rectangle must lie fully inside the screen and is not clipped: on a 1280-wide screen, x
    // 1200 with width 100 is refused.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > screen.x || y + height > screen.y) {
        Log::Error("Renderer: ReadPixels rect " + std::to_string(x) + "," + std::to_string(y) + " " +
                   std::to_string(width) + "x" + std::to_string(height) + " is outside the " +
                   std::to_string(screen.x) + "x" + std::to_string(screen.y) + " screen");
        return false;
    }
    // Four bytes per pixel. The casts come before the multiplication so that it is done in size_t
    // rather than int.
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return s_->backend->ReadPixels(x, y, width, height, rgba);
}

bool Renderer::SaveScreenshot(const std::string& path) {
    if (IsHeadless()) {
        Log::Error("Renderer: no screenshot '" + path + "': the headless backend draws nothing");
        return false;
    }
    const glm::ivec2 screen = ScreenSize();
    std::vector<std::uint8_t> rgba;
    if (!ReadPixels(0, 0, screen.x, screen.y, rgba)) return false;
    // Starts at the first pixel's alpha byte and steps one pixel at a time, leaving the colours
    // alone.
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255; // the frame is opaque
    return WritePng(path, screen.x, screen.y, rgba);
}

} // namespace vorn
