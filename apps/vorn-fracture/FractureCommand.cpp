// vorn-fracture: read, fracture headless, write the pieces and their template.

#include "apps/vorn-fracture/FractureCommand.h"
#include "apps/vorn-fracture/FracturePreview.h"

#include "engine/platform/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Random.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/MeshFile.h"
#include "engine/scene/Scene.h"
#include "game/destruction/FractureTool.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

using Json = nlohmann::ordered_json;

/// Four decimals are plenty for a colour and keep the file readable.
double Tidy(float x) {
    // The rounding result stays a double because a float would bring the long tail back: 0.2f
    // widens to 0.20000000298 and comes out as 0.2.
    return std::round(double(x) * 1e4) / 1e4;
}

Json ColorJson(const Color& c) {
    return Json::array({Tidy(c.r), Tidy(c.g), Tidy(c.b), Tidy(c.a)});
}

/// The template: a root named like the output, one child per piece with its mesh, materials, convex
/// collider and rigid body, placed where the piece sat in the source (all at the root's origin).
Json TemplateJson(const FractureCommandOptions& o, const std::string& objectName,
                  const std::vector<MeshFilePart>& parts, const std::vector<MeshFileMaterial>& materials) {
    Json objects = Json::array();
    char notes[512];
    // A long file name cuts the note at 511 characters instead of overrunning the buffer; nothing
    // else depends on its text.
    std::snprintf(
        notes, sizeof notes,
        "Made by vorn-fracture from %s (passes %d, min size %g, seed %u): %zu pieces in meshes/%s.glb. "
        "Name it as a DestructibleObject's FracturedObject.",
        o.input.filename().string().c_str(), o.passes, double(o.minSize), o.seed, parts.size(),
        o.out.c_str());
    // The root stands first, and each piece below names it as parent through the same o.out.
    objects.push_back({{"name", o.out}});
    for (const MeshFilePart& part : parts) {
        // Part names must match those RunCommand gives the pieces in the .glb: with --out
        // PillarFractured the first reference is "PillarFractured.glb#Piece 1".
        const std::string mesh = o.out + ".glb#" + part.name;
        Json renderer = {{"type", "MeshRenderer"}};
        // With one material or none a plain colour is enough, white when the source has none; from
        // two on, the renderer lists them all in the source's order.
        if (materials.size() <= 1) {
            renderer["color"] = ColorJson(materials.empty() ? ColorWhite() : materials[0].color);
        } else {
            Json list = Json::array();
            for (const MeshFileMaterial& m : materials)
                list.push_back({{"shader", "Standard"}, {"properties", {{"_Color", ColorJson(m.color)}}}});
            renderer["materials"] = list;
        }
        Json components = Json::array();
        components.push_back(renderer);
        components.push_back({{"type", "MeshFilter"}, {"mesh", mesh}});
        components.push_back({{"type", "MeshCollider"}, {"mesh", mesh}, {"convex", true}});
        components.push_back({{"type", "Rigidbody"}});
        // Pieces all share the source object's name, so only the mesh reference tells them apart.
        objects.push_back({{"name", objectName}, {"parent", o.out}, {"components", components}});
    }
    Json out;
    out["notes"] = notes;
    out["objects"] = objects;
    return out;
}

bool WriteText(const fs::path& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test because buffered text may reach the disk only here; a full disk would
    // otherwise go unnoticed.
    out.close();
    if (!out) {
        error = "cannot write '" + path.string() + "'";
        return false;
    }
    return true;
}

} // namespace

static int RunCommand(const FractureCommandOptions& o, FractureSummary& summary, std::string& error);

// Catches what RunCommand throws and turns it into code 1 with a message, so the caller deals only
// with return codes. The summary may be partly filled by then.
int RunFractureCommand(const FractureCommandOptions& o, FractureSummary& summary, std::string& error) {
    try {
        return RunCommand(o, summary, error);
    } catch (const std::exception& e) {
        error = std::string("failed: ") + e.what();
        return 1;
    }
}

static int RunCommand(const FractureCommandOptions& o, FractureSummary& summary, std::string& error) {
    const auto started = std::chrono::steady_clock::now();
    // Cleared first because triangles are added up piece by piece; a reused summary would carry
    // the old count along.
    summary = {};
    // Each pass can double the number of pieces, so the upper limit of 16 already allows 65536.
    if (o.passes < 0 || o.passes > kMaxFracturePasses) {
        error =
            "--passes " + std::to_string(o.passes) + " is outside 0.." + std::to_string(kMaxFracturePasses);
        return 2;
    }
    // NaN compares false with everything, so `minSize < 0` alone would let it through.
    if (!std::isfinite(o.minSize) || o.minSize < 0) {
        error = "--min-size must be a number >= 0";
        return 2;
    }
    std::string why;
    // Both output paths are settled before the input is read, so a refused name costs no cutting.
    const auto meshPath = SafeContentPath(o.out, "meshes", "glb", &why);
    const auto templatePath = SafeContentPath(o.out, "templates", "json", &why);
    if (!meshPath || !templatePath) {
        error = "--out: " + why;
        return 2;
    }
    MeshFilePart source;
    if (!ReadMeshFile(o.input, source, error)) return 2;

    // A headless world with the source object, as the tool expects it.
    Engine engine(EngineSettings{true, false});
    World& world = engine.world();
    const std::string objectName = o.input.stem().string();
    GameObject& object = world.CreateGameObject(objectName);
    object.AddComponent<MeshFilter>().SetSharedMesh(std::make_shared<Mesh>(source.mesh));
    auto& renderer = object.AddComponent<MeshRenderer>();
    if (!source.materials.empty()) renderer.SetColor(source.materials[0].color);
    auto& tool = object.AddComponent<FractureTool>();
    tool.Fractures = o.passes;
    tool.MinFracturedSize = o.minSize;

    // Seeded right before the run: random numbers drawn between here and DestroyMesh would shift
    // the sequence and change the pieces a seed gives.
    Random::InitState(o.seed);
    FractureTool::RunOptions run;
    run.threads = o.threads;
    run.onPass = o.onPass;
    LogCapture log(true); // the tool's lines become the summary; errors are returned
    if (!tool.DestroyMesh(run)) {
        // Later records overwrite earlier ones, so the last error logged is the one reported; the
        // general text stands in when none was logged.
        for (const LogRecord& r : log.Records())
            if (r.level == LogLevel::Error) error = r.message;
        if (error.empty()) error = "the fracture failed";
        return 2;
    }

    // The surviving pieces, in order; empty ones have nothing to draw or collide with.
    std::vector<MeshFilePart> parts;
    Transform& container = tool.NewFracturedObject->transform();
    for (int i = 0; i < container.childCount(); ++i) {
        const auto* filter = container.GetChild(i)->gameObject().GetComponent<MeshFilter>();
        const auto mesh = filter ? filter->sharedMesh() : nullptr;
        if (!mesh || mesh->IndexCount() == 0) continue;
        MeshFilePart part;
        // Numbered by pieces kept, not by child index, so skipped children leave no gap: if the
        // second of three is empty, the others become "Piece 1" and "Piece 2".
        part.name = "Piece " + std::to_string(parts.size() + 1);
        part.mesh = *mesh;
        part.mesh.name = part.name;
        part.materials = source.materials;
        summary.triangles += mesh->IndexCount() / 3;
        parts.push_back(std::move(part));
    }
    summary.pieces = static_cast<int>(parts.size());
    // What was cut minus what is written: 16 pieces from the tool with 12 kept gives 4.
    summary.removedSmall = static_cast<int>(tool.LastPieces().size()) - summary.pieces;
    if (parts.empty()) {
        error = "no piece is left (every piece is smaller than --min-size " + std::to_string(o.minSize) + ")";
        return 1;
    }

    // Both files under temporary names first, then renamed: never a partial output.
    std::error_code ec;
    // The error code is not looked at here: if a directory is missing, writing the temporary file
    // below fails and reports it.
    fs::create_directories(meshPath->parent_path(), ec);
    fs::create_directories(templatePath->parent_path(), ec);
    // The process id keeps two runs with the same --out from writing into one temporary file. The
    // suffix goes on the final path, so the rename stays within one directory.
    const std::string suffix = ".part" + std::to_string(::getpid());
    const fs::path meshTemp = meshPath->string() + suffix, templateTemp = templatePath->string() + suffix;
    auto cleanUp = [&] {
        fs::remove(meshTemp, ec);
        fs::remove(templateTemp, ec);
    };
    // The template is written only once the mesh file has succeeded; cleanUp copes with either
    // file being absent.
    if (!WriteMeshFileGlb(meshTemp, parts, source.materials, error) ||
        !WriteText(templateTemp, TemplateJson(o, objectName, parts, source.materials).dump(1) + "\n",
                   error)) {
        cleanUp();
        return 1;
    }
    // The mesh moves first because the template refers to it; the template follows only if that
    // worked.
    fs::rename(meshTemp, *meshPath, ec);
    if (!ec) fs::rename(templateTemp, *templatePath, ec);
    if (ec) {
        // The message is put together before cleanUp, which reuses ec and would wipe out the
        // reason.
        error = "cannot move the output into place: " + ec.message();
        cleanUp();
        return 1;
    }
    MeshFiles::Clear(); // a later load in this process sees the new file
    summary.meshFile = *meshPath;
    summary.templateFile = *templatePath;

    // Drawn last from the same parts: if it fails, the run returns 1 with both output files
    // already in place and summary.seconds still 0.
    if (!o.preview.empty() && !WriteFracturePreview(parts, o.preview, error)) return 1;
    summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return 0;
}

std::string FormatFractureSummary(const FractureSummary& s) {
    // Very long paths cut the line at 1023 characters, and since they come last the counts
    // survive.
    char line[1024];
    std::snprintf(line, sizeof line, "%d pieces kept, %d removed as small, %ld triangles, %.2f s -> %s, %s",
                  s.pieces, s.removedSmall, s.triangles, s.seconds, s.meshFile.string().c_str(),
                  s.templateFile.string().c_str());
    return line;
}

} // namespace vorn
