// FractureTool: cutting one piece by a plane (GenerateMesh, AddEdge) and the PartMesh lists.

#include "game/destruction/FractureTool.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace vorn {
namespace {

constexpr float kNormalizeEpsilon = 1e-5f; ///< shorter vectors normalise to zero

// Coincident or collinear cut points give AddEdge a cross product of almost no length; dividing by
// that could produce NaN, so the zero vector stands for "no direction".
Vector3 NormalizedOrZero(const Vector3& v) {
    const float length = glm::length(v);
    return length > kNormalizeEpsilon ? v / length : Vector3(0.0f);
}

/// Where the edge a→b meets the plane, and the blend factor from a to b there.
Vector3 Intersect(const FractureTool::Plane& plane, const Vector3& a, const Vector3& b, float& blend) {
    const Vector3 ab = b - a;
    const float length = glm::length(ab);
    const Vector3 u = length > kNormalizeEpsilon ? ab / length : Vector3(0.0f);
    const float nu = glm::dot(plane.normal, u);
    // Solves n·(a + u·t) + d = 0 for t, which is a distance because u has unit length. With a =
    // (0,0,0), b = (4,0,0), normal (1,0,0) and distance -1, t is 1, the blend 0.25 and the point
    // (1,0,0). An edge parallel to the plane, or too short to have a direction, gives t = 0 and so
    // returns a.
    const float t = nu != 0.0f ? (-glm::dot(plane.normal, a) - plane.distance) / nu : 0.0f;
    // A zero-length edge has no direction to blend along: keep a's attributes (0/0 would be NaN).
    blend = length > 0.0f ? std::clamp(t / length, 0.0f, 1.0f) : 0.0f;
    return a + u * t;
}

template <class T> T Blend(const T& a, const T& b, float f) {
    return a + (b - a) * f;
}

} // namespace

// --- PartMesh ---------------------------------------------------------------------------------------

void PartMesh::AddTriangle(int submesh, const Vector3& vert1, const Vector3& vert2, const Vector3& vert3,
                           const Vector3& normal1, const Vector3& normal2, const Vector3& normal3,
                           const Vector2& uv1, const Vector2& uv2, const Vector2& uv3) {
    // Skipped sub-meshes get empty lists, so each list keeps its sub-mesh number. A negative
    // submesh would become a huge size here, so callers must pass zero or more.
    while (_Triangles.size() <= static_cast<std::size_t>(submesh))
        _Triangles.emplace_back();
    auto& list = _Triangles[static_cast<std::size_t>(submesh)];
    // The index is taken before its vertex is appended, so it names the new corner. The arguments
    // must not refer into this piece's own lists, because an append may move them.
    for (const Vector3* v : {&vert1, &vert2, &vert3}) {
        list.push_back(static_cast<std::uint32_t>(_Verticies.size()));
        _Verticies.push_back(*v);
    }
    _Normals.push_back(normal1);
    _Normals.push_back(normal2);
    _Normals.push_back(normal3);
    _UVs.push_back(uv1);
    _UVs.push_back(uv2);
    _UVs.push_back(uv3);
    min_ = glm::min(glm::min(glm::min(min_, vert1), vert2), vert3);
    max_ = glm::max(glm::max(glm::max(max_, vert1), vert2), vert3);
}

// min_ and max_ are not reset here, so a PartMesh filled a second time would go on growing its old
// box; Cut avoids that by starting from a new one.
void PartMesh::FillArrays() {
    Vertices = std::move(_Verticies);
    Normals = std::move(_Normals);
    UV = std::move(_UVs);
    Triangles = std::move(_Triangles);
    _Verticies.clear();
    _Normals.clear();
    _UVs.clear();
    _Triangles.clear();
    Bounds = vorn::Bounds::FromMinMax(min_, max_);
}

void PartMesh::Reserve(std::size_t vertices, std::size_t subMeshes) {
    _Verticies.reserve(vertices);
    _Normals.reserve(vertices);
    _UVs.reserve(vertices);
    _Triangles.reserve(subMeshes);
}

int PartMesh::TriangleCount() const {
    std::size_t indices = 0;
    for (const auto& list : Triangles)
        indices += list.size();
    return static_cast<int>(indices / 3);
}

Mesh PartMesh::ToMesh(std::string name) const {
    Mesh mesh(std::move(name));
    mesh.SetVertices(Vertices);
    mesh.SetNormals(Normals);
    mesh.SetUVs(UV);
    mesh.SetSubMeshCount(static_cast<int>(Triangles.size()));
    for (std::size_t k = 0; k < Triangles.size(); ++k)
        mesh.SetTriangles(Triangles[k], static_cast<int>(k));
    mesh.RecalculateBounds();
    return mesh;
}

// --- Cutting ----------------------------------------------------------------------------------------

PartMesh FractureTool::GenerateMesh(const PartMesh& original, const Plane& plane, bool left) {
    // The cap state is copied in and back out, so it carries over between calls in the members;
    // two threads must not call this on one tool.
    CapState cap{edgeSet, edgeVertex, edgeUV, edgePlane};
    PartMesh out;
    Cut(original, plane, left, cap, out);
    edgeSet = cap.edgeSet;
    edgeVertex = cap.edgeVertex;
    edgeUV = cap.edgeUV;
    edgePlane = cap.edgePlane;
    return out;
}

void FractureTool::AddEdge(int subMesh, PartMesh& partMesh, const Vector3& normal, const Vector3& vertex1,
                           const Vector3& vertex2, const Vector2& uv1, const Vector2& uv2) {
    CapState cap{edgeSet, edgeVertex, edgeUV, edgePlane};
    AddEdge(cap, subMesh, partMesh, normal, vertex1, vertex2, uv1, uv2);
    edgeSet = cap.edgeSet;
    edgeVertex = cap.edgeVertex;
    edgeUV = cap.edgeUV;
    edgePlane = cap.edgePlane;
}

void FractureTool::AddEdge(CapState& cap, int subMesh, PartMesh& partMesh, const Vector3& normal,
                           const Vector3& vertex1, const Vector3& vertex2, const Vector2& uv1,
                           const Vector2& uv2) {
    // The first edge only supplies the fan's apex. For a loop met as edges PQ, QR, RS, SP, P
    // becomes the apex, QR and RS give triangles PQR and PRS, and SP appends one without area.
    if (!cap.edgeSet) {
        cap.edgeSet = true;
        cap.edgeVertex = vertex1;
        cap.edgeUV = uv1;
        return;
    }
    const Vector3 n = NormalizedOrZero(glm::cross(vertex1 - cap.edgeVertex, vertex2 - cap.edgeVertex));
    cap.edgePlane = Plane{n, -glm::dot(n, cap.edgeVertex)};
    // The test comes down to n·normal > 0, so the cap winds to face along its normal. Apex
    // (0,0,0), vertex1 (1,0,0) and vertex2 (0,1,0) give n = (0,0,1): cap normal (0,0,1) keeps the
    // order, (0,0,-1) swaps the two. A zero n fails the test and takes the swapped order.
    if (cap.edgePlane.GetSide(cap.edgeVertex + normal))
        partMesh.AddTriangle(subMesh, cap.edgeVertex, vertex1, vertex2, normal, normal, normal, cap.edgeUV,
                             uv1, uv2);
    else
        partMesh.AddTriangle(subMesh, cap.edgeVertex, vertex2, vertex1, normal, normal, normal, cap.edgeUV,
                             uv1, uv2);
}

void FractureTool::Cut(const PartMesh& original, const Plane& plane, bool left, CapState& cap,
                       PartMesh& out) {
    // Drops any lists and box from earlier use. out must not be the same object as original, whose
    // arrays would be lost here.
    out = PartMesh{};
    // The cap faces away from the kept material, towards the side cut off.
    const Vector3 capNormal = left ? -plane.normal : plane.normal;
    const auto& vertices = original.Vertices;
    const auto& normals = original.Normals;
    const auto& uvs = original.UV;

    // Sides once per vertex (the first piece shares vertices), then the exact room for what this side
    // keeps, so the lists never regrow: 3 corners per whole triangle, 3 or 6 per cut one plus 3 for
    // its cap triangle.
    thread_local std::vector<std::uint8_t> side;
    thread_local std::vector<std::size_t> perSubMesh;
    side.resize(vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v)
        side[v] = plane.GetSide(vertices[v]) == left ? 1 : 0;
    perSubMesh.assign(original.Triangles.size(), 0);
    std::size_t total = 0;
    for (std::size_t i = 0; i < original.Triangles.size(); ++i) {
        const auto& tris = original.Triangles[i];
        std::size_t corners = 0;
        for (std::size_t j = 0; j + 2 < tris.size(); j += 3) {
            const int kept = side[tris[j]] + side[tris[j + 1]] + side[tris[j + 2]];
            corners += kept == 3 ? 3 : kept == 2 ? 9 : kept == 1 ? 6 : 0;
        }
        perSubMesh[i] = corners;
        total += corners;
    }
    // Trailing sub-meshes that keep nothing are dropped, but empty ones in between stay to hold
    // the numbering: corner counts 6, 0, 9, 0 give lists = 3.
    std::size_t lists = 0;
    for (std::size_t i = 0; i < perSubMesh.size(); ++i)
        if (perSubMesh[i] > 0) lists = i + 1;
    out.Reserve(total, lists);
    for (std::size_t i = 0; i < lists; ++i)
        out._Triangles.emplace_back().reserve(perSubMesh[i]);

    for (std::size_t i = 0; i < original.Triangles.size(); ++i) {
        const int sub = static_cast<int>(i);
        cap.edgeSet = false;
        const auto& tris = original.Triangles[i];
        for (std::size_t j = 0; j + 2 < tris.size(); j += 3) {
            const std::uint32_t idx[3] = {tris[j], tris[j + 1], tris[j + 2]};
            const bool on[3] = {side[idx[0]] != 0, side[idx[1]] != 0, side[idx[2]] != 0};
            const int kept = int(on[0]) + int(on[1]) + int(on[2]);
            if (kept == 0) continue;
            if (kept == 3) {
                out.AddTriangle(sub, vertices[idx[0]], vertices[idx[1]], vertices[idx[2]], normals[idx[0]],
                                normals[idx[1]], normals[idx[2]], uvs[idx[0]], uvs[idx[1]], uvs[idx[2]]);
                continue;
            }
            // The lone corner is alone on its side; B and C follow it in the triangle's order.
            const int lone = on[1] == on[2] ? 0 : on[0] == on[2] ? 1 : 2;
            // Stepping round modulo 3 keeps the winding: lone = 1 gives idx[1], idx[2], idx[0].
            const std::uint32_t a = idx[lone], b = idx[(lone + 1) % 3], c = idx[(lone + 2) % 3];
            float f1 = 0, f2 = 0;
            // Cutting for the other side flips all three flags, which leaves the lone corner the
            // same. Both halves therefore measure from the same end and get identical cut points.
            const Vector3 p1 = Intersect(plane, vertices[a], vertices[b], f1);
            const Vector3 p2 = Intersect(plane, vertices[a], vertices[c], f2);
            const Vector3 n1 = Blend(normals[a], normals[b], f1), n2 = Blend(normals[a], normals[c], f2);
            const Vector2 uv1 = Blend(uvs[a], uvs[b], f1), uv2 = Blend(uvs[a], uvs[c], f2);

            AddEdge(cap, sub, out, capNormal, p1, p2, uv1, uv2);
            if (kept == 1) {
                out.AddTriangle(sub, vertices[a], p1, p2, normals[a], n1, n2, uvs[a], uv1, uv2);
            } else {
                // Here a is the corner cut away, leaving the quad p1, b, c, p2; it is split along
                // p1 to c into two triangles with the source winding.
                out.AddTriangle(sub, p1, vertices[b], vertices[c], n1, normals[b], normals[c], uv1, uvs[b],
                                uvs[c]);
                out.AddTriangle(sub, p1, vertices[c], p2, n1, normals[c], n2, uv1, uvs[c], uv2);
            }
        }
    }
    // A side that kept nothing ends with no vertices, no sub-meshes and an empty box at the
    // origin.
    out.FillArrays();
}

} // namespace vorn
