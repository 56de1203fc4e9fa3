#pragma once
// A closed inspector for builds without one (the web build: Dear ImGui is not built for it). It has
// the members the window run uses and never opens, pauses or captures input.

#include <SDL.h>

namespace vorn {

class Engine;
class GameObject;
class HotReload;

class Inspector {
public:
    Inspector(Engine&, HotReload*) {}
    void ProcessEvent(const SDL_Event&) {}
    bool CapturesEvent(const SDL_Event&) const { return false; }
    bool TakeCaptureStarted() { return false; }
    void Draw() {}
    void ApplyPending() {}
    void Select(GameObject*) {}
    void RecordFrameTime(float) {}

    bool open = false;
    bool physicsDebug = false;
    bool paused = false;
    float timeScale = 1.0f;
    int stepFrames = 0;
};

} // namespace vorn
