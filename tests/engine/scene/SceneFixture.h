#pragma once
// A headless engine for scene tests, with a few small recording components.

#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace vorn::test {

/// Every hook call, in order, as "<object>.<hook>".
inline std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

class Recorder : public Behaviour {
public:
    int Counter = 0;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override {
        Note("Update");
        ++Counter;
    }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Ping() { Note("Ping"); }
    void Note(const char* hook) { HookLog().push_back(gameObject().name + "." + hook); }
};

/// Holds references of each kind, for loading and cloning tests.
class Linker : public Behaviour {
public:
    Ref<GameObject> Target;
    Ref<Transform> TargetTransform;
    Ref<Recorder> TargetRecorder;
    std::vector<Ref<GameObject>> Others;
    float Speed = 3;
    int Count = 1;
    bool Flag = false;
    std::string Label = "none";
    Vector3 Offset{0, 0, 0};
    Color Tint{1, 1, 1, 1};
    LayerMask Mask;
    int UpdatesWithTarget = 0;
    void Update() override {
        // Uses the reference unchecked, as gameplay code does.
        Target->name.size();
        ++UpdatesWithTarget;
    }
};

struct SceneTest {
    SceneTest() : engine(EngineSettings{true, false}) { HookLog().clear(); }
    Engine engine;
    World& world() { return engine.world(); }
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i)
            engine.Tick(dt);
    }
};

} // namespace vorn::test
