#pragma once
// FractureTool: cuts the mesh of its object into pieces with random planes and builds, beside the
// object, "<name> Fractured" whose children are the pieces (each its own mesh, the source's
// materials, a convex mesh collider and a rigid body). An authoring operation (the vorn-fracture
// command runs it); nothing in a running level calls it.
//
// - Every pass cuts every current piece in two: `Fractures` passes give 2^Fractures pieces before
//   pieces smaller than `MinFracturedSize` on all three axes are removed. Each cut closes its
//   opening with a flat cap per sub-mesh: a fan from the first cut point met in that sub-mesh.
// - Planes: a point p is on the positive side when n·p + d > 0 (a point on the plane is negative);
//   `left` true keeps the positive side. Geometry stays in the source mesh's own space.
// - Random draws come from the engine's seeded generator (Random), per piece in piece order: the unit
//   normal, then x, y, z of a point in the piece's box grown by 0.15. A pass draws all its planes
//   first and then cuts its pieces in parallel, so a seed gives the same pieces on any thread count.
// - Pieces never share vertices: every kept triangle appends three new corners.
// - The source mesh must give a normal and a texture coordinate for every vertex; one without them
//   is refused with one error and nothing changes.

#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

class FractureTool;

/// One piece while it is cut: growing lists, then the finished arrays.
struct PartMesh {
    // Working lists (appended by AddTriangle).
    std::vector<Vector3> _Verticies;
    std::vector<Vector3> _Normals;
    std::vector<std::vector<std::uint32_t>> _Triangles; ///< one index list per sub-mesh
    std::vector<Vector2> _UVs;

    // Finished piece (FillArrays), or the source mesh for the first piece.
    std::vector<Vector3> Vertices;
    std::vector<Vector3> Normals;
    std::vector<std::vector<std::uint32_t>> Triangles;
    std::vector<Vector2> UV;

    Ref<GameObject> NewFracture; ///< the object made for this piece (MakeGameobject)
    /// First piece: the source mesh's bounds. Generated piece: grown from the empty box at the origin
    /// by every added corner (valid after FillArrays). After MakeGameobject: the final mesh's bounds.
    vorn::Bounds Bounds;

    void AddTriangle(int submesh, const Vector3& vert1, const Vector3& vert2, const Vector3& vert3,
                     const Vector3& normal1, const Vector3& normal2, const Vector3& normal3,
                     const Vector2& uv1, const Vector2& uv2, const Vector2& uv3);
    /// Moves the lists into the arrays (the lists are left empty).
    void FillArrays();
    /// Builds this piece's scene object under original's NewFracturedObject.
    void MakeGameobject(FractureTool& original);

    /// Room for `vertices` corners and `subMeshes` index lists, so cutting never regrows the lists.
    void Reserve(std::size_t vertices, std::size_t subMeshes);
    /// The finished arrays as one Mesh (sub-mesh k = Triangles[k]).
    Mesh ToMesh(std::string name) const;
    int TriangleCount() const;

private:
    Vector3 min_{0.0f}, max_{0.0f}; ///< the growing box; starts as the empty box at the origin
};

class FractureTool : public Component {
public:
    /// Plane of a cut: unit normal and distance (n·p + d = 0 on the plane).
    struct Plane {
        Vector3 normal{0.0f};
        float distance = 0.0f;
        bool GetSide(const Vector3& p) const { return glm::dot(normal, p) + distance > 0.0f; }
    };

    /// Per-run options of the authoring command; the defaults are what DestroyMesh() uses.
    struct RunOptions {
        int threads = 0; ///< cutting threads per pass; 0 = one per core, 1 = this thread only
        /// Called after each pass with (pass, passes, pieces so far); may be empty.
        std::function<void(int, int, int)> onPass;
        /// When true, stops after the cutting passes: the pieces stay in LastPieces() and no scene
        /// objects are made (headless tools that only write files, benchmarks).
        bool piecesOnly = false;
    };

private:
    // Cap working state (AddEdge), reset at the start of every sub-mesh of every cut.
    bool edgeSet = false;
    Vector3 edgeVertex{0.0f};
    Vector2 edgeUV{0.0f};
    Plane edgePlane;

public:
    static constexpr int kMaxFractures = 16; ///< more passes are refused (2^16 pieces is already absurd)

    int Fractures = 2;                  ///< cutting passes; <= 0 = none (one piece, a copy of the mesh)
    float MinFracturedSize = 0.2f;      ///< m; pieces smaller on all three axes are removed at the end
    Ref<GameObject> NewFracturedObject; ///< the container built by the last run; a new run removes it
    static std::string PathToSave;      ///< kept for authoring scripts; no operation reads it

    /// Runs the whole operation. Needs a MeshFilter with a mesh and a MeshRenderer on this object.
    /// False (with one logged error) when they are missing or the mesh lacks normals or UVs.
    bool DestroyMesh();
    bool DestroyMesh(const RunOptions& options);
    /// Removes, last child first, the pieces smaller than MinFracturedSize on all three axes.
    void DestroySmallFractures();

    /// The pieces of the last run, in order (each with NewFracture set unless piecesOnly).
    const std::vector<PartMesh>& LastPieces() const { return pieces_; }
    /// The source mesh of the last run (what the pieces are named after).
    const std::shared_ptr<const Mesh>& SourceMesh() const { return source_; }

private:
    friend struct PartMesh;
    friend struct FractureToolProbe; // tests reach the cut steps directly

    struct CapState {
        bool edgeSet = false;
        Vector3 edgeVertex{0.0f};
        Vector2 edgeUV{0.0f};
        Plane edgePlane;
    };

    PartMesh GenerateMesh(const PartMesh& original, const Plane& plane, bool left);
    void AddEdge(int subMesh, PartMesh& partMesh, const Vector3& normal, const Vector3& vertex1,
                 const Vector3& vertex2, const Vector2& uv1, const Vector2& uv2);

    /// The cut itself, with its own cap state so pieces can be cut on several threads at once.
    static void Cut(const PartMesh& original, const Plane& plane, bool left, CapState& cap, PartMesh& out);
    static void AddEdge(CapState& cap, int subMesh, PartMesh& partMesh, const Vector3& normal,
                        const Vector3& vertex1, const Vector3& vertex2, const Vector2& uv1,
                        const Vector2& uv2);

    std::vector<PartMesh> pieces_;
    std::shared_ptr<const Mesh> source_;
};

} // namespace vorn
