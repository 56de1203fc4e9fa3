#pragma once
// CPU-side mesh: vertex arrays plus one index list per sub-mesh.
//
// - Built from arrays (as the fracture tool and collider correction do) or from the primitives below.
// - Works without a GPU; the renderer uploads it on first draw and again whenever Version() changes.
// - Winding: a triangle (a, b, c) faces where cross(b - a, c - a) points (clockwise seen from the front
//   in our left-handed axes). Primitives follow it; RecalculateNormals() relies on it.
// - Copies are independent meshes with their own Id().

#include "engine/math/Math.h"

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/type_precision.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace vorn {

class Mesh {
public:
    explicit Mesh(std::string name = {});
    Mesh(const Mesh& other);
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(const Mesh& other);
    Mesh& operator=(Mesh&& other) noexcept;
    ~Mesh();

    std::string name; ///< shown in error messages

    // --- Arrays. Normals, UVs and colours are optional (empty) or one per vertex.
    void SetVertices(std::vector<glm::vec3> vertices);
    void SetNormals(std::vector<glm::vec3> normals);
    void SetUVs(std::vector<glm::vec2> uvs);
    void SetColors(std::vector<glm::vec4> colors);
    const std::vector<glm::vec3>& Vertices() const { return vertices_; }
    const std::vector<glm::vec3>& Normals() const { return normals_; }
    const std::vector<glm::vec2>& UVs() const { return uvs_; }
    const std::vector<glm::vec4>& Colors() const { return colors_; }
    int VertexCount() const { return static_cast<int>(vertices_.size()); }
    /// Skin (optional, one each per vertex or both empty): four bone indices and their weights. A
    /// mesh with a skin can be drawn skinned (SkinnedMeshRenderer); drawn plain it shows its bind pose.
    void SetSkin(std::vector<glm::u8vec4> joints, std::vector<glm::vec4> weights);
    const std::vector<glm::u8vec4>& Joints() const { return joints_; }
    const std::vector<glm::vec4>& Weights() const { return weights_; }
    bool HasSkin() const { return !joints_.empty(); }

    // --- Sub-meshes: each an index list of triangles, drawn with its own material.
    /// Sets the number of sub-meshes; new ones start empty, extra ones are dropped.
    void SetSubMeshCount(int count);
    int SubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    /// Replaces the indices of `subMesh` (grows the sub-mesh count when needed); recomputes bounds.
    void SetTriangles(std::vector<std::uint32_t> indices, int subMesh = 0);
    /// Indices of `subMesh`; empty for an index out of range.
    const std::vector<std::uint32_t>& Triangles(int subMesh = 0) const;
    int IndexCount() const;

    // --- Derived data.
    const Bounds& GetBounds() const { return bounds_; }
    /// Box around all vertices (a zero box at the origin for an empty mesh).
    void RecalculateBounds();
    /// Smooth normals: area-weighted face normals summed per vertex (shared indices only).
    void RecalculateNormals();
    /// Empties every array and sub-mesh.
    void Clear();

    /// False with a message naming the mesh and the fault when arrays disagree or an index is out of range.
    bool Validate(std::string* error = nullptr) const;

    /// Unique identity of this mesh object (never reused); 0 only for a moved-from mesh.
    std::uint64_t Id() const { return id_; }
    /// Changes whenever the data changes, so the GPU copy knows when to upload again.
    std::uint32_t Version() const { return version_; }

    // --- Primitives, centred on the origin, metres, UVs 0..1 per face.
    static Mesh Box(glm::vec3 size = {1.0f, 1.0f, 1.0f});
    static Mesh Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    /// Along +Y; `height` is the full length including both caps (at least 2 × radius).
    static Mesh Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int rings = 8);
    /// Along +Y, with flat caps.
    static Mesh Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
    /// In the XZ plane facing +Y; `size` is x by z, split into `subdivisions` squares per side.
    static Mesh Plane(glm::vec2 size = {10.0f, 10.0f}, int subdivisions = 1);
    /// A wedge: full height at +Z, sloping down to the bottom edge at -Z.
    static Mesh Ramp(glm::vec3 size = {1.0f, 1.0f, 1.0f});
    /// In the XY plane facing -Z (toward a camera that looks along +Z).
    static Mesh Quad(glm::vec2 size = {1.0f, 1.0f});

private:
    void Touch() { ++version_; }

    std::vector<glm::vec3> vertices_;
    std::vector<glm::vec3> normals_;
    std::vector<glm::vec2> uvs_;
    std::vector<glm::vec4> colors_;
    std::vector<glm::u8vec4> joints_;
    std::vector<glm::vec4> weights_;
    std::vector<std::vector<std::uint32_t>> subMeshes_;
    Bounds bounds_;
    std::uint64_t id_ = 0;
    std::uint32_t version_ = 1;
};

} // namespace vorn
