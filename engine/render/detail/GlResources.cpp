// GPU copies of meshes and textures, keyed by resource id, refreshed when the CPU object's version
// changes and freed once the CPU object is gone.

#include "engine/platform/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/GlBackend.h"

#include <algorithm>

namespace vorn::detail {
namespace {
// Floats per interleaved vertex, 48 bytes in all. The attribute sizes in GetMesh (3, 3, 2, 4) must
// add up to this, or stride and offsets stop matching the data.
constexpr int kMeshFloats = 12; // position 3, normal 3, uv 2, colour 4
// First of four consecutive locations, 4 to 7, one per matrix column. Locations 0 to 3 carry the
// vertex data and 8 and 9 the skin.
constexpr int kInstanceAttrib = 4;
} // namespace

// Only queues the id under the lock. It makes no GL call and leaves the maps alone, so the calling
// thread needs no current context.
void GlBackend::OnResourceReleased(std::uint64_t id) {
    std::lock_guard lock(releasedMutex_);
    released_.push_back(id);
}

// Resetting the struct zeroes the handles, so a deleted name can't be used again. The map entry
// itself stays; erasing it is up to the caller.
void GlBackend::FreeMesh(GlMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    if (m.skinVbo) glDeleteBuffers(1, &m.skinVbo);
    m = {};
}

void GlBackend::FreeTexture(GlTexture& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.depthStencil) glDeleteRenderbuffers(1, &t.depthStencil);
    if (t.texture) glDeleteTextures(1, &t.texture);
    t = {};
}

// Returns the cached copy, or rebuilds all its buffers when the version differs. The pointer goes
// into an unordered_map, so it survives later insertions but not the erasure of its entry. A
// rebuild leaves no vertex array bound and changes the array buffer binding.
GlMesh* GlBackend::GetMesh(const Mesh& mesh) {
    auto [it, inserted] = meshes_.try_emplace(mesh.Id());
    GlMesh& m = it->second;
    // A new entry starts at version 0, which alone could match the mesh's version; testing
    // `inserted` keeps an entry without buffers from being returned.
    if (!inserted && m.version == mesh.Version()) return &m;
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
    }
    // Interleave; absent normals, UVs and colours get neutral values.
    const auto& pos = mesh.Vertices();
    const auto& nrm = mesh.Normals();
    const auto& uv = mesh.UVs();
    const auto& col = mesh.Colors();
    uploadScratch_.resize(pos.size() * kMeshFloats);
    for (std::size_t i = 0; i < pos.size(); ++i) {
        float* v = &uploadScratch_[i * kMeshFloats];
        // The test is per vertex: with 10 positions and 4 normals, vertices 4 to 9 get the up
        // vector.
        const glm::vec3 n = i < nrm.size() ? nrm[i] : glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec2 t = i < uv.size() ? uv[i] : glm::vec2(0.0f);
        const glm::vec4 c = i < col.size() ? col[i] : glm::vec4(1.0f);
        const float values[kMeshFloats] = {pos[i].x, pos[i].y, pos[i].z, n.x, n.y, n.z,
                                           t.x,      t.y,      c.x,      c.y, c.z, c.w};
        std::copy(values, values + kMeshFloats, v);
    }
    std::vector<std::uint32_t> indices;
    indices.reserve(static_cast<std::size_t>(mesh.IndexCount()));
    m.subMeshes.clear();
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const auto& tri = mesh.Triangles(s);
        // The start is taken before the indices are appended: submeshes of 6 and 3 indices give
        // {0, 6} and {6, 3}. An empty submesh still gets a range, so positions keep matching the
        // submesh number.
        m.subMeshes.push_back({static_cast<int>(indices.size()), static_cast<int>(tri.size())});
        indices.insert(indices.end(), tri.begin(), tri.end());
    }

    // The vertex array must be bound first: it records the index buffer binding and, at each
    // attribute pointer call, the array buffer bound at that moment.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uploadScratch_.size() * sizeof(float)),
                 uploadScratch_.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = kMeshFloats * sizeof(float);
    const int sizes[4] = {3, 3, 2, 4};
    std::size_t offset = 0;
    for (GLuint a = 0; a < 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
        offset += static_cast<std::size_t>(sizes[a]) * sizeof(float);
    }
    // The skin: bone indices as integers, then the weights, from a buffer of their own.
    constexpr GLuint kJoints = 8, kWeights = 9;
    if (mesh.HasSkin()) {
        if (!m.skinVbo) glGenBuffers(1, &m.skinVbo);
        const auto& joints = mesh.Joints();
        const auto& weights = mesh.Weights();
        // Joints take 4 bytes per vertex and the weights follow them: for 100 vertices the weights
        // start at byte 400.
        const std::size_t jointBytes = joints.size() * sizeof(glm::u8vec4);
        const std::size_t weightBytes = weights.size() * sizeof(glm::vec4);
        glBindBuffer(GL_ARRAY_BUFFER, m.skinVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(jointBytes + weightBytes), nullptr,
                     GL_STATIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(jointBytes), joints.data());
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(jointBytes),
                        static_cast<GLsizeiptr>(weightBytes), weights.data());
        glEnableVertexAttribArray(kJoints);
        glVertexAttribIPointer(kJoints, 4, GL_UNSIGNED_BYTE, sizeof(glm::u8vec4), nullptr);
        glEnableVertexAttribArray(kWeights);
        glVertexAttribPointer(kWeights, 4, GL_FLOAT, GL_FALSE, sizeof(glm::vec4),
                              reinterpret_cast<const void*>(jointBytes));
    } else {
        // The vertex array remembers enabled attributes, so a mesh that had a skin in an earlier
        // version must have them switched off here.
        glDisableVertexAttribArray(kJoints);
        glDisableVertexAttribArray(kWeights);
    }
    // The world matrix, one per instance; its buffer offset is set per batch.
    for (GLuint c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(kInstanceAttrib + c);
        glVertexAttribDivisor(kInstanceAttrib + c, 1);
    }
    // Unbound so that a later index buffer binding can't replace the one this vertex array
    // recorded.
    glBindVertexArray(0);
    m.version = mesh.Version();
    return &m;
}

// For a plain texture a new version uploads the pixels again; for a render target of unchanged
// size it only updates filter and wrap, and the rendered contents stay.
GlTexture* GlBackend::GetTexture(const Texture& texture) {
    auto [it, inserted] = textures_.try_emplace(texture.Id());
    GlTexture& t = it->second;
    if (!inserted && t.version == texture.Version()) return &t;
    const bool resized = t.width != texture.Width() || t.height != texture.Height();
    if (!t.texture) glGenTextures(1, &t.texture);
    glActiveTexture(GL_TEXTURE0 + 15); // a unit no program uses, so no binding is disturbed
    glBindTexture(GL_TEXTURE_2D, t.texture);
    const bool point = texture.Filter() == TextureFilter::Point;
    const GLint wrap = texture.Wrap() == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    if (texture.IsRenderTarget()) {
        // A render target has only level 0 here, so a mipmap filter would make the texture
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR);
        // Reallocating discards the image, hence only for a new entry or a changed size. The GL
        // names are kept and their storage replaced.
        if (resized || inserted) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            if (!t.depthStencil) glGenRenderbuffers(1, &t.depthStencil);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depthStencil);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, texture.Width(), texture.Height());
            if (!t.framebuffer) glGenFramebuffers(1, &t.framebuffer);
            GLint previous = 0; // made on first use, possibly mid-pass: keep the pass's target bound
            glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
            glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      t.depthStencil);
            const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
            if (status != GL_FRAMEBUFFER_COMPLETE)
                Log::Error("Renderer: render target '" + texture.Name() + "' is incomplete (GL status " +
                           std::to_string(status) + ")");
            glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        }
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.Width(), texture.Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture.Pixels().data());
        // The trilinear filter set above needs the full mip chain, built from the level 0 just
        // uploaded. Point filtering reads level 0 only.
        if (!point) glGenerateMipmap(GL_TEXTURE_2D);
    }
    t.width = texture.Width();
    t.height = texture.Height();
    t.version = texture.Version();
    return &t;
}

void GlBackend::BindTexture(int unit, const Texture* texture) {
    // Must run before the unit is selected: GetTexture may switch the active unit to 15, and the
    // bind below would then land there.
    const GLuint id = texture ? GetTexture(*texture)->texture : white_;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, id);
}

void GlBackend::UploadMatrices(std::span<const glm::mat4> matrices) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const std::size_t bytes = matrices.size_bytes();
    if (bytes > instanceCapacity_) {
        // Grows by half again, with a 64 KB floor: 2000 matrices (128000 bytes) reserve 192000,
        // while 10 matrices (640 bytes) reserve 65536.
        instanceCapacity_ = std::max(bytes + bytes / 2, std::size_t{64 * 1024});
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for draws still reading it.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), matrices.data());
}

// Turns column-major matrices into rows and drops the fourth row, so bone matrices must be affine.
// Bone 2, row 1 lands at index 7 with the y translation in w. Bones past kMaxSkinBones are
// ignored. boneRows_ must already have its full size, as nothing here resizes it.
void GlBackend::UploadBones(std::span<const glm::mat4> skin) {
    const std::size_t n = std::min(skin.size(), static_cast<std::size_t>(kMaxSkinBones));
    for (std::size_t b = 0; b < n; ++b)
        for (int r = 0; r < 3; ++r)
            boneRows_[b * 3 + static_cast<std::size_t>(r)] =
                glm::vec4(skin[b][0][r], skin[b][1][r], skin[b][2][r], skin[b][3][r]);
    glBindBuffer(GL_UNIFORM_BUFFER, bonesUbo_);
    // Storage covers the whole block even for a few bones, since the buffer behind a uniform block
    // must be at least as large as the block. Only the first n * 3 rows are filled.
    const auto bytes = static_cast<GLsizeiptr>(boneRows_.size() * sizeof(glm::vec4));
    glBufferData(GL_UNIFORM_BUFFER, bytes, nullptr, GL_STREAM_DRAW); // orphan: earlier draws keep theirs
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(n * 3 * sizeof(glm::vec4)),
                    boneRows_.data());
}

// Expects the batch's matrices to be in instanceVbo_ already. GetMesh comes first because a
// rebuild changes the vertex array and buffer bindings set up below.
void GlBackend::DrawMeshBatch(const DrawBatch& batch) {
    GlMesh* m = GetMesh(*batch.mesh);
    if (!batch.skin.empty()) UploadBones(batch.skin);
    if (batch.subMesh < 0 || batch.subMesh >= static_cast<int>(m->subMeshes.size())) return;
    const GlMesh::Range range = m->subMeshes[static_cast<std::size_t>(batch.subMesh)];
    if (range.count == 0) return;
    glBindVertexArray(m->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The batch's first matrix is chosen by moving the attribute pointers, as GL 3.3 and ES 3.0
    // have no base-instance draw. With firstMatrix 10 the columns start at bytes 640, 656, 672 and
    // 688.
    const std::size_t base = static_cast<std::size_t>(batch.firstMatrix) * sizeof(glm::mat4);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(kInstanceAttrib + c, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                              reinterpret_cast<const void*>(base + c * sizeof(glm::vec4)));
    glDrawElementsInstanced(GL_TRIANGLES, range.count, GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(static_cast<std::size_t>(range.firstIndex) * 4),
                            batch.count);
}

// Binds nothing itself, so the caller must have bound a vertex array with 32-bit quad indices, six
// per quad. With firstQuad 5 and quadCount 2 it draws 12 indices from byte 120.
void GlBackend::DrawQuads(const QuadBatch& batch) {
    glDrawElements(GL_TRIANGLES, batch.quadCount * 6, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::size_t>(batch.firstQuad) * 6 * 4));
}

} // namespace vorn::detail
