#pragma once
// The live inspector of the windowed game (F1), with physics debug drawing (F3).
//
// - Panels: the object tree with a search box; the selected object's components with every field of
//   the reflection tables under their headers, with unit and range, read-only fields greyed out;
//   buttons for the components' VORN_METHODs; pause, one-frame step and a time scale; a frame-time
//   graph; "Save to level" writes the selected object back to its level file.
// - Edits go through engine/editing (the level loader's readers): a bad value shows the loader's
//   error under the field and changes nothing.
// - Everything the panels ask for (edits, method calls, saves, reloads) runs in ApplyPending(),
//   between frames, never inside the engine's render stage. Selections are Refs: an object destroyed
//   in the meantime is simply deselected.
// - While the inspector wants the keyboard or the mouse, CapturesEvent() says so and the window run
//   keeps those events from the game (held keys are released once).
//
// Main thread only. Needs the window's GL context current when constructed.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/editing/Editing.h"

union SDL_Event;

namespace vorn {

class Engine;
class GameObject;
class HotReload;

class Inspector {
public:
    /// Creates the ImGui context on the current SDL window and GL context. `hotReload` may be null.
    Inspector(Engine& engine, HotReload* hotReload);
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    /// Feed every window event. Handles F1 (inspector), F3 (physics debug drawing) and F5 (reload).
    void ProcessEvent(const SDL_Event& event);
    /// Whether `event` belongs to the inspector and must not reach the game.
    bool CapturesEvent(const SDL_Event& event) const;
    /// True once when the inspector took the keyboard or mouse (the game's held keys must be released).
    bool TakeCaptureStarted();

    /// Draws the panels and debug lines over the finished frame (the render module's overlay hook).
    void Draw();
    /// Runs what the panels asked for; call between frames.
    void ApplyPending();
    /// Shows `object` in the object panel (null deselects).
    void Select(GameObject* object);
    /// Measured seconds of the last frame (frame-time graph).
    void RecordFrameTime(float seconds);

    bool open = false;         ///< panels shown (F1)
    bool physicsDebug = false; ///< colliders, wheels, joints, the character's probes, contacts (F3)
    bool paused = false;       ///< the game does not tick
    float timeScale = 1.0f;    ///< multiplies the frame time fed to the game; 1 = real time
    /// Frames to run while paused (Step); the window run consumes it.
    int stepFrames = 0;

private:
    void DrawPanels();
    void DrawTree();
    void DrawTreeNode(GameObject& object);
    void DrawSelection();
    void DrawComponent(class Component& component, int index);
    void DrawFrameGraph();
    void DrawPhysics();
    /// Tells the physics world whether to keep resting pairs' points (only while F3 is on).
    void KeepContactPoints(bool keep);

    Engine& engine_;
    HotReload* hotReload_;
    Ref<GameObject> selected_;
    const GameObject* errorsFor_ = nullptr; ///< the selection fieldErrors_ belong to (compared, never used)
    EditLog edits_;
    std::string search_;
    std::string status_;
    std::string saveStatus_;
    std::vector<std::function<void()>> pending_;
    /// Error text per "component index/field" key of the selected object, shown under the field.
    std::vector<std::pair<std::string, std::string>> fieldErrors_;
    std::array<float, 240> frameTimes_{};
    int frameTimeHead_ = 0;
    float mouseX_ = 0, mouseY_ = 0; ///< last pointer position from window events
    bool mouseInWindow_ = false;
    bool capturing_ = false;
    bool captureStarted_ = false;
    bool initialised_ = false;
};

} // namespace vorn
