#pragma once
// A headless engine reading content from a temporary folder, and components with one field of each
// kind the inspector edits.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/scene/Scene.h"

namespace vorn::test {

enum class TunableMode { Slow, Fast };
VORN_ENUM(TunableMode, "Slow", "Fast")

struct TunableEntry {
    std::string Tag;
    float Weight = 1;
};
VORN_RECORD(TunableEntry, VORN_FIELD(Tag), VORN_FIELD(Weight))

class Tunable : public Behaviour {
public:
    bool Flag = false;
    int Count = 1;
    float Speed = 3;
    std::string Label = "none";
    Vector3 Offset{0, 0, 0};
    Color Tint{1, 1, 1, 1};
    TunableMode Mode = TunableMode::Slow;
    LayerMask Mask;
    Ref<GameObject> Target;
    std::vector<float> Weights;
    std::vector<TunableEntry> Entries;
    int Pings = 0;
    void Ping() { ++Pings; }
};

class TunableChild : public Tunable {
public:
    float Extra = 0.5f;
};

/// A content folder of its own (levels/build.json and the files a test writes), removed afterwards.
class ContentFolder {
public:
    ContentFolder() {
        root_ = std::filesystem::temp_directory_path() /
                ("vorn-editing-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(root_ / "levels");
        std::filesystem::create_directories(root_ / "templates");
        std::filesystem::create_directories(root_ / "anim");
        Write("levels/build.json", R"({"levels": ["Test"]})");
    }
    ~ContentFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::filesystem::path& root() const { return root_; }
    /// Writes a file and moves its time stamp `age` seconds ahead, so a watcher sees it changed even
    /// within one tick of the file system's clock.
    void Write(const std::string& name, const std::string& text, int age = 0) {
        std::ofstream(root_ / name, std::ios::binary | std::ios::trunc) << text;
        if (age) {
            auto t = std::filesystem::last_write_time(root_ / name);
            std::filesystem::last_write_time(root_ / name, t + std::chrono::seconds(age));
        }
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(root_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path root_;
    static inline int counter_ = 0;
};

struct EditingTest {
    EditingTest() : engine(EngineSettings{true, false}) { engine.levels().SetContentRoot(content.root()); }
    ContentFolder content;
    Engine engine;
    World& world() { return engine.world(); }
};

} // namespace vorn::test
