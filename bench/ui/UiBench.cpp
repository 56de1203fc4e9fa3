// One UI frame with 100 widgets: pointer delivery (a finger dragging across the widgets, a mouse
// press and release every few frames) and the draw list, per engine tick; heap allocations counted.

#define VORN_COUNT_ALLOCATIONS_DEFINE
#include "common/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include "engine/input/ScriptedInput.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiModule.h"

namespace vorn {
namespace {

/// Counts pointer events; a stand-in for the on-screen buttons and sticks.
class Counter : public Behaviour {
public:
    void OnPointerDown(const PointerEventData&) override { ++downs; }
    void OnPointerUp(const PointerEventData&) override { ++ups; }
    void OnDrag(const PointerEventData& e) override { moved += e.delta.x; }
    int downs = 0, ups = 0;
    float moved = 0;
};

struct HundredWidgets {
    ScriptedInputDevice device;
    Engine engine{EngineSettings{true, false}};
    UiModule& ui = engine.AddModule<UiModule>(engine);

    /// `sceneObjects`: objects outside the UI (a level's props), which the canvas search walks past.
    explicit HundredWidgets(int sceneObjects = 0) {
        engine.input().SetDevice(&device);
        World& world = engine.world();
        for (int i = 0; i < sceneObjects; ++i) {
            GameObject& prop = world.CreateGameObject("Prop");
            prop.AddComponent<Counter>().set_enabled(false);
        }
        GameObject& canvas = world.CreateGameObject("Canvas");
        canvas.AddComponent<Canvas>();
        // 10 panels of 9 buttons (image + text label on a child) and a panel image each: 100 widgets
        // with images, 90 labels.
        for (int p = 0; p < 10; ++p) {
            GameObject& panel = world.CreateGameObject("Panel " + std::to_string(p));
            panel.transform().SetParent(&canvas.transform(), false);
            auto& prt = panel.AddComponent<RectTransform>();
            prt.anchorMin = prt.anchorMax = prt.pivot = Vector2(0.0f);
            prt.anchoredPosition = Vector2(float(p % 5) * 250.0f, float(p / 5) * 350.0f);
            prt.sizeDelta = Vector2(240, 340);
            panel.AddComponent<Image>().color = Color(0, 0, 0, 0.3f);
            panel.AddComponent<CanvasGroup>().alpha = 0.9f;
            for (int b = 0; b < 9; ++b) {
                GameObject& button = world.CreateGameObject("Button");
                button.transform().SetParent(&panel.transform(), false);
                auto& rt = button.AddComponent<RectTransform>();
                rt.anchorMin = rt.anchorMax = rt.pivot = Vector2(0.0f);
                rt.anchoredPosition = Vector2(float(b % 3) * 80.0f, float(b / 3) * 110.0f);
                rt.sizeDelta = Vector2(75, 100);
                auto& image = button.AddComponent<Image>();
                image.sprite = b % 2 ? "button" : "button_pressed";
                image.fillMethod = b == 0 ? ImageFillMethod::Radial360 : ImageFillMethod::None;
                image.fillAmount = 0.6f;
                button.AddComponent<Counter>();
                GameObject& label = world.CreateGameObject("Label");
                label.transform().SetParent(&button.transform(), false);
                label.AddComponent<Text>().text = "Button " + std::to_string(b);
            }
        }
        for (int i = 0; i < 10; ++i)
            Frame(i);
    }

    /// Finger 0 sweeps across the screen; the mouse clicks every fourth frame.
    void Frame(long long i) {
        const float x = float(i % 1200) + 10.0f;
        if (i % 600 == 0) {
            device.TouchUp(0);
            device.TouchDown(0, {x, 100});
        } else {
            device.TouchMove(0, {x, 100 + float(i % 7)});
        }
        device.SetMousePosition({float((i * 37) % 1250), float((i * 53) % 700)});
        if (i % 4 == 0) device.Press(KeyCode::Mouse0);
        if (i % 4 == 2) device.Release(KeyCode::Mouse0);
        engine.Tick(1.0f / 60);
    }
};

void BM_UiFrameHundredWidgets(benchmark::State& state) {
    HundredWidgets scene(static_cast<int>(state.range(0)));
    long long frame = 10;
    const long long before = bench::Allocations();
    for (auto _ : state)
        scene.Frame(frame++);
    const long long allocations = bench::Allocations() - before;
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["draw_commands"] = double(scene.ui.drawList().size());
}
BENCHMARK(BM_UiFrameHundredWidgets)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

/// The draw list alone, rebuilt into a list that has grown.
void BM_UiDrawListHundredWidgets(benchmark::State& state) {
    HundredWidgets scene;
    UiDrawList list;
    scene.ui.BuildDrawList(list);
    const long long before = bench::Allocations();
    for (auto _ : state) {
        scene.ui.BuildDrawList(list);
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["allocs_per_build"] = double(bench::Allocations() - before) / double(state.iterations());
}
BENCHMARK(BM_UiDrawListHundredWidgets)->Unit(benchmark::kMicrosecond);

/// A hit test at a point over the widgets (what each press costs).
void BM_UiRaycastHundredWidgets(benchmark::State& state) {
    HundredWidgets scene;
    long long i = 0;
    const long long before = bench::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.ui.Raycast({float((i * 37) % 1250), float((i * 53) % 700)}));
        ++i;
    }
    state.counters["allocs_per_hit_test"] =
        double(bench::Allocations() - before) / double(state.iterations());
}
BENCHMARK(BM_UiRaycastHundredWidgets)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vorn

BENCHMARK_MAIN();
