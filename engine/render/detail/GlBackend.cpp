// The OpenGL backend's passes: shadow map, camera (opaque, sky, decals, transparent, particles),
// full-screen blits, scaling to the window, and the overlay with its stencil masks.

#include "engine/render/detail/GlBackend.h"

#include "engine/platform/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

namespace vorn::detail {
namespace {

// Takes the integer a material stores. Always and values without a case of their own end up as
// GL_ALWAYS; RenderOverlay handles Disabled before it calls this.
GLenum CompareToGl(int f) {
    switch (static_cast<CompareFunction>(f)) {
    case CompareFunction::Never:
        return GL_NEVER;
    case CompareFunction::Less:
        return GL_LESS;
    case CompareFunction::Equal:
        return GL_EQUAL;
    case CompareFunction::LessEqual:
        return GL_LEQUAL;
    case CompareFunction::Greater:
        return GL_GREATER;
    case CompareFunction::NotEqual:
        return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// The saturating operations map to GL_INCR and GL_DECR, which stop at the ends of the stencil
// range, while the wrapping ones roll over. Unlisted values leave the stencil as it is.
GLenum StencilOpToGl(int op) {
    switch (static_cast<StencilOp>(op)) {
    case StencilOp::Zero:
        return GL_ZERO;
    case StencilOp::Replace:
        return GL_REPLACE;
    case StencilOp::IncrementSaturate:
        return GL_INCR;
    case StencilOp::DecrementSaturate:
        return GL_DECR;
    case StencilOp::Invert:
        return GL_INVERT;
    case StencilOp::IncrementWrap:
        return GL_INCR_WRAP;
    case StencilOp::DecrementWrap:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// The pointers are recorded in the bound vertex array together with the buffer then bound to
// GL_ARRAY_BUFFER, so the caller binds both first. They stay valid when StreamUpload reallocates,
// because the buffer keeps its name.
void SetQuadAttributes() {
    const GLsizei stride = sizeof(WorldVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(WorldVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(WorldVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(WorldVertex, color)));
}

// Needs the same bindings as SetQuadAttributes, but the position has two components here, as the
// overlay is laid out on the screen.
void SetOverlayAttributes() {
    const GLsizei stride = sizeof(OverlayVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(OverlayVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(OverlayVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(OverlayVertex, color)));
}

/// ES has the float form only; on the desktop that one is GL 4.1, so a 3.3 context takes the double.
void SetClearDepth(float depth, [[maybe_unused]] bool es) {
#ifdef __EMSCRIPTEN__
    glClearDepthf(depth);
#else
    if (es)
        glClearDepthf(depth);
    else
        glClearDepth(depth);
#endif
}

/// Uploads `bytes` into a stream buffer, growing it when needed.
void StreamUpload(GLenum target, std::size_t& capacity, const void* data, std::size_t bytes) {
    // Growing by half keeps a slowly rising load from reallocating at a new size every frame:
    // 100,000 bytes reserve 150,000, and 1,000 bytes reserve the minimum of 65,536. `capacity`
    // must belong to the buffer bound at `target`.
    if (bytes > capacity) capacity = std::max(bytes + bytes / 2, std::size_t{64 * 1024});
    // Passing null gives the buffer fresh storage, so the driver need not wait for draws that
    // still read the old contents. The earlier data is lost, so each upload has to bring
    // everything its draws use.
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

} // namespace

std::unique_ptr<Backend> CreateGlBackend(Window& window, const GlBackendSettings& settings) {
    auto backend = std::make_unique<GlBackend>(window, settings);
    // On failure the unique_ptr destroys the backend, and its destructor releases whatever Init
    // had made by then.
    if (!backend->Init()) return nullptr;
    return backend;
}

// The window is held by reference and must outlive the backend, whose GL objects live in the
// window's context.
GlBackend::GlBackend(Window& window, const GlBackendSettings& settings)
    : window_(window), settings_(settings), es_(window.IsGles()) {
    AddReleaseListener(this);
}

GlBackend::~GlBackend() {
    // Unregistering comes first, so that no release notice reaches a backend that is being taken
    // apart. The deletions below need the GL context to be current still.
    RemoveReleaseListener(this);
    for (auto& [id, m] : meshes_)
        FreeMesh(m);
    for (auto& [id, t] : textures_)
        FreeTexture(t);
    for (GlProgram& p : programs_)
        if (p.id) glDeleteProgram(p.id);
    const GLuint textures[] = {white_, shadowMap_};
    glDeleteTextures(2, textures);
    glDeleteFramebuffers(1, &shadowFbo_);
    const GLuint buffers[] = {instanceVbo_, quadVbo_, quadIbo_, overlayVbo_, bonesUbo_};
    glDeleteBuffers(5, buffers);
    const GLuint vaos[] = {emptyVao_, quadVao_, overlayVao_};
    glDeleteVertexArrays(3, vaos);
}

// Makes the resources that last as long as the backend. Meshes and textures are not among them:
// they are kept in meshes_ and textures_ under their ids.
bool GlBackend::Init() {
    if (!BuildPrograms()) return false;

    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and this texture has a single level; without
    // the change it would be incomplete and could not be sampled as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Shadow map: a depth texture compared in the sampler (hardware 2 x 2 filtering).
    shadowSize_ = std::max(settings_.shadowMapSize, 1);
    glGenTextures(1, &shadowMap_);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);
    // 24-bit depth goes with unsigned ints: the one pairing ES accepts for it (the desktop takes any).
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Lookups beyond the map stay at its edge instead of wrapping round to shadows from the
    // opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The sampler returns the result of the comparison rather than the depth: 1 where the
    // reference depth is at most the stored one, meaning nothing nearer to the light was drawn
    // there.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_, 0);
    const GLenum noColour = GL_NONE; // ES has glDrawBuffers only
    glDrawBuffers(1, &noColour);
    // With no colour attachment, both the draw and the read buffer must be none, or desktop GL 3.3
    // may call the framebuffer incomplete.
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("Renderer: the shadow-map framebuffer is incomplete");
        return false;
    }
    // The map starts at the far depth, since RenderCamera binds it even when no shadow pass has
    // been drawn yet.
    glClear(GL_DEPTH_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    glGenVertexArrays(1, &emptyVao_);
    glGenBuffers(1, &instanceVbo_);
    // Bone matrices of skinned draws: identity rows past a draw's bones, so a stray index is harmless.
    boneRows_.assign(static_cast<std::size_t>(kMaxSkinBones) * 3, glm::vec4(0.0f));
    // Each bone takes three rows of a 3 x 4 matrix, with the 1 of row r in column r. Bone 2, for
    // example, fills rows 6 to 8.
    for (std::size_t b = 0; b < static_cast<std::size_t>(kMaxSkinBones); ++b)
        for (int r = 0; r < 3; ++r)
            boneRows_[b * 3 + static_cast<std::size_t>(r)][r] = 1.0f;
    glGenBuffers(1, &bonesUbo_);
    glBindBuffer(GL_UNIFORM_BUFFER, bonesUbo_);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(boneRows_.size() * sizeof(glm::vec4)),
                 boneRows_.data(), GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, bonesUbo_);

    // Quads for particles and decals: a fixed index pattern, vertices streamed.
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glGenBuffers(1, &quadIbo_);
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    SetQuadAttributes();
    const int maxQuads = std::max(settings_.maxQuads, 1);
    std::vector<std::uint32_t> indices(static_cast<std::size_t>(maxQuads) * 6);
    for (int q = 0; q < maxQuads; ++q) {
        // Four vertices per quad make two triangles sharing a diagonal: quad 2 starts at vertex 8
        // and gets 8, 9, 10 and 8, 10, 11. Indices exist for maxQuads quads only, so a pass must
        // not draw beyond that.
        const std::uint32_t v = static_cast<std::uint32_t>(q) * 4;
        const std::uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        std::copy(quad, quad + 6, &indices[static_cast<std::size_t>(q) * 6]);
    }
    // The index buffer binding is part of the vertex array's state, so quadVao_ has to be bound at
    // this point.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                 GL_STATIC_DRAW);

    glGenVertexArrays(1, &overlayVao_);
    glGenBuffers(1, &overlayVbo_);
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    SetOverlayAttributes();
    // Unbinding keeps later index buffer bindings from changing the overlay's vertex array.
    glBindVertexArray(0);

    // Front faces wind clockwise on screen in our left-handed setup (see Mesh.h).
    glFrontFace(GL_CW);
    // The winding and the culled side are set once for good; the passes only switch GL_CULL_FACE
    // on and off.
    glCullFace(GL_BACK);
    return true;
}

glm::ivec2 GlBackend::ScreenSize() const {
    // A window without any drawable area counts as 1 x 1, so viewports, blits and the overlay's
    // screen size never work with zero.
    return glm::max(window_.DrawableSize(), glm::ivec2(1));
}

// Frees the GL copies of meshes and textures released since the last frame. The mutex is held just
// for the swap, and the deletions happen here because they need the thread that has the GL
// context.
void GlBackend::BeginFrame() {
    {
        std::lock_guard lock(releasedMutex_);
        releasedScratch_.swap(released_);
    }
    for (std::uint64_t id : releasedScratch_) {
        // The list holds bare ids that do not tell a mesh from a texture, so both maps are
        // searched. An id that was never uploaded is found in neither and is skipped.
        if (auto m = meshes_.find(id); m != meshes_.end()) {
            FreeMesh(m->second);
            meshes_.erase(m);
        }
        if (auto t = textures_.find(id); t != textures_.end()) {
            FreeTexture(t->second);
            textures_.erase(t);
        }
    }
    // Emptied so that the next swap hands an empty list back for collecting.
    releasedScratch_.clear();
    // No program has index -1, so nothing is taken as still bound from the previous frame.
    currentProgram_ = -1;
    matricesUploaded_ = false;
}

void GlBackend::ClearTarget(const Texture& target) {
    const GlTexture* t = GetTexture(target);
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    glViewport(0, 0, t->width, t->height);
    // glClear obeys the scissor box and the write masks, so each one is opened first; otherwise
    // state from an earlier pass could leave part of the target uncleared.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    SetClearDepth(1.0f, es_);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Draws the casters' depth as seen from the light. It also uploads the matrices for the
// RenderCamera call that follows, so `matrices` must be the same set as that camera's
// CameraPass::matrices.
void GlBackend::RenderShadowMap(const ShadowPass& pass, std::span<const glm::mat4> matrices) {
    UploadMatrices(matrices);
    matricesUploaded_ = true;
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glViewport(0, 0, shadowSize_, shadowSize_);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Both faces cast (planes and quads are one-sided); the slope-scaled offset fights acne.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // The first value scales with the slope of the triangle, the second adds a constant few depth
    // steps. Both push the stored depth away from the light, so a lit surface does not shadow
    // itself.
    glPolygonOffset(1.0f, 4.0f);
    // Both programs get their uniforms up front, so the caster loop can switch between rigid and
    // skinned draws by changing the program alone. The normal offset is zero here to keep the
    // casters at their true place in the map.
    for (const int program : {kProgDepthSkinned, kProgDepth}) {
        UseProgram(program);
        const GlProgram& p = programs_[program];
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(pass.lightViewProj));
        if (p.lightViewProj >= 0)
            glUniformMatrix4fv(p.lightViewProj, 1, GL_FALSE, glm::value_ptr(pass.lightViewProj));
        if (p.shadowNormalOffset >= 0) glUniform1f(p.shadowNormalOffset, 0.0f);
    }
    for (const DrawBatch& b : pass.casters) {
        UseProgram(b.skin.empty() ? kProgDepth : kProgDepthSkinned);
        DrawMeshBatch(b);
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws one camera in a fixed order: opaque, sky, decals, transparent, particles. The later groups
// blend over what is already there and test against the opaque depth without writing their own, so
// moving a group changes the picture.
void GlBackend::RenderCamera(const CameraPass& pass, const Texture& target) {
    // After a shadow pass the matrices are already in the buffer and a second upload is skipped.
    if (!matricesUploaded_) UploadMatrices(pass.matrices);
    matricesUploaded_ = false; // the next camera brings its own

    const GlTexture* t = GetTexture(target);
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    const glm::ivec4 vp = pass.viewport;
    glViewport(vp.x, vp.y, vp.z, vp.w);
    // The viewport does not limit glClear but the scissor box does, so a camera covering half the
    // target leaves the other half untouched.
    glScissor(vp.x, vp.y, vp.z, vp.w);
    glEnable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    const CameraDesc& cam = *pass.camera;
    switch (cam.clearMode) {
    case ClearMode::Color:
        glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, cam.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
    // Sky needs no colour clear, as the sky pass fills the pixels left open. DepthOnly draws over
    // the earlier picture, and Nothing also keeps its depth, so new geometry can still be hidden
    // by the old.
    case ClearMode::Sky:
    case ClearMode::DepthOnly:
        glClear(GL_DEPTH_BUFFER_BIT);
        break;
    case ClearMode::Nothing:
        break;
    }

    // The shadow map sits on unit 0 for every mesh program.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowMap_);

    const auto drawBatches = [&](std::span<const DrawBatch> batches) {
        // The tracking starts afresh in each call, because the sky and decal passes change the
        // program between the opaque and the transparent batches.
        int program = -1;
        const Material* material = nullptr;
        // A null material is a valid choice, the error shader, and equals the starting value of
        // `material`; without this flag its first bind would be skipped.
        bool first = true;
        for (const DrawBatch& b : batches) {
            int want = b.material ? b.material->ShaderIndex() : kProgError;
            if (!b.skin.empty()) want = SkinnedProgram(want);
            if (want != program) {
                UseProgram(want);
                SetLightUniforms(programs_[want], pass);
                program = want;
                // Material values are set per program, so the same material has to be bound again
                // after a switch.
                first = true;
            }
            const GlProgram& p = programs_[program];
            if (first || b.material != material) {
                BindMaterial(p, b.material, nullptr);
                material = b.material;
                first = false;
            }
            // Set for each batch, because neighbours with the same program and material may differ
            // in receiveShadows. A strength of 0 turns the shadow off, and the last value is the
            // size of one texel: 1/2048, about 0.00049, for a 2048 map.
            if (p.shadowParams >= 0) {
                const bool shadowed =
                    pass.shadows && b.receiveShadows && (program == kProgLit || program == kProgLitSkinned);
                glUniform3f(p.shadowParams, shadowed ? pass.light.shadowStrength : 0.0f,
                            pass.light.shadowBias, 1.0f / static_cast<float>(shadowSize_));
            }
            DrawMeshBatch(b);
        }
    };

    glEnable(GL_DEPTH_TEST);
    // Less-or-equal rather than less lets the sky, which lies at the far depth, pass against the
    // cleared value of 1.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    drawBatches(pass.opaque);

    if (pass.sky) {
        // On the far plane after the opaque geometry: shaded only where nothing else is.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        UseProgram(kProgSky);
        const GlProgram& p = programs_[kProgSky];
        // Without the camera's translation the inverse turns screen positions into pure view
        // directions, so the sky stays equally far wherever the camera moves.
        const glm::mat4 rotationOnly(glm::mat3(pass.view));
        glUniformMatrix4fv(p.invViewProj, 1, GL_FALSE,
                           glm::value_ptr(glm::inverse(pass.projection * rotationOnly)));
        BindMaterial(p, pass.sky, nullptr);
        // The core profile refuses to draw without a vertex array, even though these three
        // vertices have no attributes.
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    // Decals and particles share one vertex upload: decals first.
    if (!pass.quadVertices.empty()) {
        glBindVertexArray(quadVao_);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
        StreamUpload(GL_ARRAY_BUFFER, quadCapacity_, pass.quadVertices.data(),
                     pass.quadVertices.size_bytes());
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces test depth but do not write it; otherwise a nearer one drawn first would
    // cut out those behind it.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (!pass.decals.empty()) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // The negative offset pulls decals towards the camera, so they win the depth test against
        // the surface they lie on instead of flickering with it.
        glPolygonOffset(-1.0f, -2.0f);
        UseProgram(kProgDecal);
        const GlProgram& p = programs_[kProgDecal];
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(pass.viewProjection));
        // The decal texture goes to the unit of the program's first parameter, or to unit 1 when
        // it lists none, as unit 0 holds the shadow map.
        const int unit = p.parameters.empty() ? 1 : p.parameters.front().unit;
        glBindVertexArray(quadVao_);
        for (const QuadBatch& b : pass.decals) {
            BindTexture(unit, b.texture);
            DrawQuads(b);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Decals were drawn with both faces; transparent meshes show their front faces only, like the
    // opaque ones.
    glEnable(GL_CULL_FACE);
    drawBatches(pass.transparent);

    if (!pass.particles.empty()) {
        glDisable(GL_CULL_FACE);
        UseProgram(kProgParticle);
        glUniformMatrix4fv(programs_[kProgParticle].viewProj, 1, GL_FALSE,
                           glm::value_ptr(pass.viewProjection));
        glBindVertexArray(quadVao_);
        for (const QuadBatch& b : pass.particles) {
            // Additive particles leave the background at full weight, so they only brighten it and
            // their order does not matter. The mode is set per batch because both kinds can
            // alternate.
            glBlendFunc(GL_SRC_ALPHA, b.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            DrawQuads(b);
        }
    }

    // The depth mask must be on again before the next camera, since a depth clear has no effect
    // while it is off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// The two textures must differ: reading a texture while drawing into it is undefined in OpenGL.
// With the depth test off nothing is written to the destination's depth either.
void GlBackend::Blit(const Texture& source, const Texture& destination, const Material* material) {
    GetTexture(source); // make both before binding the target
    const GlTexture* dst = GetTexture(destination);
    glBindFramebuffer(GL_FRAMEBUFFER, dst->framebuffer);
    glViewport(0, 0, dst->width, dst->height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const int program = material ? material->ShaderIndex() : kProgCopy;
    UseProgram(program);
    // Only a blit passes a source texture here; the other passes give null.
    BindMaterial(programs_[program], material, &source);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

// Stretches the scene to the window without keeping its proportions. Both images have their origin
// at the bottom left, so no flip is needed.
void GlBackend::PresentScene(const Texture& scene) {
    const GlTexture* src = GetTexture(scene);
    const glm::ivec2 screen = ScreenSize();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Equal sizes copy pixel for pixel; a 1280 x 720 scene on a 2560 x 1440 screen is smoothed
    // instead.
    const bool same = src->width == screen.x && src->height == screen.y;
    glBlitFramebuffer(0, 0, src->width, src->height, 0, 0, screen.x, screen.y, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlBackend::RenderOverlay(std::span<const OverlayVertex> vertices,
                              std::span<const OverlayBatch> batches) {
    const glm::ivec2 screen = ScreenSize();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, screen.x, screen.y);
    glDisable(GL_SCISSOR_TEST);
    // The stencil clear obeys this mask, so it is opened first. It runs even without batches, so
    // no mask from the previous frame survives.
    glStencilMask(0xFF);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    if (batches.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    StreamUpload(GL_ARRAY_BUFFER, overlayCapacity_, vertices.data(), vertices.size_bytes());
    UseProgram(kProgUI);
    const GlProgram& p = programs_[kProgUI];
    glUniform2f(p.screen, static_cast<float>(screen.x), static_cast<float>(screen.y));
    const Material* bound = nullptr;
    bool first = true;
    for (const OverlayBatch& b : batches) {
        const Material* m = b.material;
        // Batches with the same material share its stencil and colour state; the flag makes sure
        // that a first batch without a material sets the defaults too.
        if (first || m != bound) {
            BindMaterial(p, m, nullptr);
            bound = m;
            first = false;
            // Stencil and colour writes come from the material's integers (the UI shader's defaults
            // when there is none).
            const auto value = [&](const char* name, int fallback) { return m ? m->GetInt(name) : fallback; };
            const int comp = value("_StencilComp", static_cast<int>(CompareFunction::Always));
            const int op = value("_StencilOp", static_cast<int>(StencilOp::Keep));
            // Always with Keep neither rejects nor writes anything, so the test can be off. Always
            // with Replace must stay on, as that is how a mask is drawn: with _Stencil 1 it writes
            // 1, and later batches using Equal and 1 appear only inside it.
            if (comp == static_cast<int>(CompareFunction::Disabled) ||
                (comp == static_cast<int>(CompareFunction::Always) &&
                 op == static_cast<int>(StencilOp::Keep))) {
                glDisable(GL_STENCIL_TEST);
            } else {
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(CompareToGl(comp), value("_Stencil", 0),
                              static_cast<GLuint>(value("_StencilReadMask", 255)));
                // The stencil changes only where the test passes; rejected pixels keep their
                // value.
                glStencilOp(GL_KEEP, GL_KEEP, StencilOpToGl(op));
                glStencilMask(static_cast<GLuint>(value("_StencilWriteMask", 255)));
            }
            const int mask = value("_ColorMask", 15); // red 8, green 4, blue 2, alpha 1
            // A mask of 0 hides the shape but still lets it write the stencil, and 8 would let red
            // alone through.
            glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        }
        BindTexture(1, b.texture); // _MainTex is the UI program's only sampler
        glDrawArrays(GL_TRIANGLES, b.firstVertex, b.vertexCount);
    }
    // Open masks are restored for the passes of the next frame, whose clears and draws would
    // otherwise lose channels or stencil bits.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// glGetError hands out one recorded error at a time, so it is called until none is left. Each code
// is logged once in the backend's lifetime, which keeps a fault that recurs every frame from
// flooding the log.
void GlBackend::EndFrame() {
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (std::find(loggedErrors_.begin(), loggedErrors_.end(), e) != loggedErrors_.end()) continue;
        loggedErrors_.push_back(e);
        Log::Error("Renderer: OpenGL error 0x" + [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%04X", e);
            return std::string(hex);
        }() + " during the frame (reported once)");
    }
}

// Reads the back buffer, whose contents are undefined after the swap, so this has to come before
// Present. It returns false without touching `out` when that is too small: 100 x 50 pixels need
// 20,000 bytes.
bool GlBackend::ReadPixels(int x, int y, int width, int height, std::span<std::uint8_t> out) {
    if (out.size() < static_cast<std::size_t>(width) * height * 4) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are packed tightly, as the size check assumes. An alignment of 8 would pad a 3-pixel
    // row from 12 bytes to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    // An error left by earlier calls would count as a failure here too; EndFrame collects those
    // beforehand.
    return glGetError() == GL_NO_ERROR;
}

void GlBackend::WaitIdle() {
    // Blocks until the GPU has finished every command issued so far.
    glFinish();
}

void GlBackend::Present() {
    // Besides the swap this may sleep to hold the frame rate, and it sets the time that DeltaTime
    // reports.
    window_.Present();
}

} // namespace vorn::detail
