/*
 * Stores a mesh's vertex arrays and index lists, and keeps its bounds, identity and version in
 * step with them. Setters take over whole arrays and raise the version through Touch(), which
 * tells holders of a GPU copy that it is out of date. Arrays are not compared with each other on
 * the way in, so they can be set in any order and checked with Validate() afterwards. Bounds
 * follow the vertices by themselves, but normals do not: call RecalculateNormals() once both
 * vertices and triangles are in place.
 */
#include "engine/render/Mesh.h"

#include "engine/render/detail/ResourceTracker.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace vorn {

Mesh::Mesh(std::string meshName) : name(std::move(meshName)), id_(detail::NewResourceId()) {}

// version_ is left out on purpose of the list: under a fresh id the copy counts from 1 again,
// whatever the version of the source.
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices_(o.vertices_), normals_(o.normals_), uvs_(o.uvs_), colors_(o.colors_),
      joints_(o.joints_), weights_(o.weights_), subMeshes_(o.subMeshes_), bounds_(o.bounds_),
      id_(detail::NewResourceId()) {}

// Unlike assignment, this hands over the identity: id and version travel with the data, so a GPU
// copy made for the source still matches the new object.
Mesh::Mesh(Mesh&& o) noexcept
    : name(std::move(o.name)), vertices_(std::move(o.vertices_)), normals_(std::move(o.normals_)),
      uvs_(std::move(o.uvs_)), colors_(std::move(o.colors_)), joints_(std::move(o.joints_)),
      weights_(std::move(o.weights_)), subMeshes_(std::move(o.subMeshes_)), bounds_(o.bounds_), id_(o.id_),
      version_(o.version_) {
    // Without this, the source's destructor would report as released an id that the new object
    // still uses.
    o.id_ = 0;
}

Mesh& Mesh::operator=(const Mesh& o) {
    if (this == &o) return *this;
    name = o.name;
    vertices_ = o.vertices_;
    normals_ = o.normals_;
    uvs_ = o.uvs_;
    colors_ = o.colors_;
    joints_ = o.joints_;
    weights_ = o.weights_;
    subMeshes_ = o.subMeshes_;
    bounds_ = o.bounds_;
    // The id is 0 only after a move constructor has taken it. Assigning to such an object makes it
    // a live mesh again, so it needs a new identity.
    if (id_ == 0) id_ = detail::NewResourceId();
    Touch();
    return *this;
}

Mesh& Mesh::operator=(Mesh&& o) noexcept {
    if (this == &o) return *this;
    // This object keeps its identity; only the data moves, so GPU copies of it re-upload.
    name = std::move(o.name);
    vertices_ = std::move(o.vertices_);
    normals_ = std::move(o.normals_);
    uvs_ = std::move(o.uvs_);
    colors_ = std::move(o.colors_);
    joints_ = std::move(o.joints_);
    weights_ = std::move(o.weights_);
    subMeshes_ = std::move(o.subMeshes_);
    bounds_ = o.bounds_;
    if (id_ == 0) id_ = detail::NewResourceId();
    Touch();
    return *this;
}

Mesh::~Mesh() {
    detail::NotifyResourceReleased(id_);
}

void Mesh::SetVertices(std::vector<glm::vec3> vertices) {
    vertices_ = std::move(vertices);
    // Must follow the move above, since it reads vertices_. It does not raise the version itself,
    // hence the separate Touch().
    RecalculateBounds();
    Touch();
}
void Mesh::SetNormals(std::vector<glm::vec3> normals) {
    normals_ = std::move(normals);
    Touch();
}
void Mesh::SetUVs(std::vector<glm::vec2> uvs) {
    uvs_ = std::move(uvs);
    Touch();
}
void Mesh::SetColors(std::vector<glm::vec4> colors) {
    colors_ = std::move(colors);
    Touch();
}
void Mesh::SetSkin(std::vector<glm::u8vec4> joints, std::vector<glm::vec4> weights) {
    joints_ = std::move(joints);
    weights_ = std::move(weights);
    Touch();
}

void Mesh::SetSubMeshCount(int count) {
    // A negative count is treated as 0 instead of wrapping to a huge unsigned size.
    subMeshes_.resize(static_cast<std::size_t>(std::max(count, 0)));
    Touch();
}

void Mesh::SetTriangles(std::vector<std::uint32_t> indices, int subMesh) {
    if (subMesh < 0) return;
    // Any gap is filled with empty lists: setting sub-mesh 3 on a mesh that has one gives four,
    // with 1 and 2 empty.
    if (subMesh >= SubMeshCount()) subMeshes_.resize(static_cast<std::size_t>(subMesh) + 1);
    subMeshes_[static_cast<std::size_t>(subMesh)] = std::move(indices);
    RecalculateBounds();
    Touch();
}

const std::vector<std::uint32_t>& Mesh::Triangles(int subMesh) const {
    // Static, so the reference returned for a bad index stays valid after the call.
    static const std::vector<std::uint32_t> empty;
    if (subMesh < 0 || subMesh >= SubMeshCount()) return empty;
    return subMeshes_[static_cast<std::size_t>(subMesh)];
}

int Mesh::IndexCount() const {
    std::size_t n = 0;
    for (const auto& s : subMeshes_)
        n += s.size();
    return static_cast<int>(n);
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex rather than from zero keeps the origin out of the box when the
    // mesh lies away from it. Vertices that no triangle uses still count.
    glm::vec3 lo = vertices_[0], hi = vertices_[0];
    for (const glm::vec3& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    std::vector<glm::vec3> normals(vertices_.size(), glm::vec3(0.0f));
    const auto count = static_cast<std::uint32_t>(vertices_.size());
    for (const auto& indices : subMeshes_) {
        // The bound i + 2 skips one or two leftover indices at the end of a list.
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            // Skips a triangle with a bad index, so this can run on a mesh that Validate() would
            // reject.
            if (a >= count || b >= count || c >= count) continue;
            // Unnormalised cross product: its length is twice the area, which weights the sum.
            const glm::vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    }
    for (glm::vec3& n : normals) {
        const float len = glm::length(n);
        // A vertex with no triangles, or whose normals cancel out, would divide by about zero. It
        // gets straight up instead; a NaN length fails the comparison and ends there too.
        n = len > 1e-12f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
    }
    normals_ = std::move(normals);
    Touch();
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uvs_.clear();
    colors_.clear();
    joints_.clear();
    weights_.clear();
    subMeshes_.clear();
    bounds_ = {};
    Touch();
}

bool Mesh::Validate(std::string* error) const {
    auto fail = [&](const std::string& what) {
        if (error) *error = "mesh '" + name + "': " + what;
        return false;
    };
    const std::size_t n = vertices_.size();
    // An empty array means the attribute is absent, which is valid whatever the vertex count.
    auto checkCount = [&](std::size_t count) { return count == 0 || count == n; };
    if (!checkCount(normals_.size()))
        return fail(std::to_string(normals_.size()) + " normals for " + std::to_string(n) + " vertices");
    if (!checkCount(uvs_.size()))
        return fail(std::to_string(uvs_.size()) + " UVs for " + std::to_string(n) + " vertices");
    if (!checkCount(colors_.size()))
        return fail(std::to_string(colors_.size()) + " colours for " + std::to_string(n) + " vertices");
    // Comparing weights with joints also covers weights given without joints: 0 joints pass the
    // first test, then the sizes differ.
    if (!checkCount(joints_.size()) || weights_.size() != joints_.size())
        return fail(std::to_string(joints_.size()) + " bone indices and " + std::to_string(weights_.size()) +
                    " weights for " + std::to_string(n) + " vertices");
    for (std::size_t s = 0; s < subMeshes_.size(); ++s) {
        const auto& indices = subMeshes_[s];
        if (indices.size() % 3 != 0)
            return fail("sub-mesh " + std::to_string(s) + " has " + std::to_string(indices.size()) +
                        " indices, not a multiple of 3");
        for (std::size_t i = 0; i < indices.size(); ++i)
            if (indices[i] >= n)
                return fail("sub-mesh " + std::to_string(s) + " index " + std::to_string(i) + " is " +
                            std::to_string(indices[i]) + ", past the " + std::to_string(n) + " vertices");
    }
    // NaN or infinity in a position would spread into the bounds and normals computed from it.
    for (const glm::vec3& v : vertices_)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return fail("a vertex position is not finite");
    return true;
}

} // namespace vorn
