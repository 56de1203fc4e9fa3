// Rigged models from files: the three-bone fixture (skeleton, skin, bind space, winding) and the
// faults a damaged file can carry.

#include "engine/render/ModelFile.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path Fixture() {
    return fs::path(VORN_SOURCE_DIR) / "tests/engine/render/data/ThreeBones.gltf";
}

// Parses the file anew on each call, so a test can edit its copy freely.
json FixtureJson() {
    std::ifstream in(Fixture());
    return json::parse(in);
}

// Encodes six bits at a time and pads with '=' to a multiple of four. A single byte of 1 gives
// "AQ==": the top six bits are 0 (A), the two left over become 010000, which is 16 (Q). Empty
// input gives empty text.
std::string Base64(const std::string& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    // The number of bits waiting is bits + 6, so -6 means none and 0 or more means a full group of
    // six is ready.
    int bits = -6;
    for (unsigned char c : bytes) {
        // Old bits fall off the top of the unsigned value, which is harmless because only the
        // lowest few are still to be written.
        value = (value << 8) + c;
        bits += 8;
        while (bits >= 0) {
            out.push_back(k[(value >> bits) & 0x3F]);
            bits -= 6;
        }
    }
    // Leftover bits are moved up by eight and back so that they fill the high end of the last
    // group, with zeros below.
    if (bits > -6) out.push_back(k[((value << 8) >> (bits + 8)) & 0x3F]);
    while (out.size() % 4)
        out.push_back('=');
    return out;
}

std::string DataUri(const std::string& bytes) {
    std::string uri = "data:application/octet-stream;base64,";
    uri += Base64(bytes);
    return uri;
}

// Reads as "gltf" from memory, which is why the messages checked further down name the file
// '<memory>.gltf'.
bool ReadText(const std::string& text, ModelFile& out, std::string& error,
              const ModelReadOptions& options = {}) {
    return ReadModelFileFromMemory(text.data(), text.size(), "gltf", out, error, options);
}

// Skinned position of vertex v for a skeleton pose, as the GPU computes it.
glm::vec3 Skin(const ModelFile& m, const std::vector<RigidTransform>& world, int v) {
    glm::vec4 p(0.0f);
    const glm::vec4 rest(m.body.mesh.Vertices()[v], 1.0f);
    for (int k = 0; k < 4; ++k) {
        const int b = m.boneIndices[v][k];
        // Bones carry position and rotation only; the rotation is applied first and the offset
        // after it.
        const glm::mat4 bone =
            glm::translate(glm::mat4(1.0f), world[b].position) * glm::mat4_cast(world[b].rotation);
        // The inverse bind matrix takes the vertex into the bone's own space, then the posed bone
        // takes it back to the world. At rest the two cancel, which the fixture test relies on.
        p += m.boneWeights[v][k] * (bone * m.inverseBind[b] * rest);
    }
    // The weights sum to 1, so w ends as 1 and can be dropped without a division.
    return glm::vec3(p);
}

TEST(ModelFile, TheThreeBoneFixtureGivesItsSkeletonSkinAndFrontFaces) {
    ModelFile m;
    std::string error;
    ASSERT_TRUE(ReadModelFile(Fixture(), m, error)) << error;
    const Skeleton& s = *m.skeleton;
    ASSERT_EQ(s.BoneCount(), 3);
    EXPECT_EQ(s.names, (std::vector<std::string>{"Root", "Mid", "Tip"}));
    // Each entry is the index of the bone's parent, with -1 for the root, so the three form one
    // chain.
    EXPECT_EQ(s.parents, (std::vector<int>{-1, 0, 1}));
    EXPECT_NEAR(s.rest[1].position.y, 0.5f, 1e-6f);
    // A skeleton that cannot be mapped to a humanoid is no failure by default; the reason is kept
    // beside the model.
    EXPECT_FALSE(m.humanoidError.empty()) << "three bones are no humanoid";
    EXPECT_TRUE(m.clips.empty()) << "clips need a humanoid";

    ASSERT_EQ(m.body.mesh.VertexCount(), 8);
    ASSERT_EQ(m.body.materials.size(), 1u);
    EXPECT_NEAR(m.body.materials[0].color.r, 0.8f, 1e-5f);
    for (int v = 0; v < 8; ++v) {
        const glm::vec4 w = m.boneWeights[v];
        EXPECT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f);
    }
    // The strip faces the file's +Z, which stays our +Z; its left edge is mirrored to +X.
    const auto& tri = m.body.mesh.Triangles(0);
    const auto& p = m.body.mesh.Vertices();
    for (size_t t = 0; t < tri.size(); t += 3) {
        // Mirroring x reverses the apparent winding, so a reader that failed to swap the corners
        // would give a negative z here.
        const glm::vec3 n = glm::cross(p[tri[t + 1]] - p[tri[t]], p[tri[t + 2]] - p[tri[t]]);
        EXPECT_GT(n.z, 0.0f) << "triangle " << t / 3;
    }
    EXPECT_NEAR(p[0].x, 0.1f, 1e-6f);

    // At rest the skin leaves every vertex where it is.
    SkeletonPose pose;
    // The pose has to be filled from the skeleton before a single bone can be turned, as local is
    // indexed by bone.
    pose.SetToRest(s);
    std::vector<RigidTransform> world;
    ComputeWorldPose(s, pose, {}, world);
    for (int v = 0; v < 8; ++v)
        EXPECT_LT(glm::length(Skin(m, world, v) - p[v]), 1e-5f) << v;
    // Mid turned a quarter about Z: the top row (all Tip) swings to the side, rigidly about Mid.
    pose.local[1].rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    // World transforms do not follow the pose by themselves; they are computed again after the
    // edit, and Tip is carried along as the child of Mid.
    ComputeWorldPose(s, pose, {}, world);
    const glm::vec3 mid = world[1].position;
    for (int v = 6; v < 8; ++v) {
        // Rotating the offset from Mid and adding Mid back is what a rigid turn about that joint
        // must give.
        const glm::vec3 want = mid + pose.local[1].rotation * (p[v] - mid);
        EXPECT_LT(glm::length(Skin(m, world, v) - want), 1e-5f) << v;
    }
    EXPECT_LT(glm::length(Skin(m, world, 0) - p[0]), 1e-5f) << "the bottom row stays with Root";
}

TEST(ModelFile, DamagedFilesAreRefusedWithOneErrorNamingTheFault) {
    const std::string good = FixtureJson().dump();
    // Each edit starts from a new parse of the good text, so one case's damage does not reach the
    // next.
    auto edited = [&](auto edit) {
        json j = json::parse(good);
        edit(j);
        return j.dump();
    };
    // Eight vertices with four weights each make 32 floats. The weights are built as numbers and
    // copied bytewise, because the buffer holds raw floats.
    std::string badWeights(32 * sizeof(float), '\0');
    {
        std::vector<float> w(32, 0.0f);
        for (int v = 0; v < 8; ++v)
            w[4 * v] = v == 3 ? 0.7f : 1.0f; // vertex 3 sums to 0.7
        std::memcpy(badWeights.data(), w.data(), badWeights.size());
    }
    const struct {
        const char* what;
        std::string text;
        const char* error; // a part of the message
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "cannot be read"},
        {"not a model", "hello", "cannot be read"},
        {"weights", edited([&](json& j) { j["buffers"][1]["uri"] = DataUri(badWeights); }),
         "vertex 3 of mesh 'Strip' with bone weights summing to 0.7"},
        {"animation of a node that is no bone",
         edited([](json& j) { j["animations"][0]["channels"][0]["target"]["node"] = 3; }),
         "animation 'Bend' that moves 'Strip', which is no bone"},
        {"no skin", edited([](json& j) { j["nodes"][3].erase("skin"); }), "has no skeleton"},
        {"no inverse bind matrices", edited([](json& j) { j["skins"][0].erase("inverseBindMatrices"); }),
         "has skin 0 without inverse bind matrices"},
        {"a buffer from another folder", edited([](json& j) { j["buffers"][1]["uri"] = "../../secret.bin"; }),
         "has a buffer URI '../../secret.bin' that is not a plain file name beside it"},
        {"a joint that is no node", edited([](json& j) { j["skins"][0]["joints"][2] = 99; }),
         "has skin 0 with a joint that is no node"},
    };
    // Every case must fail with its own message, start with the file's name and leave the output
    // untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFile m;
        m.name = "untouched";
        std::string error;
        EXPECT_FALSE(ReadText(c.text, m, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(error.rfind("model file '<memory>.gltf' ", 0), 0u) << error;
        EXPECT_EQ(m.name, "untouched");
    }
    ModelFile m;
    std::string error;
    EXPECT_FALSE(ReadModelFile("/nonexistent/Hero.glb", m, error));
    EXPECT_EQ(error, "model file '/nonexistent/Hero.glb' does not exist or is not a file");
    ModelReadOptions strict;
    // Turns the missing humanoid, which was tolerated for this same fixture above, into a refusal.
    strict.requireHumanoid = true;
    EXPECT_FALSE(ReadModelFile(Fixture(), m, error, strict));
    EXPECT_NE(error.find("the humanoid bone Hips is missing"), std::string::npos) << error;
}

TEST(ModelFile, MoreThan255BonesOrANodeLoopAreRefused) {
    // A chain of 300 joints above the strip's three.
    json j = FixtureJson();
    // The new nodes go after the existing ones, so joint i of the chain is node first + i.
    const int first = static_cast<int>(j["nodes"].size());
    for (int i = 0; i < 300; ++i) {
        std::string name = "B";
        name += std::to_string(i);
        json node = {{"name", name}};
        // Each joint has the next as its child; the last, i = 299, gets none and ends the chain.
        if (i + 1 < 300) node["children"] = {first + i + 1};
        j["nodes"].push_back(node);
        j["skins"][0]["joints"].push_back(first + i);
    }
    // Node 2 is Tip, so the chain hangs below the strip's own bones and makes one skeleton of 303.
    j["nodes"][2]["children"] = {first};
    // Identity inverse binds for every joint (the strip's own three keep theirs).
    j["accessors"][5]["count"] = 303;
    const std::string identity = [] {
        std::string m(303 * 16 * sizeof(float), '\0');
        // A 4 x 4 identity has its ones at places 0, 5, 10 and 15, which is 5 * d within each
        // block of 16.
        std::vector<float> f(303 * 16, 0.0f);
        for (int i = 0; i < 303; ++i)
            for (int d = 0; d < 4; ++d)
                f[16 * i + 5 * d] = 1.0f;
        std::memcpy(m.data(), f.data(), m.size());
        return m;
    }();
    j["buffers"].push_back({{"byteLength", identity.size()}, {"uri", DataUri(identity)}});
    j["bufferViews"].push_back({{"buffer", 2}, {"byteOffset", 0}, {"byteLength", identity.size()}});
    // Points the accessor at the view just added, the last in the list.
    j["accessors"][5]["bufferView"] = j["bufferViews"].size() - 1;
    ModelFile m;
    std::string error;
    EXPECT_FALSE(ReadText(j.dump(), m, error));
    EXPECT_NE(error.find("at most 255 are supported"), std::string::npos) << error;

    json loop = FixtureJson();
    loop["nodes"][2]["children"] = {0}; // Tip -> Root
    // The reader has to notice the loop and return; the wording of the message is left open.
    EXPECT_FALSE(ReadText(loop.dump(), m, error));
    EXPECT_FALSE(error.empty());
}

// The fixture with texture coordinates and a base colour map whose image is `uri`.
json TexturedFixture(const std::string& uri) {
    json j = FixtureJson();
    // Vertices come in rows of two, so u is the column and v the row over 3: vertex 5 gets (1,
    // 2/3).
    std::vector<float> uv;
    for (int v = 0; v < 8; ++v)
        uv.insert(uv.end(), {static_cast<float>(v % 2), static_cast<float>(v / 2) / 3.0f});
    std::string bytes(uv.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), uv.data(), bytes.size());
    // Buffer, view and accessor are added in this order because each refers to the one before by
    // its index, the last in its list.
    j["buffers"].push_back({{"byteLength", bytes.size()}, {"uri", DataUri(bytes)}});
    j["bufferViews"].push_back({{"buffer", j["buffers"].size() - 1}, {"byteLength", bytes.size()}});
    j["accessors"].push_back({{"bufferView", j["bufferViews"].size() - 1},
                              {"componentType", 5126},
                              {"count", 8},
                              {"type", "VEC2"}});
    j["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] = j["accessors"].size() - 1;
    // json::array keeps the outer level a list; a plain brace list of pairs could be taken for an
    // object.
    j["images"] = json::array({{{"uri", uri}}});
    j["textures"] = json::array({{{"source", 0}}});
    j["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    return j;
}

// A 2 x 2 PNG: red and green in the bottom row, blue and white above.
std::string Checker() {
    const std::uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const auto png = EncodePng(2, 2, px);
    return {png.begin(), png.end()};
}

TEST(ModelFile, BaseColourMapsComeEmbeddedOrFromBesideTheFileAndNowhereElse) {
    const fs::path dir = fs::temp_directory_path() / ("vorn-maps-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "checker.png", std::ios::binary) << Checker();
    std::ofstream(dir / "broken.png", std::ios::binary) << "not an image at all";
    // Writes the same file name each time, so every case replaces the one before, and the stream
    // is closed before the path is returned.
    auto write = [&](const std::string& uri) {
        std::ofstream(dir / "Strip.gltf") << TexturedFixture(uri).dump();
        return dir / "Strip.gltf";
    };
    const std::string embedded = "data:image/png;base64," + Base64(Checker());
    for (const std::string& uri : {embedded, std::string("checker.png")}) {
        // Twenty characters are enough to tell the cases apart; the embedded image would fill the
        // trace with its data.
        SCOPED_TRACE(uri.substr(0, 20));
        ModelFile m;
        std::string error;
        ASSERT_TRUE(ReadModelFile(write(uri), m, error)) << error;
        ASSERT_TRUE(m.body.materials[0].texture);
        const Texture& t = *m.body.materials[0].texture;
        ASSERT_EQ(t.Width(), 2);
        // The first pixel given to the encoder was red, so the encoding and the reading must agree
        // on the row order for it to return at (0, 0).
        EXPECT_EQ(t.GetPixel(0, 0), glm::vec4(1, 0, 0, 1)) << "rows bottom-up, as our textures";
        EXPECT_EQ(t.GetPixel(1, 1), glm::vec4(1, 1, 1, 1));
        EXPECT_NEAR(m.body.materials[0].color.r, 0.8f, 1e-5f) << "the factor stays";
    }
    // The images fail in different ways: absent, present but unreadable, embedded but unreadable,
    // or named by a path instead of a plain file name. The last kind is refused even where the
    // file exists.
    const struct {
        std::string uri;
        const char* error;
    } refused[] = {
        {"gone.png", "names a texture file 'gone.png' that is not beside it"},
        {"broken.png", "names a texture file 'broken.png' that is no PNG image"},
        {"data:image/png;base64," + Base64("not an image"), "that is no PNG image"},
        {"../checker.png", "is not a plain file name beside it"},
        {"/etc/hostname", "is not a plain file name beside it"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.uri);
        ModelFile m;
        m.name = "untouched";
        std::string error;
        const fs::path file = write(c.uri);
        EXPECT_FALSE(ReadModelFile(file, m, error));
        EXPECT_EQ(error.rfind("model file '" + file.string() + "' ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(m.name, "untouched");
    }
    // Bytes in memory sit beside no folder: a map file cannot be looked up.
    ModelFile m;
    std::string error;
    // The same text loaded from disk above; only the missing folder makes it fail.
    EXPECT_FALSE(ReadText(TexturedFixture("checker.png").dump(), m, error));
    EXPECT_NE(error.find("read from memory"), std::string::npos) << error;
    fs::remove_all(dir);
}

} // namespace
} // namespace vorn
