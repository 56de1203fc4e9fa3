// The exploded preview of vorn-fracture.

#include "apps/vorn-fracture/FracturePreview.h"

#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/render/MeshComponents.h"
#include "engine/render/RenderModule.h"
#include "engine/scene/Scene.h"

#include <cmath>

namespace vorn {
namespace {

/// Evenly spread hues (golden-ratio steps), bright enough to tell neighbours apart.
Color PieceColor(int index) {
    // The fraction of a full turn, scaled to 0..6 so that the whole part picks one of six hue
    // sectors. Index 0 gives 0.78, index 1 about 4.49, far apart on the wheel.
    const float h = std::fmod(0.13f + 0.618034f * float(index), 1.0f) * 6.0f;
    // Rises from 0 to 1 and falls back over each pair of sectors; it blends the second channel.
    const float x = 1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f);
    // With these constants c is 0.6175 and m 0.3325, so channels stay within 0.3325..0.95. Index 0
    // becomes about (0.95, 0.81, 0.33).
    const float s = 0.65f, v = 0.95f, c = s * v, m = v - c;
    Vector3 rgb = h < 1   ? Vector3(c, c * x, 0)
                  : h < 2 ? Vector3(c * x, c, 0)
                  : h < 3 ? Vector3(0, c, c * x)
                  : h < 4 ? Vector3(0, c * x, c)
                  : h < 5 ? Vector3(c * x, 0, c)
                          : Vector3(c, 0, c * x);
    rgb += Vector3(m);
    return {rgb.x, rgb.y, rgb.z, 1};
}

} // namespace

bool WriteFracturePreview(const std::vector<MeshFilePart>& parts, const std::filesystem::path& png,
                          std::string& error) {
    Bounds all;
    // The box starts from the first mesh that has vertices, so a default Bounds never widens it.
    // Still true after the loop means nothing can be drawn.
    bool first = true;
    for (const MeshFilePart& p : parts) {
        if (p.mesh.VertexCount() == 0) continue;
        if (first)
            all = p.mesh.GetBounds();
        else
            all.Encapsulate(p.mesh.GetBounds());
        first = false;
    }
    if (first) {
        error = "preview: no piece to draw";
        return false;
    }

    // A second engine: the one in RunCommand is still alive, and the pieces come over as mesh
    // data, not as objects of its world.
    Engine engine(EngineSettings{false, false});
    RenderModuleSettings settings;
    settings.mode = RenderMode::Window;
    settings.window.title = "vorn-fracture preview";
    settings.window.width = 960;
    settings.window.height = 720;
    settings.window.resizable = false;
    settings.window.vsync = false;
    auto& module = engine.AddModule<RenderModule>(engine, settings);
    // Asking for a window does not guarantee one, so the mode actually reached is checked before
    // anything is built.
    if (module.mode() != RenderMode::Window) {
        error = "preview: no OpenGL window could be opened (run under a display or xvfb-run)";
        return false;
    }
    World& world = engine.world();
    const float spread = 0.35f * glm::length(all.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Mesh& mesh = parts[i].mesh;
        if (mesh.VertexCount() == 0) continue;
        GameObject& piece = world.CreateGameObject(parts[i].name);
        const Vector3 away = mesh.GetBounds().center - all.center;
        const float length = glm::length(away);
        // The vertices keep their place in the source, so the position is only the offset. Every
        // piece moves equally far, except one at the very centre, which stays put to avoid
        // dividing by zero.
        piece.transform().SetPosition(length > 1e-6f ? away / length * spread : Vector3(0.0f));
        piece.AddComponent<MeshFilter>().SetSharedMesh(std::make_shared<Mesh>(mesh));
        piece.AddComponent<MeshRenderer>().SetColor(PieceColor(int(i)));
    }
    // No point leaves this radius: it starts within half the diagonal and moves by spread. A
    // diagonal of 3 gives 1.5 + 1.05 = 2.55.
    const float radius = 0.5f * glm::length(all.size()) + spread;
    GameObject& cam = world.CreateGameObject("Preview Camera");
    auto& camera = cam.AddComponent<Camera>();
    camera.clearFlags = CameraClearFlags::SolidColor;
    camera.backgroundColor = {0.16f, 0.17f, 0.2f, 1};
    camera.fieldOfView = 40;
    // At this distance the radius fills half the field of view, with 5% added: 2.55 / tan(20°) *
    // 1.05 is about 7.36.
    const float distance = radius / std::tan(glm::radians(camera.fieldOfView * 0.5f)) * 1.05f;
    const Vector3 view = glm::normalize(Vector3(-0.55f, -0.45f, 1.0f));
    cam.transform().SetPositionAndRotation(all.center - view * distance, LookRotation(view));
    camera.farClipPlane = distance + 4 * radius;
    // The floor matters only for tiny objects, with a radius of about a centimetre.
    camera.nearClipPlane = std::max(0.01f, distance - 2 * radius);
    GameObject& sun = world.CreateGameObject("Sun");
    sun.transform().SetRotation(LookRotation(glm::normalize(Vector3(0.3f, -1.0f, 0.5f))));
    sun.AddComponent<Light>().intensity = 1.0f;

    engine.Tick(1.0f / 60.0f);
    // Requested between two ticks: the second one renders the frame to save, so the result is read
    // only after it.
    module.RequestScreenshot(png.string());
    engine.Tick(1.0f / 60.0f);
    if (module.screenshotResult() != 1) {
        error = "preview: cannot write '" + png.string() + "'";
        return false;
    }
    return true;
}

} // namespace vorn
