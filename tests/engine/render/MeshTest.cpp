/*
 * Checks the Mesh class from two sides: the built-in primitives and meshes filled by hand. A
 * parameterised test runs one set of geometric checks over each listed primitive, using face
 * normals and the signed volume to prove that the winding points outward. The hand-filled meshes
 * cover sub-meshes, recalculated normals, bounds, the messages of Validate, and what copying,
 * moving and clearing do to identity and content.
 */
#include "engine/render/Mesh.h"
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <functional>

#include <glm/geometric.hpp>

namespace vorn {
namespace {

void ExpectVec3Near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct PrimitiveCase {
    const char* name;
    // Kept as a function so that the mesh is built inside the running test and not while the test
    // list is being registered.
    std::function<Mesh()> make;
    glm::vec3 size; // expected bounds size
};

class Primitives : public testing::TestWithParam<PrimitiveCase> {};

TEST_P(Primitives, BoundsValidityAndOutwardWinding) {
    const PrimitiveCase& c = GetParam();
    const Mesh m = c.make();
    std::string error;
    // Validation comes first because the loops below index vertices and normals straight from the
    // triangle list.
    ASSERT_TRUE(m.Validate(&error)) << error;
    ASSERT_GT(m.IndexCount(), 0);
    EXPECT_EQ(m.Normals().size(), m.Vertices().size());
    EXPECT_EQ(m.UVs().size(), m.Vertices().size());
    ExpectVec3Near(m.GetBounds().size(), c.size);
    // The primitives are centred on the origin, not standing on it.
    ExpectVec3Near(m.GetBounds().center, glm::vec3(0.0f));

    // Every triangle faces the way its vertex normals point (the renderer culls by this winding),
    // and every normal is unit length.
    const auto& v = m.Vertices();
    const auto& n = m.Normals();
    const auto& idx = m.Triangles(0);
    for (std::size_t i = 0; i < idx.size(); i += 3) {
        // The cross product of two edges points to the side from which the corners run clockwise,
        // in our left-handed axes. Only its sign against the summed vertex normals matters, so
        // neither is normalised; a triangle without area gives 0 and fails too.
        const glm::vec3 face = glm::cross(v[idx[i + 1]] - v[idx[i]], v[idx[i + 2]] - v[idx[i]]);
        const glm::vec3 mean = n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]];
        ASSERT_GT(glm::dot(face, mean), 0.0f) << c.name << " triangle " << i / 3;
    }
    for (const glm::vec3& normal : n)
        ASSERT_NEAR(glm::length(normal), 1.0f, 1e-4f) << c.name;

    // Closed solids have zero signed volume error: the divergence theorem gives the enclosed volume,
    // positive only when all faces point outward.
    float volume = 0.0f;
    for (std::size_t i = 0; i < idx.size(); i += 3)
        volume += glm::dot(v[idx[i]], glm::cross(v[idx[i + 1]], v[idx[i + 2]])) / 6.0f;
    // The plane (10 x 0 x 6) and the quad (2 x 1 x 0) enclose no space, so the volume test leaves
    // them out.
    if (c.size.x > 0 && c.size.y > 0 && c.size.z > 0) {
        EXPECT_GT(volume, 0.0f) << c.name;
        // A solid cannot hold more than its bounding box. The box primitive fills it completely,
        // 24 of 24, so a little room is left for rounding.
        EXPECT_LE(volume, c.size.x * c.size.y * c.size.z * 1.0001f) << c.name;
    }
}

// The sizes pin down what the arguments mean: a capsule of radius 0.5 and height 2 has bounds of 1
// x 2 x 1, so the height includes both round ends. The last lambda names each run after its shape,
// which makes a failure easy to place.
INSTANTIATE_TEST_SUITE_P(
    All, Primitives,
    testing::Values(PrimitiveCase{"Box",
                                  [] {
                                      return Mesh::Box({2, 3, 4});
                                  },
                                  {2, 3, 4}},
                    PrimitiveCase{"Sphere", [] { return Mesh::Sphere(0.5f, 24, 16); }, {1, 1, 1}},
                    PrimitiveCase{"Capsule", [] { return Mesh::Capsule(0.5f, 2.0f, 24, 8); }, {1, 2, 1}},
                    PrimitiveCase{"Cylinder", [] { return Mesh::Cylinder(0.5f, 2.0f, 24); }, {1, 2, 1}},
                    PrimitiveCase{"Plane",
                                  [] {
                                      return Mesh::Plane({10, 6}, 3);
                                  },
                                  {10, 0, 6}},
                    PrimitiveCase{"Ramp",
                                  [] {
                                      return Mesh::Ramp({1, 2, 3});
                                  },
                                  {1, 2, 3}},
                    PrimitiveCase{"Quad",
                                  [] {
                                      return Mesh::Quad({2, 1});
                                  },
                                  {2, 1, 0}}),
    [](const testing::TestParamInfo<PrimitiveCase>& info) { return std::string(info.param.name); });

TEST(Primitives, VolumesMatchTheirShapes) {
    // Sums signed tetrahedra between the origin and each triangle; it reads sub-mesh 0 only, where
    // the primitives keep their triangles.
    const auto volume = [](const Mesh& m) {
        float vol = 0.0f;
        const auto& v = m.Vertices();
        const auto& idx = m.Triangles(0);
        for (std::size_t i = 0; i < idx.size(); i += 3)
            vol += glm::dot(v[idx[i]], glm::cross(v[idx[i + 1]], v[idx[i + 2]])) / 6.0f;
        return vol;
    };
    EXPECT_NEAR(volume(Mesh::Box({2, 3, 4})), 24.0f, 1e-3f);
    EXPECT_NEAR(volume(Mesh::Ramp({2, 2, 2})), 4.0f, 1e-3f); // half the box
    EXPECT_NEAR(volume(Mesh::Sphere(1.0f, 64, 48)), 4.18879f, 0.02f);
    // Flat facets cut inside the curve, so round shapes come out slightly small. A prism with 96
    // sides inscribed in this cylinder holds about 6.279 against 6.283, well within the tolerance.
    EXPECT_NEAR(volume(Mesh::Cylinder(1.0f, 2.0f, 96)), 6.28319f, 0.01f);
    // Capsule: cylinder of length 1 plus a sphere of radius 0.5.
    EXPECT_NEAR(volume(Mesh::Capsule(0.5f, 2.0f, 96, 32)), 0.785398f + 0.523599f, 0.01f);
}

TEST(Primitives, PlaneFacesUpAndQuadFacesTheDefaultCamera) {
    const Mesh plane = Mesh::Plane(), quad = Mesh::Quad();
    for (const glm::vec3& n : plane.Normals())
        ExpectVec3Near(n, {0, 1, 0});
    // A normal along -Z means the front is seen by a camera that looks along +Z.
    for (const glm::vec3& n : quad.Normals())
        ExpectVec3Near(n, {0, 0, -1});
    // The ramp's slope rises toward +Z: its top edge is at the back.
    const Mesh ramp = Mesh::Ramp({1, 1, 1});
    // A ramp of height 1 centred on the origin spans y from -0.5 to 0.5, so the 0.4 limit picks
    // the top edge and nothing of the base.
    for (const glm::vec3& v : ramp.Vertices())
        if (v.y > 0.4f) {
            EXPECT_NEAR(v.z, 0.5f, 1e-5f);
        }
}

TEST(MeshFromArrays, SubMeshesBoundsAndRecalculatedNormals) {
    // Two triangles of a unit square in the XZ plane (seen from above: clockwise), in two sub-meshes.
    Mesh m("square");
    m.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    // The edges from vertex 0 are (0, 0, 1) and (1, 0, 1), and their cross product is (0, 1, 0):
    // this order makes the triangle face up.
    m.SetTriangles({0, 1, 2}, 0);
    m.SetTriangles({0, 2, 3}, 1);
    EXPECT_EQ(m.SubMeshCount(), 2);
    EXPECT_EQ(m.IndexCount(), 6);
    ExpectVec3Near(m.GetBounds().min(), {0, 0, 0});
    ExpectVec3Near(m.GetBounds().max(), {1, 0, 1});
    m.RecalculateNormals();
    for (const glm::vec3& n : m.Normals())
        ExpectVec3Near(n, {0, 1, 0});

    // Shared vertex between faces at right angles: the normal is their area-weighted mean.
    Mesh corner;
    corner.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}});
    corner.SetTriangles({0, 1, 2, 0, 1, 3}); // floor facing +Y, wall facing -X
    corner.RecalculateNormals();
    // Both triangles have the same area, so the floor's (0, 1, 0) and the wall's (-1, 0, 0) weigh
    // equally at the shared vertex. Vertices 2 and 3 each belong to one face and take its normal
    // unchanged.
    ExpectVec3Near(corner.Normals()[0], glm::normalize(glm::vec3(-1, 1, 0)));
    ExpectVec3Near(corner.Normals()[2], {0, 1, 0});
    ExpectVec3Near(corner.Normals()[3], {-1, 0, 0});

    // Bounds follow vertex edits; the version moves on every change.
    const auto version = m.Version();
    m.SetVertices({{-2, 0, 0}, {0, 5, 0}, {0, 0, 3}, {1, 1, 1}});
    EXPECT_GT(m.Version(), version);
    // The bounds are read right after SetVertices, with no call to recompute them.
    ExpectVec3Near(m.GetBounds().min(), {-2, 0, 0});
    ExpectVec3Near(m.GetBounds().max(), {1, 5, 3});
}

TEST(MeshFromArrays, ValidateNamesTheFault) {
    struct Case {
        const char* expect;
        // Each function spoils one aspect of an otherwise valid triangle, so the message can only
        // be about that fault.
        std::function<void(Mesh&)> damage;
    };
    const Case cases[] = {
        {"index 2 is 7, past the 3 vertices",
         [](Mesh& m) {
             m.SetTriangles({0, 1, 7});
         }},
        {"not a multiple of 3",
         [](Mesh& m) {
             m.SetTriangles({0, 1});
         }},
        {"2 normals for 3 vertices",
         [](Mesh& m) {
             m.SetNormals({{0, 1, 0}, {0, 1, 0}});
         }},
        {"1 UVs for 3 vertices",
         [](Mesh& m) {
             m.SetUVs({{0, 0}});
         }},
        {"4 colours for 3 vertices", [](Mesh& m) { m.SetColors(std::vector<glm::vec4>(4, glm::vec4(1))); }},
        {"not finite",
         [](Mesh& m) {
             m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, NAN}});
         }},
        {"2 bone indices and 2 weights for 3 vertices",
         [](Mesh& m) {
             // Here indices and weights agree with each other but not with the vertex count; the
             // next case has enough indices and too few weights. The message gives both numbers.
             m.SetSkin(std::vector<glm::u8vec4>(2), std::vector<glm::vec4>(2, {1, 0, 0, 0}));
         }},
        {"3 bone indices and 1 weights for 3 vertices",
         [](Mesh& m) {
             m.SetSkin(std::vector<glm::u8vec4>(3), std::vector<glm::vec4>(1, {1, 0, 0, 0}));
         }},
    };
    for (const Case& c : cases) {
        // The mesh is built anew for each case, so damage does not add up. Its name must appear in
        // the message.
        Mesh m("broken");
        m.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
        m.SetTriangles({0, 1, 2});
        c.damage(m);
        std::string error;
        EXPECT_FALSE(m.Validate(&error)) << c.expect;
        EXPECT_NE(error.find("mesh 'broken'"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
}

TEST(MeshFromArrays, CopiesAreNewMeshesMovesKeepIdentity) {
    Mesh a = Mesh::Box();
    const auto n = static_cast<std::size_t>(a.VertexCount());
    // A valid skin needs one entry per vertex in both lists, which is why the count is taken
    // first.
    a.SetSkin(std::vector<glm::u8vec4>(n, {1, 0, 0, 0}), std::vector<glm::vec4>(n, {1, 0, 0, 0}));
    const auto id = a.Id();
    Mesh b = a;
    // A copy can be edited separately from its source, so it needs an identity of its own.
    EXPECT_NE(b.Id(), id);
    EXPECT_EQ(b.VertexCount(), a.VertexCount());
    EXPECT_EQ(b.Joints(), a.Joints()) << "the skin is copied";
    Mesh c = std::move(a);
    EXPECT_EQ(c.Id(), id);
    EXPECT_TRUE(c.HasSkin() && c.Validate());
    // The identity went along with the content; if the source kept it, two meshes would answer to
    // one id.
    EXPECT_EQ(a.Id(), 0u); // moved-from
    c.Clear();
    EXPECT_EQ(c.VertexCount(), 0);
    EXPECT_EQ(c.SubMeshCount(), 0);
    EXPECT_FALSE(c.HasSkin());
    ExpectVec3Near(c.GetBounds().size(), {0, 0, 0});
    // Asking for a sub-mesh that does not exist gives an empty list, even on a mesh that has none.
    EXPECT_TRUE(c.Triangles(5).empty());
}

} // namespace
} // namespace vorn
