#pragma once
// UiModule: delivers pointer events to the widgets and builds the draw list each frame.
//
// Pointer events (the PointerEvents stage, before the fixed steps)
// - The mouse's left button is pointer -1; each touch is pointer `fingerId`. Other mouse buttons
//   are not UI pointers.
// - A press goes to the topmost raycast-target graphic under it (see Ui.h for the order; graphics
//   under an enabled CanvasGroup with blocksRaycasts false are passed over); its
//   receiver is the first object, from the graphic's own object up the parents, that holds a
//   handler: an enabled behaviour that is not a widget part (Graphic, Canvas, CanvasGroup). Every
//   handler on that object gets OnPointerDown, in component order. A hit without a receiver ends
//   there: widgets below never see presses blocked by one above.
// - While the press is held, each change of position sends OnDrag to the receiver; the release
//   sends OnPointerUp to it, wherever the pointer is then. There is no drag threshold.
// - A press and release within one frame deliver down, then up. A release and new press within one
//   frame deliver up for the old press first.
// - Nothing is sent to a destroyed or inactive receiver or to a disabled behaviour; a receiver
//   destroyed mid-press is forgotten. Hook errors are logged with component, object and step.
// - The Send* calls feed the same logic without input devices (tests, tools). Events may be sent
//   from inside pointer hooks. A press made by a Send* call is ended by Send* calls (or a new press
//   of the same pointer id from a device), never because the devices do not show that pointer.
//
// Drawing (the Render stage)
// - Builds drawList() for the renderer, which reads it in its own Render stage: add this module
//   before the render module.
// - The screen size is a setting (the window backend keeps it current); 1280 x 720 until set.

#include <array>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/InputState.h"
#include "engine/scene/Engine.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiDrawList.h"

namespace vorn {

class UiModule : public EngineModule {
public:
    /// Pointers tracked at once: the mouse and kMaxTouches fingers. Presses beyond are ignored.
    static constexpr int kMaxPointers = kMaxTouches + 1;

    /// Added with `engine.AddModule<UiModule>(engine)`; works on that engine's world and input.
    explicit UiModule(Engine& engine) : engine_(engine) {}

    /// Screen pixels the canvases scale to; sizes below 1 count as 1.
    void SetScreenSize(int width, int height);
    Vector2 screenSize() const { return screen_; }

    // --- pointer events without input devices (positions in screen pixels) ---
    /// A pointer went down: hit test, then OnPointerDown. A pointer already down is released first.
    void SendPointerDown(int pointerId, Vector2 position, int button = 0);
    /// A held pointer is at `position`: OnDrag when it moved. Ignored for pointers not down.
    void SendPointerMove(int pointerId, Vector2 position);
    /// A held pointer was released at `position`: OnPointerUp. Ignored for pointers not down.
    void SendPointerUp(int pointerId, Vector2 position);
    /// Whether the pointer is held (pressed and not yet released).
    bool IsPointerDown(int pointerId) const;
    /// The object that receives the held pointer's events; null when none or destroyed.
    GameObject* PressedObject(int pointerId) const;

    /// The topmost raycast-target graphic at a screen point, or null.
    const Graphic* Raycast(Vector2 screenPoint) const;

    // --- drawing ---
    /// Rebuilds `out` from the current scene (cleared first).
    void BuildDrawList(UiDrawList& out) const;
    /// The list built in the last Render stage.
    const UiDrawList& drawList() const { return drawList_; }

    // --- EngineModule ---
    void PointerEvents(Engine& engine) override;
    void Render(Engine& engine) override;
    void LevelUnloading(Engine& engine) override;

private:
    struct Pointer {
        int id = 0;
        bool down = false;
        int button = 0;
        Ref<GameObject> receiver;
        Vector2 pressPosition{0.0f};
        Vector2 lastPosition{0.0f};
        bool fromDevice = false; ///< pressed by the input devices (not a Send* call): they also end it
    };
    using Hook = void (Behaviour::*)(const PointerEventData&);

    void Press(int pointerId, Vector2 position, int button, bool fromDevice);
    /// The held pointer when the input devices pressed it, else null.
    Pointer* DevicePointer(int pointerId);
    Pointer* FindPointer(int pointerId);
    const Pointer* FindPointer(int pointerId) const;
    PointerEventData EventFor(const Pointer& pointer, Vector2 position) const;
    void Deliver(GameObject* receiver, Hook hook, const char* step, const PointerEventData& event);
    void ReadMouse();
    void ReadTouches();

    Engine& engine_;
    Vector2 screen_{1280.0f, 720.0f};
    std::array<Pointer, kMaxPointers> pointers_{};
    UiDrawList drawList_;
    mutable std::vector<const Canvas*> canvases_; ///< scratch for hit tests and drawing
    std::vector<Ref<Behaviour>> handlers_;        ///< scratch stack for deliveries (nested sends append)
};

} // namespace vorn
