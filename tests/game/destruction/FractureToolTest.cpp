// FractureTool: the pieces cover the source, caps close them, sizes, containers, seeds and refusals.

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../common/GameWorld.h"
#include "engine/platform/Log.h"
#include "engine/platform/Random.h"
#include "engine/render/MeshComponents.h"
#include "game/destruction/FractureTool.h"

namespace vorn {

/// Reaches the cut steps directly.
struct FractureToolProbe {
    // One call returns one side: `left` true gives the part on the plane's positive side, false
    // the rest. The halves of a piece therefore take two calls with the same plane.
    static PartMesh Cut(FractureTool& tool, const PartMesh& piece, const FractureTool::Plane& plane,
                        bool left) {
        return tool.GenerateMesh(piece, plane, left);
    }
};

namespace test {
namespace {

struct FractureTest : ::testing::Test {
    GameWorld game;

    // Copies the mesh into a shared instance of its own, so a caller may pass a temporary. The
    // filter and the renderer go on besides the tool because DestroyMesh refuses an object without
    // them. The colour is the one the zero-pass test looks for on the piece.
    FractureTool& MakeSource(const Mesh& mesh, const std::string& name = "Pillar") {
        GameObject& object = game.world().CreateGameObject(name);
        object.AddComponent<MeshFilter>().SetSharedMesh(std::make_shared<Mesh>(mesh));
        object.AddComponent<MeshRenderer>().SetColor({0.6f, 0.5f, 0.4f, 1});
        return object.AddComponent<FractureTool>();
    }
    std::vector<GameObject*> Named(const std::string& name) {
        std::vector<GameObject*> out;
        game.world().ForEachObject([&](GameObject& o) {
            if (o.name == name) out.push_back(&o);
        });
        return out;
    }
};

/// Six times the signed volume enclosed by the triangles (positive for outward faces).
double Volume6(const std::vector<Vector3>& v, const std::vector<std::vector<std::uint32_t>>& triangles) {
    // Each term a · (b × c) is six times the signed volume of the tetrahedron from the origin to a
    // triangle. Over a closed surface the parts outside cancel, so the place of the origin does
    // not matter: a unit box gives 6 anywhere. On an open surface the sum would depend on the
    // origin.
    double sum = 0;
    for (const auto& list : triangles)
        for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
            const glm::dvec3 a(v[list[i]]), b(v[list[i + 1]]), c(v[list[i + 2]]);
            sum += glm::dot(a, glm::cross(b, c));
        }
    return sum;
}

// Keeps one index list per submesh, in order, over the shared vertex arrays. Bounds is not filled
// in, so code that reads it must not start from this result.
PartMesh FromMesh(const Mesh& m) {
    PartMesh p;
    p.Vertices = m.Vertices();
    p.Normals = m.Normals();
    p.UV = m.UVs();
    for (int s = 0; s < m.SubMeshCount(); ++s)
        p.Triangles.push_back(m.Triangles(s));
    return p;
}

/// Whether every edge of the piece, with corners welded by position, is met once in each direction
/// (a closed, consistently wound surface). Zero-length edges are skipped.
bool IsClosed(const PartMesh& piece, std::string& why) {
    // Pieces do not share corners between triangles, so raw indices would never pair up along an
    // edge. `id` maps each corner to the first welded point within 1e-5 of it, and the edges are
    // then compared by those numbers.
    std::vector<int> id(piece.Vertices.size());
    std::vector<Vector3> welded;
    for (std::size_t i = 0; i < piece.Vertices.size(); ++i) {
        int found = -1;
        for (std::size_t k = 0; k < welded.size() && found < 0; ++k)
            if (glm::length(welded[k] - piece.Vertices[i]) < 1e-5f) found = int(k);
        if (found < 0) {
            found = int(welded.size());
            welded.push_back(piece.Vertices[i]);
        }
        id[i] = found;
    }
    std::map<std::pair<int, int>, int> edges;
    for (const auto& list : piece.Triangles)
        for (std::size_t i = 0; i + 2 < list.size(); i += 3)
            for (int e = 0; e < 3; ++e) {
                const int a = id[list[i + e]], b = id[list[i + (e + 1) % 3]];
                // Edges are counted by direction: neighbouring triangles with the same winding run
                // along their common edge in opposite ways, giving one a-b and one b-a.
                if (a != b) ++edges[{a, b}];
            }
    for (const auto& [edge, count] : edges) {
        // The counts of the two directions are compared, so 1 and 1 pass, as do 2 and 2. A missing
        // neighbour or a flipped triangle leaves them unequal, and `why` names the first such edge
        // by its welded points.
        auto back = edges.find({edge.second, edge.first});
        if (back == edges.end() || back->second != count) {
            why = "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " is open";
            return false;
        }
    }
    return true;
}

/// Integral test of closure that tolerates T-junctions: a closed surface's face area vectors sum to
/// zero. Returns that sum's length over the total area.
double OpenFraction(const PartMesh& piece) {
    glm::dvec3 sum(0);
    double area = 0;
    for (const auto& list : piece.Triangles)
        for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
            const glm::dvec3 a(piece.Vertices[list[i]]), b(piece.Vertices[list[i + 1]]),
                c(piece.Vertices[list[i + 2]]);
            // The cross product is twice the triangle's area vector. The factor is in both the sum
            // and the total, so it drops out of the ratio.
            const glm::dvec3 n = glm::cross(b - a, c - a);
            sum += n;
            area += glm::length(n);
        }
    // The result runs from 0 for a closed surface to 1 for a single triangle. A piece with no area
    // gives 0 and so counts as closed, which also avoids dividing by zero.
    return area > 0 ? glm::length(sum) / area : 0;
}

TEST_F(FractureTest, PiecesCoverTheSourceAndConvexPiecesAreClosed) {
    struct Case {
        const char* name;
        Mesh mesh;
        int passes;
        // Every piece closed edge for edge. Flat faces crossed by a cut (the source's, or an earlier
        // cap) give collinear cap segments whose fan triangles have no area and meet the cut edges at
        // T-junctions; those pieces are closed in area only.
        bool edgeClosed;
    };
    const Case cases[] = {
        {"sphere 1 pass", Mesh::Sphere(0.5f, 24, 16), 1, true},
        {"sphere 4 passes", Mesh::Sphere(0.5f, 24, 16), 4, false},
        {"cylinder 3 passes", Mesh::Cylinder(0.4f, 2.0f, 20), 3, false},
        {"box 5 passes", Mesh::Box({1, 2, 0.5f}), 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reseeding for each case keeps its cuts independent of how many random numbers the
        // earlier cases drew.
        Random::InitState(7);
        FractureTool& tool = MakeSource(c.mesh);
        tool.Fractures = c.passes;
        // A limit of 0 keeps every piece. Otherwise dropped pieces would make the child count at
        // the end differ from the number of pieces.
        tool.MinFracturedSize = 0;
        ASSERT_TRUE(tool.DestroyMesh());
        const auto& pieces = tool.LastPieces();
        // Each pass cuts every piece in two, so the count doubles: 4 passes give 16 pieces and 5
        // give 32.
        ASSERT_EQ(pieces.size(), std::size_t(1) << c.passes);
        double volume = 0;
        for (const PartMesh& piece : pieces) {
            const double v = Volume6(piece.Vertices, piece.Triangles);
            // The small negative margin admits pieces without volume, whose sum may round to just
            // below zero. A piece turned inside out would be clearly negative.
            EXPECT_GE(v, -1e-9);
            volume += v;
            std::string why;
            if (c.edgeClosed) {
                EXPECT_TRUE(IsClosed(piece, why)) << why;
            }
            EXPECT_LT(OpenFraction(piece), 1e-5);
            // Unshared corners: three per triangle, with a normal and a UV each.
            EXPECT_EQ(piece.Vertices.size(), std::size_t(piece.TriangleCount()) * 3);
            EXPECT_EQ(piece.Normals.size(), piece.Vertices.size());
            EXPECT_EQ(piece.UV.size(), piece.Vertices.size());
        }
        // Both sides of the comparison are six times a volume, so neither is divided. The
        // tolerance is one percent of the source's own figure, which suits all the shapes alike.
        const double source = Volume6(c.mesh.Vertices(), FromMesh(c.mesh).Triangles);
        EXPECT_NEAR(volume, source, 0.01 * source);
        // With no small-piece sweep, every piece is a child of the one container.
        EXPECT_EQ(tool.NewFracturedObject->transform().childCount(), int(pieces.size()));
        // The container goes first because it is reached through a field of the tool, and the tool
        // is destroyed with its object on the next line.
        game.world().DestroyImmediate(*tool.NewFracturedObject);
        game.world().DestroyImmediate(tool.gameObject());
    }
}

TEST_F(FractureTest, ACapIsAFanFromTheFirstCutPointFacingOutOfItsPiece) {
    FractureTool& tool = MakeSource(Mesh::Box());
    const PartMesh source = FromMesh(Mesh::Box());
    // Points on the plane satisfy normal · p + distance = 0, hence the negative distance for a
    // height of 0.1. The unit box spans -0.5 to 0.5, so the positive side is 0.4 high and the
    // negative side 0.6.
    const FractureTool::Plane plane{{0, 1, 0}, -0.1f}; // y = 0.1
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "positive side" : "negative side");
        const PartMesh piece = FractureToolProbe::Cut(tool, source, plane, left);
        // A cap faces away from the material it closes: the upper piece's cap looks down, the
        // lower one's up.
        const Vector3 capNormal = left ? -plane.normal : plane.normal;
        int capTriangles = 0;
        // NaN marks that no cap triangle has been seen yet. The first one found sets the point
        // that all later ones must start from.
        Vector3 first(NAN);
        const auto& list = piece.Triangles[0];
        for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
            // Height alone would not pick out the cap, since the cut side faces also have corners
            // at y = 0.1. Their normals are horizontal, so the normal tells them apart.
            if (piece.Normals[list[i]] != capNormal || std::abs(piece.Vertices[list[i]].y - 0.1f) > 1e-6f)
                continue;
            ++capTriangles;
            if (std::isnan(first.x)) first = piece.Vertices[list[i]];
            EXPECT_EQ(piece.Vertices[list[i]], first) << "every cap triangle starts at the first cut point";
            const Vector3 a = piece.Vertices[list[i]], b = piece.Vertices[list[i + 1]],
                          c = piece.Vertices[list[i + 2]];
            // Checks the winding against the cap normal. Zero has to pass: each side of the square
            // is cut into two segments on one line, so some fan triangles have no area.
            EXPECT_GE(glm::dot(glm::cross(b - a, c - a), capNormal), -1e-6f);
        }
        // The box's four side faces are cut as eight triangles: eight segments, the first adds none.
        EXPECT_EQ(capTriangles, 7);
        EXPECT_NEAR(Volume6(piece.Vertices, piece.Triangles) / 6, left ? 0.4 : 0.6, 1e-5);
        // Bounds grow from the origin: the upper piece's box reaches down to y = 0.
        EXPECT_FLOAT_EQ(piece.Bounds.min().y, left ? 0.0f : -0.5f);
    }
}

TEST_F(FractureTest, ACornerOnThePlaneCountsAsNegative) {
    FractureTool& tool = MakeSource(Mesh::Box());
    PartMesh triangle;
    triangle.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle.Normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    triangle.UV = {{0, 0}, {1, 0}, {0, 1}};
    triangle.Triangles = {{0, 1, 2}};
    const FractureTool::Plane plane{{1, 0, 0}, 0}; // x = 0 holds corners 0 and 2
    const PartMesh positive = FractureToolProbe::Cut(tool, triangle, plane, true);
    const PartMesh negative = FractureToolProbe::Cut(tool, triangle, plane, false);
    // Corner 1 alone is positive: it keeps the triangle's area with a cut at x = 0; the negative
    // side keeps two corners (its triangles have no area).
    EXPECT_EQ(positive.TriangleCount(), 1);
    // The two corners left and the two cut points make a quad, hence two triangles. The cut points
    // fall on corners 0 and 2 themselves, which is why the quad is flat.
    EXPECT_EQ(negative.TriangleCount(), 2);
    // The length of the cross product is twice the area, so the source triangle's area of 0.5
    // reads as 1.
    EXPECT_NEAR(glm::length(glm::cross(positive.Vertices[1] - positive.Vertices[0],
                                       positive.Vertices[2] - positive.Vertices[0])),
                1.0f, 1e-6f);
}

TEST_F(FractureTest, ZeroPassesCopiesTheMeshAndPiecesLineUpWithTheSource) {
    const Mesh source = Mesh::Cylinder(0.5f, 2.0f, 12);
    FractureTool& tool = MakeSource(source);
    tool.Fractures = 0;
    Transform& t = tool.transform();
    // Position, rotation and scale are all set away from their defaults, so that losing any of
    // them on the way to the piece shows up below.
    t.SetPositionAndRotation({2, 1, -3}, Euler(0, 30, 0));
    t.SetLocalScale({2, 2, 2});
    ASSERT_TRUE(tool.DestroyMesh());
    GameObject& container = *tool.NewFracturedObject;
    EXPECT_EQ(container.name, "Pillar Fractured");
    EXPECT_EQ(container.transform().position(), Vector3(2, 1, -3));
    // The container takes over only the position. The rotation and the scale are checked on the
    // piece, which has to coincide with the source in the world.
    EXPECT_EQ(container.transform().rotation(), QuaternionIdentity());
    ASSERT_EQ(container.transform().childCount(), 1);
    GameObject& piece = container.transform().GetChild(0)->gameObject();
    EXPECT_EQ(piece.name, "Pillar");
    EXPECT_NEAR(glm::length(piece.transform().position() - t.position()), 0, 1e-5f);
    // A quaternion and its negative are the same rotation, so only the size of the dot product
    // counts.
    EXPECT_NEAR(std::abs(glm::dot(piece.transform().rotation(), t.rotation())), 1, 1e-6f);
    EXPECT_NEAR(glm::length(piece.transform().lossyScale() - Vector3(2)), 0, 1e-5f);
    const auto mesh = piece.GetComponent<MeshFilter>()->sharedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Vertices(), source.Vertices());
    EXPECT_EQ(mesh->Triangles(0), source.Triangles(0));
    EXPECT_EQ(piece.GetComponent<MeshRenderer>()->color, (Color{0.6f, 0.5f, 0.4f, 1}));
    ASSERT_NE(piece.GetComponent<MeshCollider>(), nullptr);
    EXPECT_TRUE(piece.GetComponent<MeshCollider>()->convex);
    EXPECT_NE(piece.GetComponent<Rigidbody>(), nullptr);
}

TEST_F(FractureTest, SmallPiecesGoOnlyWhenSmallerOnAllThreeAxes) {
    struct Case {
        Vector3 size;
        bool kept;
    };
    // One axis at or above the limit is enough to keep a piece: 0.3 in y saves the first box and
    // 0.2 in x the second. The third is dropped with 0.19 as its longest side, so the default
    // limit lies above 0.19 and no higher than 0.2.
    for (const Case& c :
         {Case{{0.1f, 0.3f, 0.1f}, true}, Case{{0.2f, 0.1f, 0.1f}, true}, Case{{0.1f, 0.1f, 0.19f}, false}}) {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y << " x " << c.size.z);
        LogCapture log;
        FractureTool& tool = MakeSource(Mesh::Box(c.size));
        tool.Fractures = 0;
        ASSERT_TRUE(tool.DestroyMesh());
        EXPECT_EQ(tool.NewFracturedObject->transform().childCount(), c.kept ? 1 : 0);
        EXPECT_EQ(log.Count("Destroyed a small fracture for optimization"), c.kept ? 0 : 1);
        game.world().DestroyImmediate(*tool.NewFracturedObject);
        game.world().DestroyImmediate(tool.gameObject());
    }
}

TEST_F(FractureTest, ASecondRunReplacesTheContainer) {
    FractureTool& tool = MakeSource(Mesh::Sphere());
    ASSERT_TRUE(tool.DestroyMesh());
    // Held as a Ref because it tests false once its object is destroyed, which is how the end of
    // the first container is seen after the second run.
    const Ref<GameObject> first = tool.NewFracturedObject;
    ASSERT_TRUE(tool.DestroyMesh());
    EXPECT_FALSE(first);
    EXPECT_EQ(Named("Pillar Fractured").size(), 1u);
    EXPECT_TRUE(tool.NewFracturedObject);
}

TEST_F(FractureTest, ASeedGivesTheSamePiecesOnAnyThreadCount) {
    FractureTool& tool = MakeSource(Mesh::Sphere(0.5f, 32, 24));
    tool.Fractures = 6;
    // Each run starts from a freshly set seed, so the thread count is all that differs between
    // runs with the same seed. The pieces are returned as a copy, because the next run replaces
    // what LastPieces refers to.
    auto run = [&](std::uint32_t seed, int threads) {
        Random::InitState(seed);
        FractureTool::RunOptions options;
        options.threads = threads;
        options.piecesOnly = true;
        EXPECT_TRUE(tool.DestroyMesh(options));
        return tool.LastPieces();
    };
    const auto one = run(11, 1);
    for (int threads : {2, 8}) {
        const auto many = run(11, threads);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            // Compared exactly, with no tolerance and in order: neither the numbers nor the
            // position of a piece in the list may depend on which thread made it.
            EXPECT_EQ(many[i].Vertices, one[i].Vertices) << "piece " << i << " on " << threads << " threads";
            EXPECT_EQ(many[i].Triangles, one[i].Triangles);
            EXPECT_EQ(many[i].UV, one[i].UV);
        }
    }
    const auto other = run(12, 8);
    // Guards against a seed that is ignored, with which the comparisons above would hold for
    // nothing.
    EXPECT_NE(other[0].Vertices, one[0].Vertices);
}

TEST_F(FractureTest, AMeshWithoutNormalsOrUVsOrTooManyPassesIsRefusedAndNothingChanges) {
    struct Case {
        const char* what;
        bool normals, uvs;
        int fractures;
    };
    for (const Case& c : {Case{"normal", false, true, 2}, Case{"texture coordinate", true, false, 2},
                          Case{"Fractures 17", true, true, 17}}) {
        SCOPED_TRACE(c.what);
        Mesh mesh = Mesh::Box();
        if (!c.normals) mesh.SetNormals({});
        if (!c.uvs) mesh.SetUVs({});
        FractureTool& tool = MakeSource(Mesh::Box(), "Statue");
        // A good run comes first, so there is a container that the refused run could wrongly
        // destroy or replace. Only then are the mesh and the pass count swapped for the case's
        // own.
        ASSERT_TRUE(tool.DestroyMesh());
        const Ref<GameObject> kept = tool.NewFracturedObject;
        tool.GetComponent<MeshFilter>()->SetSharedMesh(std::make_shared<Mesh>(mesh));
        tool.Fractures = c.fractures;
        // Capturing starts after the good run, so the single record expected below can only come
        // from the refusal.
        LogCapture log;
        EXPECT_FALSE(tool.DestroyMesh());
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].level, LogLevel::Error);
        EXPECT_NE(log.Records()[0].message.find(c.what), std::string::npos) << log.Records()[0].message;
        EXPECT_NE(log.Records()[0].message.find("Statue"), std::string::npos);
        EXPECT_TRUE(kept);
        EXPECT_EQ(tool.NewFracturedObject, kept);
        game.world().DestroyImmediate(*tool.NewFracturedObject);
        game.world().DestroyImmediate(tool.gameObject());
    }
    LogCapture log;
    GameObject& bare = game.world().CreateGameObject("Bare");
    EXPECT_FALSE(bare.AddComponent<FractureTool>().DestroyMesh());
    EXPECT_EQ(log.Count("needs a MeshFilter with a mesh and a MeshRenderer", LogLevel::Error), 1);
}

} // namespace
} // namespace test
} // namespace vorn
