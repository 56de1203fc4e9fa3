/*
 * Checks mesh files from writing and reading up to their use by MeshFilter components. Reader
 * tests compare geometry through the signed volume, which shows a lost mirror or a flipped winding
 * as a wrong sign, and check that a failed read leaves the output alone and gives an error naming
 * the file. Tests that need files on disk first create a TempContent, since it makes the folder
 * they write to and sets the content directory that filters resolve names against.
 */
#include "engine/render/MeshFile.h"
#include "engine/platform/Log.h"
#include "engine/render/MeshComponents.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <glm/geometric.hpp>

namespace vorn {
namespace {

namespace fs = std::filesystem;

/// A content tree of its own under the temp dir, with VORN_CONTENT_DIR pointing at it while alive.
struct TempContent {
    fs::path root;
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    TempContent() {
        root = fs::temp_directory_path() / ("vorn-meshfile-" + std::to_string(::getpid()));
        fs::create_directories(root / "meshes");
        setenv("VORN_CONTENT_DIR", root.c_str(), 1);
        // Clearing after the variable is set keeps meshes loaded under an earlier content
        // directory from answering for this one.
        MeshFiles::Clear();
    }
    ~TempContent() {
        unsetenv("VORN_CONTENT_DIR");
        MeshFiles::Clear();
        // With an error code passed in, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Mesh(const std::string& name) const { return root / "meshes" / name; }
    // Binary mode keeps the bytes exactly as given, and the temporary stream closes at the end of
    // the statement, so the file is complete when this returns.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Mesh(name), std::ios::binary) << bytes;
    }
};

/// Six times the signed volume: positive when every face points outward by our winding rule.
double SignedVolume6(const Mesh& m) {
    // Each triangle adds the scalar triple product of its corners, six times the signed volume of
    // the tetrahedron it forms with the origin. For a closed mesh the parts outside cancel, so the
    // position of the origin does not matter. A 1 x 2 x 3 box gives 36.
    double v = 0;
    for (int s = 0; s < m.SubMeshCount(); ++s) {
        const auto& t = m.Triangles(s);
        // The bound i + 2 < size skips an incomplete last triangle instead of reading past the
        // end.
        for (size_t i = 0; i + 2 < t.size(); i += 3) {
            const glm::dvec3 a(m.Vertices()[t[i]]), b(m.Vertices()[t[i + 1]]), c(m.Vertices()[t[i + 2]]);
            v += glm::dot(a, glm::cross(b, c));
        }
    }
    return v;
}

int TriangleCount(const Mesh& m) {
    // IndexCount covers the sub-meshes together, so a mesh split by material still gives its full
    // number of triangles.
    return m.IndexCount() / 3;
}

TEST(MeshFile, GlbRoundTripKeepsPartsWindingUVsAndMaterials) {
    TempContent content;
    MeshFilePart box{"Box", Mesh::Box({1, 2, 3}), {}};
    // Shifted off the origin along +z, so a lost axis flip would show in the bounds.
    MeshFilePart cyl{"Column", Mesh::Cylinder(0.5f, 2.0f, 12), {}};
    {
        auto v = cyl.mesh.Vertices();
        for (auto& p : v)
            p.z += 4;
        cyl.mesh.SetVertices(v);
        // Two materials: the first 12 triangles on sub-mesh 1.
        auto all = cyl.mesh.Triangles(0);
        // Both halves are copied out before sub-mesh 0 is overwritten; 36 indices make the 12
        // triangles.
        std::vector<std::uint32_t> first(all.begin(), all.begin() + 36), rest(all.begin() + 36, all.end());
        cyl.mesh.SetTriangles(rest, 0);
        cyl.mesh.SetTriangles(first, 1);
    }
    const std::vector<MeshFileMaterial> materials{{"Stone", {0.5f, 0.4f, 0.3f, 1}, nullptr},
                                                  {"Moss", {0.1f, 0.6f, 0.2f, 1}, nullptr}};
    std::string error;
    ASSERT_TRUE(WriteMeshFileGlb(content.Mesh("Two.glb"), {box, cyl}, materials, error)) << error;
    // A finished write must leave no temporary file beside the result.
    EXPECT_FALSE(fs::exists(content.Mesh("Two.glb.tmp" + std::to_string(::getpid()))));

    std::vector<MeshFilePart> parts;
    ASSERT_TRUE(ReadMeshFileParts(content.Mesh("Two.glb"), parts, error)) << error;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].name, "Box");
    EXPECT_EQ(parts[1].name, "Column");
    const MeshFilePart* sources[] = {&box, &cyl};
    for (int k = 0; k < 2; ++k) {
        const Mesh& in = sources[k]->mesh;
        const Mesh& out = parts[size_t(k)].mesh;
        SCOPED_TRACE(parts[size_t(k)].name);
        ASSERT_TRUE(out.Validate(&error)) << error;
        EXPECT_EQ(TriangleCount(out), TriangleCount(in));
        EXPECT_EQ(out.SubMeshCount(), in.SubMeshCount());
        // The tolerance is a thousandth of the source value, so it scales with the part: for the
        // box, 0.036 around 36.
        EXPECT_NEAR(SignedVolume6(out), SignedVolume6(in), 1e-3 * std::abs(SignedVolume6(in)));
        EXPECT_GT(SignedVolume6(out), 0);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(out.GetBounds().center[a], in.GetBounds().center[a], 1e-5f);
            EXPECT_NEAR(out.GetBounds().extents[a], in.GetBounds().extents[a], 1e-5f);
        }
        // The search below indexes the UVs by vertex number, so a size mismatch has to stop the
        // test here.
        ASSERT_EQ(out.UVs().size(), out.Vertices().size());
        // Each written corner comes back with its normal and texture coordinate.
        const auto& t0 = in.Triangles(0);
        // Vertices may come back in another order or number, so the first corner is looked up by
        // value. Position, normal and UV must match on the same vertex, which catches attributes
        // that were shuffled against each other.
        const glm::vec3 p = in.Vertices()[t0[0]];
        bool found = false;
        for (size_t i = 0; i < out.Vertices().size() && !found; ++i)
            if (glm::length(out.Vertices()[i] - p) < 1e-5f &&
                glm::length(out.Normals()[i] - in.Normals()[t0[0]]) < 1e-4f &&
                glm::length(out.UVs()[i] - in.UVs()[t0[0]]) < 1e-5f)
                found = true;
        EXPECT_TRUE(found) << "corner with its normal and UV not found";
    }
    ASSERT_EQ(parts[1].materials.size(), 2u);
    // The material's place in the list has to match the sub-mesh it was written for: Moss is entry
    // 1, as its triangles are sub-mesh 1.
    EXPECT_EQ(parts[1].materials[1].name, "Moss");
    EXPECT_NEAR(parts[1].materials[1].color.g, 0.6f, 1e-5f);
}

TEST(MeshFile, ObjWithoutNormalsOrUVsGetsThemAndKeepsFacesOutward) {
    TempContent content;
    // A unit tetrahedron written counter-clockwise from outside (the right-handed file convention).
    content.Write("Tetra.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                               "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n");
    MeshFilePart part;
    std::string error;
    ASSERT_TRUE(ReadMeshFile(content.Mesh("Tetra.obj"), part, error)) << error;
    const Mesh& m = part.mesh;
    EXPECT_EQ(TriangleCount(m), 4);
    ASSERT_EQ(m.Normals().size(), m.Vertices().size());
    ASSERT_EQ(m.UVs().size(), m.Vertices().size());
    // The unit tetrahedron has a volume of 1/6, so six times that is 1. Mirroring x alone would
    // turn the sign negative; the reader has to reverse the winding as well.
    EXPECT_NEAR(SignedVolume6(m), 1.0, 1e-5); // outward in our axes
    // One axis rule with models: the file's +x is our -x; y and z stay.
    EXPECT_NEAR(m.GetBounds().min().x, -1.0f, 1e-6f);
    EXPECT_NEAR(m.GetBounds().max().x, 0.0f, 1e-6f);
    EXPECT_NEAR(m.GetBounds().max().z, 1.0f, 1e-6f);
    for (const glm::vec3& n : m.Normals())
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
}

TEST(MeshFile, BadFilesGiveOneErrorNamingTheFile) {
    TempContent content;
    MeshFilePart good{"Box", Mesh::Box(), {}};
    std::string error;
    // A file that reads properly is made first, because the truncated inputs are cut from its
    // bytes.
    ASSERT_TRUE(WriteMeshFileGlb(content.Mesh("Good.glb"), {good}, {}, error)) << error;
    std::string glb;
    {
        std::ifstream in(content.Mesh("Good.glb"), std::ios::binary);
        glb.assign(std::istreambuf_iterator<char>(in), {});
    }
    content.Write("Empty.glb", "");
    content.Write("Garbage.glb", std::string(300, '\x7f'));
    content.Write("Truncated.glb", glb.substr(0, glb.size() / 2));
    // This file has vertices and line elements but no face, so it yields no triangle to make a
    // mesh from.
    content.Write("Lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n");
    content.Write("NaN.obj", "v 0 0 0\nv nan 0 0\nv 0 1 0\nf 1 2 3\n");
    // A buffer outside the file's folder is refused before the importer could read it.
    std::ofstream(content.root / "outside.bin", std::ios::binary) << std::string(36, '\0');
    content.Write(
        "Escape.gltf",
        R"({"asset": {"version": "2.0"}, "buffers": [{"uri": "../outside.bin", "byteLength": 36}]})");
    for (const char* name : {"Missing.glb", "Empty.glb", "Garbage.glb", "Truncated.glb", "Lines.obj",
                             "NaN.obj", "Escape.gltf"}) {
        SCOPED_TRACE(name);
        MeshFilePart out;
        // The marker name shows whether a failed read wrote to its output.
        out.name = "untouched";
        // Emptied for each file, so that the message found below must come from this read and not
        // from the one before.
        error.clear();
        EXPECT_FALSE(ReadMeshFile(content.Mesh(name), out, error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_EQ(out.name, "untouched");
    }
    MeshFilePart out;
    EXPECT_FALSE(ReadMeshFile(content.Mesh("Escape.gltf"), out, error));
    EXPECT_NE(error.find("../outside.bin"), std::string::npos) << error;
    // The file itself is good here; the read fails because the list of wanted part names holds one
    // the file lacks.
    EXPECT_FALSE(ReadMeshFile(content.Mesh("Good.glb"), out, error, {"NoSuchPart"}));
    EXPECT_NE(error.find("NoSuchPart"), std::string::npos) << error;
    EXPECT_FALSE(ReadMeshFileFromMemory(glb.data(), glb.size() / 3, "glb", out, error));
    // The same output and error objects have just been through a failed read, and the full bytes
    // must still load.
    EXPECT_TRUE(ReadMeshFileFromMemory(glb.data(), glb.size(), "glb", out, error)) << error;
}

// Damaged OBJ text that crashes the system importer when read from memory: the loader's child read
// takes the blow and the input is refused with one error; the caller goes on. (Inputs found by the
// fuzzer: the first byte picked the format hint.)
TEST(MeshFile, AFileThatCrashesTheImporterIsRefusedNotFatal) {
    for (const char* name : {"mesh_file-obj-segv-1", "mesh_file-obj-segv-2"}) {
        std::ifstream in(fs::path(VORN_SOURCE_DIR) / "tests/fuzz/known" / name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // One byte is spent on the format and the rest is the input, so at least two are needed.
        ASSERT_GT(bytes.size(), 1u) << name;
        static constexpr const char* kFormats[] = {"obj", "glb", "gltf", "fbx"};
        // The cast to unsigned char keeps the index from going negative for bytes above 127. A
        // first byte of 5, for instance, gives 5 % 4 = 1 and so "glb".
        const char* format = kFormats[static_cast<unsigned char>(bytes[0]) % 4];
        MeshFilePart part;
        std::string error;
        EXPECT_FALSE(ReadMeshFileFromMemory(bytes.data() + 1, bytes.size() - 1, format, part, error)) << name;
        // Searching backwards from position 0 can only match at the start, so this tests that the
        // message begins with the text.
        EXPECT_EQ(error.rfind(std::string("mesh file '<memory>.") + format + "' crashes the importer", 0), 0u)
            << error;
    }
}

TEST(MeshFile, FiltersShareOneLoadAndReportBadNamesOncePerObject) {
    TempContent content;
    std::string error;
    ASSERT_TRUE(WriteMeshFileGlb(content.Mesh("Crate.glb"),
                                 {{"Lid", Mesh::Box({1, 0.1f, 1}), {}}, {"Body", Mesh::Box({1, 1, 1}), {}}},
                                 {}, error))
        << error;
    content.Write("Broken.glb", "glTF but not really");
    Engine engine(EngineSettings{true, false});
    World& world = engine.world();

    auto& a = world.CreateGameObject("A").AddComponent<MeshFilter>();
    auto& b = world.CreateGameObject("B").AddComponent<MeshFilter>();
    // The part after '#' picks a single part of the file; without it, as for b further down, the
    // whole file becomes one mesh.
    a.SetMesh("Crate.glb#Body");
    b.SetMesh("Crate.glb#Body");
    ASSERT_NE(a.sharedMesh(), nullptr);
    // Equal pointers prove that the second filter got the mesh already loaded and not a copy.
    EXPECT_EQ(a.sharedMesh(), b.sharedMesh());
    EXPECT_EQ(TriangleCount(*a.sharedMesh()), 12);
    b.SetMesh("Crate.glb");
    ASSERT_NE(b.sharedMesh(), nullptr);
    // Lid and Body are boxes of 12 triangles each, so the file as a whole has 24.
    EXPECT_EQ(TriangleCount(*b.sharedMesh()), 24);

    struct Bad {
        const char* name;
        const char* mentions;
    };
    // The cases are a path that climbs out of the folder, an absolute path, damaged bytes, a part
    // that does not exist, a file that does not exist and an unsupported extension.
    for (const Bad& bad : {Bad{"../Crate.glb", "../Crate.glb"}, Bad{"/etc/passwd.obj", "/etc/passwd.obj"},
                           Bad{"Broken.glb", "Broken.glb"}, Bad{"Crate.glb#Nope", "Nope"},
                           Bad{"Nothing.glb", "Nothing.glb"}, Bad{"Crate.xyz", "Crate.xyz"}}) {
        SCOPED_TRACE(bad.name);
        // A new capture for each case lets the count below cover this filter alone.
        LogCapture log;
        auto& filter = world.CreateGameObject(std::string("Bad ") + bad.name).AddComponent<MeshFilter>();
        filter.SetMesh(bad.name);
        EXPECT_EQ(filter.sharedMesh(), nullptr);
        // The second request is deliberate: the failure has to be remembered, or it would be
        // logged again on each access.
        EXPECT_EQ(filter.sharedMesh(), nullptr);
        const auto records = log.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, LogLevel::Error);
        // The object's name is in the message too, so a user can tell which filter holds the bad
        // name.
        EXPECT_NE(records[0].message.find(std::string("Bad ") + bad.name), std::string::npos)
            << records[0].message;
        EXPECT_NE(records[0].message.find(bad.mentions), std::string::npos) << records[0].message;
    }
}

} // namespace
} // namespace vorn
