#pragma once
// A headless engine with the animation module and the demo character built in code.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/animation/Animation.h"
#include "engine/platform/Log.h"
#include "engine/scene/Scene.h"

namespace vorn::test {

struct AnimatorWorld {
    AnimatorWorld() : engine(EngineSettings{true, false}) { engine.AddModule<AnimationModule>(); }
    LogCapture quiet; ///< the demo clips' events have no receivers here: keep their errors off the console
    Engine engine;
    World& world() { return engine.world(); }

    /// A character object with a HumanoidBody and an Animator on `controllerName`.
    Animator& Character(const std::string& controllerName = "Character",
                        const Vector3& position = Vector3(0)) {
        GameObject& go = world().CreateGameObject("Character");
        go.transform().SetPosition(position);
        go.AddComponent<HumanoidBody>();
        Animator& a = go.AddComponent<Animator>();
        a.SetController(controllerName);
        return a;
    }
    /// A character with a controller given as text (file name `name`.json for messages).
    Animator& CharacterWith(const std::string& json, const std::string& name = "Test") {
        Animator& a = Character("");
        auto r = ParseAnimatorController(json, std::filesystem::path("/virtual/anim") / (name + ".json"));
        EXPECT_TRUE(r) << r.error;
        a.SetControllerAsset(r.controller);
        return a;
    }
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            engine.Tick(dt);
    }
    /// Ticks until the base layer plays `state` (at most `maxFrames`); true when it got there.
    bool FramesUntil(Animator& a, const char* state, int maxFrames = 240, int layer = 0) {
        for (int i = 0; i < maxFrames; ++i) {
            if (a.GetCurrentAnimatorStateInfo(layer).IsName(state) && !a.IsInTransition(layer)) return true;
            engine.Tick(1.0f / 60.0f);
        }
        return a.GetCurrentAnimatorStateInfo(layer).IsName(state);
    }
};

/// Points the content root at a scratch folder while alive (files under anim/).
class ScratchContent {
public:
    ScratchContent() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("vorn_animc_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name)
            c = (c == '/' || c == ' ') ? '_' : c;
        root_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "anim" / "clips");
        if (const char* old = std::getenv("VORN_CONTENT_DIR")) previous_ = old;
        setenv("VORN_CONTENT_DIR", root_.c_str(), 1);
        AnimationModule::ClearControllerCache();
    }
    ~ScratchContent() {
        if (previous_)
            setenv("VORN_CONTENT_DIR", previous_->c_str(), 1);
        else
            unsetenv("VORN_CONTENT_DIR");
        AnimationModule::ClearControllerCache();
        std::filesystem::remove_all(root_);
    }
    ScratchContent(const ScratchContent&) = delete;
    ScratchContent& operator=(const ScratchContent&) = delete;
    void Write(const std::string& relative, const std::string& text) const {
        std::ofstream(root_ / relative) << text;
    }

private:
    std::filesystem::path root_;
    std::optional<std::string> previous_;
};

inline float Degrees(const Quaternion& a, const Quaternion& b) {
    return Angle(a, b);
}

} // namespace vorn::test
