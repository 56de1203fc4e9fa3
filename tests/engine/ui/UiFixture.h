#pragma once
// A headless engine with the UI module and a scripted input device, a pointer-recording behaviour,
// and helpers that write small level texts of widgets.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/ScriptedInput.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiModule.h"

namespace vorn::test {

/// Every pointer hook call, in order, as "<object>.<hook>(<pointerId>)".
inline std::vector<std::string>& PointerLog() {
    static std::vector<std::string> log;
    return log;
}

/// Records its pointer hooks and the last event.
class PointerProbe : public Behaviour {
public:
    int Throws = 0; ///< 1: OnPointerDown throws a missing reference
    PointerEventData last;
    std::vector<PointerEventData> events;

    void OnPointerDown(const PointerEventData& e) override {
        Note("down", e);
        if (Throws) Require(static_cast<GameObject*>(nullptr));
    }
    void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
    void OnDrag(const PointerEventData& e) override { Note("drag", e); }

private:
    void Note(const char* hook, const PointerEventData& e) {
        last = e;
        events.push_back(e);
        PointerLog().push_back(gameObject().name + "." + hook + "(" + std::to_string(e.pointerId) + ")");
    }
};

/// An image drawn only outside a stencil mask (how a cutout widget overrides its material).
class CutoutImage : public Image {
public:
    UiMaterial materialForRendering() const override {
        UiMaterial m = material;
        m.stencilComp = UiStencilCompare::NotEqual;
        return m;
    }
};

/// The same, written as gameplay does: a copy of the normal material with "_StencilComp" set to 6.
class NamedCutout : public Image {
public:
    UiMaterial materialForRendering() const override {
        UiMaterial m = Image::materialForRendering();
        m.SetInt("_StencilComp", 6);
        return m;
    }
};

/// One object of a level text: a widget with a RectTransform anchored at the canvas's lower-left,
/// so `rect` is its screen rect at scale 1, and extra component entries (JSON objects, comma-separated).
inline std::string Widget(std::string_view name, std::string_view parent, Rect rect,
                          std::string_view components = R"({"type": "Image"}, {"type": "PointerProbe"})") {
    auto num = [](float f) { return std::to_string(f); };
    std::string s =
        R"({"name": ")" + std::string(name) + R"(", "parent": ")" + std::string(parent) +
        R"(", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],)" +
        R"( "pivot": [0, 0], "anchoredPosition": [)" + num(rect.x) + ", " + num(rect.y) +
        R"(], "sizeDelta": [)" + num(rect.width) + ", " + num(rect.height) + "]}";
    if (!components.empty()) s += ", " + std::string(components);
    return s + "]}";
}

/// A root canvas object with its Canvas settings (a JSON fragment of fields, may be empty).
inline std::string CanvasObject(std::string_view name, std::string_view fields = {}) {
    std::string s = R"({"name": ")" + std::string(name) + R"(", "components": [{"type": "Canvas")";
    if (!fields.empty()) s += ", " + std::string(fields);
    return s + "}]}";
}

struct UiTest {
    ScriptedInputDevice device;
    Engine engine{EngineSettings{true, false}};
    UiModule& ui = engine.AddModule<UiModule>(engine);

    UiTest() {
        engine.input().SetDevice(&device);
        PointerLog().clear();
    }
    World& world() { return engine.world(); }

    /// Loads a level of the given objects (JSON objects, comma-separated); returns the error text or "".
    std::string TryLoad(const std::vector<std::string>& objects) {
        std::string text = R"({"objects": [)";
        for (size_t i = 0; i < objects.size(); ++i)
            text += (i ? ",\n" : "\n") + objects[i];
        text += "]}";
        auto error = engine.levels().LoadLevelText(text, "ui-test.json", "UiTest");
        return error ? error->ToString() : std::string();
    }
    void Load(const std::vector<std::string>& objects) {
        const std::string error = TryLoad(objects);
        ASSERT_EQ(error, "");
    }
    /// The object named `name`; throws (failing the test) when there is none.
    GameObject& Get(std::string_view name) {
        GameObject* go = world().Find(name);
        if (!go) throw std::runtime_error("no object " + std::string(name));
        return *go;
    }
    template <class T> T& Get(std::string_view name) {
        T* c = Get(name).GetComponent<T>();
        if (!c) throw std::runtime_error(std::string(name) + " lacks the component asked for");
        return *c;
    }
    /// The log since the last call.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> log;
        log.swap(PointerLog());
        return log;
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine.Tick(1.0f / 60.0f);
    }
};

using Log = std::vector<std::string>;

} // namespace vorn::test
