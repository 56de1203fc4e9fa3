#pragma once
// Helpers for the animation tests: the demo character, scratch controller files, stepping, angles.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/animation/Animation.h"

namespace vorn::test {

inline std::filesystem::path ContentDir() {
    return std::filesystem::path(VORN_SOURCE_DIR) / "content" / "anim";
}

inline std::shared_ptr<const Skeleton> Humanoid() {
    static const auto skeleton = std::make_shared<const Skeleton>(HumanoidFactory::CreateSkeleton());
    return skeleton;
}

inline std::shared_ptr<const AnimatorController> CharacterController() {
    static const auto controller = LoadAnimatorController(ContentDir() / "Character.json").controller;
    return controller;
}

/// A fresh folder for controller and clip files, removed at the end of the test.
class ScratchDir {
public:
    ScratchDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("vorn_anim_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name)
            c = (c == '/' || c == ' ') ? '_' : c;
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "clips");
    }
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path Write(const std::string& relative, const std::string& text) const {
        const auto file = path_ / relative;
        std::ofstream(file) << text;
        return file;
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Runs `seconds` of updates at `dt` and returns the names of the events that fired, in order.
inline std::vector<std::string> Run(AnimatorInstance& a, float seconds, float dt = 1.0f / 60.0f) {
    std::vector<std::string> names;
    const int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i) {
        a.Update(dt);
        for (const auto& e : a.Events())
            names.push_back(e.event->function);
    }
    return names;
}

inline int Count(const std::vector<std::string>& names, const std::string& name) {
    int n = 0;
    for (const auto& s : names)
        n += s == name;
    return n;
}

/// Angle between two rotations in degrees.
inline float AngleDeg(const glm::quat& a, const glm::quat& b) {
    const glm::quat d = glm::conjugate(a) * b; // atan2 stays exact near zero, unlike acos
    const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return 2.0f * std::atan2(s, std::fabs(d.w)) * 57.29578f;
}

inline glm::quat Rot(const AnimatorInstance& a, HumanBodyBones b) {
    return a.GetPose().local[a.GetSkeleton().Bone(b)].rotation;
}

/// World pose of the instance's current local pose under `root`.
inline std::vector<RigidTransform> World(const AnimatorInstance& a, const RigidTransform& root = {}) {
    std::vector<RigidTransform> world;
    ComputeWorldPose(a.GetSkeleton(), a.GetPose(), root, world);
    return world;
}

} // namespace vorn::test
