/*
 * Builds an engine with a render module in the chosen mode and steps it in fixed frames, so that a
 * test can add objects, call Tick and read what reached the renderer.
 */
#pragma once
// A headless engine with the render module, for component tests.

#include "engine/render/Render.h"
#include "engine/scene/Scene.h"

namespace vorn::test {

struct RenderWorld {
    explicit RenderWorld(RenderMode mode = RenderMode::Off, int width = 1280, int height = 720)
        : engine(EngineSettings{true, false}) {
        RenderModuleSettings s;
        s.mode = mode;
        s.headlessWidth = width;
        s.headlessHeight = height;
        module = &engine.AddModule<RenderModule>(engine, s);
    }
    Engine engine;
    RenderModule* module = nullptr;
    World& world() { return engine.world(); }
    // Time moves only here, 1/60 s a frame: a lifetime of 0.1 s is over after about six frames.
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.Tick(1.0f / 60.0f);
    }
    GameObject& MakeCamera(const char* name, Vector3 position = {0, 0, 0}, Vector3 euler = {0, 0, 0}) {
        GameObject& go = world().CreateGameObject(name);
        go.transform().SetPosition(position);
        go.transform().SetEulerAngles(euler);
        go.AddComponent<Camera>();
        return go;
    }
};

} // namespace vorn::test
