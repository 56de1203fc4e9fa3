// vorn-fracture: what it writes loads as a template and breaks; bad input changes nothing; the
// binary's exit codes; the exploded preview.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/vorn-fracture/FractureCommand.h"
#include "apps/vorn-fracture/FracturePreview.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/MeshFile.h"
#include "engine/render/Texture.h"
#include "engine/render/XvfbServer.h"
#include "engine/scene/Scene.h"
#include "game/destruction/DestructibleObject.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

/// A content tree of its own (VORN_CONTENT_DIR) with a sphere mesh file to cut.
struct TempContent {
    fs::path root;
    // The process id keeps test processes running side by side apart. The variable and the mesh
    // cache are shared by the whole process, so only one TempContent may live at a time. The cache
    // is cleared after the switch so that no mesh from another content tree is served.
    TempContent() {
        root = fs::temp_directory_path() / ("vorn-fracture-cmd-" + std::to_string(::getpid()));
        fs::create_directories(root / "meshes");
        fs::create_directories(root / "templates");
        setenv("VORN_CONTENT_DIR", root.c_str(), 1);
        MeshFiles::Clear();
        std::string error;
        MeshFilePart ball{"Ball", Mesh::Sphere(0.6f, 24, 16), {{"Clay", {0.8f, 0.3f, 0.2f, 1}, nullptr}}};
        EXPECT_TRUE(WriteMeshFileGlb(Source(), {ball}, ball.materials, error)) << error;
    }
    // Unsets the variable and clears the cache so later tests do not see this tree. The error_code
    // form of remove_all reports a failed removal without throwing, which matters in a destructor.
    ~TempContent() {
        unsetenv("VORN_CONTENT_DIR");
        MeshFiles::Clear();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Source() const { return root / "meshes" / "Ball.glb"; }
    /// Every file name under the tree (leftover temporary files show up here).
    std::set<std::string> Files() const {
        std::set<std::string> out;
        // Names are relative to the root, such as meshes/Ball.glb, so they can be compared with
        // fixed sets.
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
        return out;
    }
};

std::string ReadAll(const fs::path& p) {
    // Binary mode keeps the bytes unchanged, which the comparison of two runs relies on.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A valid set of options as a baseline; tests change single fields, so a failure can be traced to
// that change.
FractureCommandOptions Options(const TempContent& c, int passes, std::uint32_t seed) {
    FractureCommandOptions o;
    o.input = c.Source();
    o.passes = passes;
    o.minSize = 0.05f;
    o.seed = seed;
    o.out = "BallFractured";
    return o;
}

TEST(FractureCommand, WritesPiecesAndATemplateThatLoadsAndBreaks) {
    TempContent content;
    FractureSummary summary;
    std::string error;
    int passes = 0;
    FractureCommandOptions o = Options(content, 4, 5);
    // Every pass cuts each piece in two, so the count doubles and pass 4 reports 16. The outer
    // variable records the last pass seen, which proves that the callback ran to the end.
    o.onPass = [&](int pass, int total, int pieces) {
        EXPECT_EQ(total, 4);
        EXPECT_EQ(pieces, 1 << pass);
        passes = pass;
    };
    ASSERT_EQ(RunFractureCommand(o, summary, error), 0) << error;
    EXPECT_EQ(passes, 4);
    EXPECT_GT(summary.pieces, 1);
    // Small pieces are dropped after the cutting, so kept and removed together must give the full
    // 2^4 = 16.
    EXPECT_EQ(summary.pieces + summary.removedSmall, 16);
    // Compares the whole set of files, so a temporary file left behind fails the test too.
    EXPECT_EQ(content.Files(), (std::set<std::string>{"meshes/Ball.glb", "meshes/BallFractured.glb",
                                                      "templates/BallFractured.json"}));
    EXPECT_NE(FormatFractureSummary(summary).find(std::to_string(summary.pieces) + " pieces kept"),
              std::string::npos);

    // Same seed on one thread: the same bytes.
    const std::string first = ReadAll(content.root / "meshes/BallFractured.glb");
    // The second run overwrites the same files and refills the summary. Only the thread count
    // differs, so a piece order that depended on thread timing would show up as different bytes.
    o.threads = 1;
    o.onPass = nullptr;
    ASSERT_EQ(RunFractureCommand(o, summary, error), 0) << error;
    EXPECT_EQ(ReadAll(content.root / "meshes/BallFractured.glb"), first);

    // The template in a level: a bullet breaks a ball that names it, and the pieces carry the meshes.
    LogCapture log;
    // Created after the log capture, so errors from loading the level and from the break are
    // counted by the last check.
    Engine engine(EngineSettings{true, false});
    engine.AddModule<PhysicsModule>(engine);
    const auto loadError = engine.levels().LoadLevelText(R"({"objects": [
        {"name": "Intact Ball", "position": [0, 1, 0], "components": [
            {"type": "MeshCollider", "mesh": "Ball.glb", "convex": true},
            {"type": "MeshFilter", "mesh": "Ball.glb"}, {"type": "MeshRenderer"},
            {"type": "DestructibleObject", "FracturedObject": {"template": "BallFractured"}}]},
        {"name": "Shot", "tag": "Bullet", "position": [0, 1, -2], "components": [
            {"type": "SphereCollider", "radius": 0.05},
            {"type": "Rigidbody", "mass": 0.01, "useGravity": false}]}]})",
                                                         "test level", "Test");
    ASSERT_FALSE(loadError.has_value()) << loadError->ToString();
    // The shot starts 2 m from the centre of a ball of radius 0.6. At 20 m/s it covers the 1.35 m
    // to the surface in about 0.07 s, or 4 ticks; the 30 ticks give 0.6 s, which leaves ample time
    // for the break.
    engine.world().Find("Shot")->GetComponent<Rigidbody>()->SetVelocity({0, 0, 20});
    for (int i = 0; i < 30; ++i)
        engine.Tick(0.02f);
    EXPECT_EQ(engine.world().Find("Intact Ball"), nullptr);
    GameObject* pieces = engine.world().Find("BallFractured");
    ASSERT_NE(pieces, nullptr);
    // An ASSERT, not an EXPECT, because the loop below fetches children by index up to this count.
    ASSERT_EQ(pieces->transform().childCount(), summary.pieces);
    long triangles = 0;
    for (int i = 0; i < summary.pieces; ++i) {
        const auto mesh =
            pieces->transform().GetChild(i)->gameObject().GetComponent<MeshFilter>()->sharedMesh();
        ASSERT_NE(mesh, nullptr);
        // Three indices make one triangle. The sum over all pieces must equal the summary's
        // figure, so a piece that lost geometry on the way through the file is noticed.
        triangles += mesh->IndexCount() / 3;
    }
    EXPECT_EQ(triangles, summary.triangles);
    EXPECT_EQ(log.Count("", LogLevel::Error), 0);
}

TEST(FractureCommand, BadInputGivesOneErrorAndLeavesTheOutputAlone) {
    TempContent content;
    // A known old content for the output template: if a failing run wrote to it, the text would no
    // longer read back as "previous".
    std::ofstream(content.root / "templates/BallFractured.json") << "previous";
    std::ofstream(content.root / "Garbage.glb") << "not a mesh at all";
    struct Case {
        const char* what;
        // Lambdas without captures convert to this plain function pointer, so whatever a case
        // needs must come in through the parameters.
        void (*change)(FractureCommandOptions&, const TempContent&);
        const char* mentions;
    };
    const Case cases[] = {
        {"passes below 0", [](FractureCommandOptions& o, const TempContent&) { o.passes = -1; }, "--passes"},
        {"passes above 16", [](FractureCommandOptions& o, const TempContent&) { o.passes = 17; }, "--passes"},
        {"missing input",
         [](FractureCommandOptions& o, const TempContent& c) { o.input = c.root / "Nope.obj"; }, "Nope.obj"},
        {"unreadable input",
         [](FractureCommandOptions& o, const TempContent& c) { o.input = c.root / "Garbage.glb"; },
         "Garbage.glb"},
        {"climbing name", [](FractureCommandOptions& o, const TempContent&) { o.out = "../Escape"; },
         "--out"},
        {"empty name", [](FractureCommandOptions& o, const TempContent&) { o.out = ""; }, "--out"},
    };
    // Taken after the two extra files are written, so it holds everything a failing run must leave
    // in place. It covers the root as well, where ../Escape would end up if joined to the
    // templates folder.
    const auto before = content.Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh options for each case, so that one bad value does not carry over and hide the
        // next.
        FractureCommandOptions o = Options(content, 2, 1);
        c.change(o, content);
        FractureSummary summary;
        std::string error;
        EXPECT_EQ(RunFractureCommand(o, summary, error), 2);
        // The message must name the option or file at fault; the exit code alone would also pass
        // if the run failed for another reason.
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(content.Files(), before);
        EXPECT_EQ(ReadAll(content.root / "templates/BallFractured.json"), "previous");
    }
}

// Runs the binary through the shell with its output discarded; it inherits VORN_CONTENT_DIR from
// TempContent. The wait status holds an exit code only after a normal exit, so any other end gives
// -1, which matches no expected code. The arguments are not quoted, so a path with spaces would be
// split.
int RunBinary(const std::string& args) {
    const int status =
        std::system((std::string(VORN_FRACTURE_BINARY) + " " + args + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FractureCommand, TheBinaryExitsWithTwoOnBadArguments) {
    TempContent content;
    const std::string in = content.Source().string();
    EXPECT_EQ(RunBinary("--help"), 0);
    EXPECT_EQ(RunBinary(in + " --passes 17 --out X"), 2);
    EXPECT_EQ(RunBinary(in + " --passes many --out X"), 2);
    EXPECT_EQ(RunBinary(in), 2) << "--out is required";
    EXPECT_EQ(RunBinary("--out X"), 2) << "INPUT is required";
    // A valid run after the rejected ones shows that the checks do not refuse everything, and that
    // a minimum size of 0 is accepted.
    EXPECT_EQ(RunBinary(in + " --passes 1 --min-size 0 --out Half"), 0);
    EXPECT_TRUE(fs::exists(content.root / "templates/Half.json"));
}

TEST(FractureCommand, ThePreviewShowsEveryPieceInItsOwnColour) {
    std::string whyNot;
    // The server object must outlive the drawing below, so it stays in the test's scope. Without
    // one the test is skipped, not failed.
    auto server = testing::XvfbServer::Start(&whyNot);
    if (!server) GTEST_SKIP() << "no X server for the preview: " << whyNot;
    std::vector<MeshFilePart> parts;
    // Places four boxes on a 2 by 2 grid: index 0 at (-0.3, -0.3), 1 at (0.3, -0.3), 2 at (-0.3,
    // 0.3) and 3 at (0.3, 0.3). The bounds are recomputed because the vertices have moved.
    for (int i = 0; i < 4; ++i) {
        Mesh box = Mesh::Box({0.5f, 0.5f, 0.5f});
        auto v = box.Vertices();
        for (auto& p : v)
            p += Vector3(i % 2 ? 0.3f : -0.3f, i / 2 ? 0.3f : -0.3f, 0);
        box.SetVertices(v);
        box.RecalculateBounds();
        parts.push_back({"Piece " + std::to_string(i + 1), box, {}});
    }
    const fs::path png =
        fs::temp_directory_path() / ("vorn-fracture-preview-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(WriteFracturePreview(parts, png, error)) << error;
    auto image = Texture::LoadPng(png.string());
    // Removed before the check on the image, so a failed load does not leave the file behind.
    fs::remove(png);
    ASSERT_NE(image, nullptr);
    // Distinct strong hues: count coarse colour buckets that are clearly not the grey background.
    std::set<int> hues;
    const auto& px = image->Pixels();
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) {
        const int r = px[i], g = px[i + 1], b = px[i + 2];
        // Grey has nearly equal channels, so a difference under 60 between the strongest and
        // weakest marks background or a pale shade.
        if (std::max({r, g, b}) - std::min({r, g, b}) < 60) continue;
        // Cuts each channel into 4 steps and packs them into one number from 0 to 63: (200, 80,
        // 40) gives 3 * 16 + 1 * 4 + 0 = 52.
        hues.insert((r / 64) * 16 + (g / 64) * 4 + b / 64);
    }
    // A lower bound, since shading can spread one piece's colour over several buckets.
    EXPECT_GE(hues.size(), 4u);
}

} // namespace
} // namespace vorn
