/*
 * Loads levels and templates from JSON files written to a temporary folder and checks the world
 * that comes out. Each test starts with the same build order, two good levels and one template,
 * and adds or overwrites files as it needs. Good content must give objects with their fields,
 * references and template copies in place. Bad content must give an error and leave the running
 * level alone. Loading by name or index acts at once, while SceneManager::LoadScene() waits for
 * the end of the frame.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SceneFixture.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

/// A content tree in a temporary folder: levels/build.json, levels/*.json, templates/*.json.
struct ContentFolder {
    // The process id keeps parallel runs apart. Anything left under the same name is removed
    // first, and the folders must exist before Write(), because an ofstream does not create them.
    ContentFolder() : root(fs::temp_directory_path() / ("vorn-level-test-" + std::to_string(::getpid()))) {
        fs::remove_all(root);
        fs::create_directories(root / "levels");
        fs::create_directories(root / "templates");
    }
    ~ContentFolder() { fs::remove_all(root); }
    void Write(const std::string& relative, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before a following LoadLevel() reads it. An existing file is replaced.
        std::ofstream(root / relative) << text;
    }
    fs::path root;
};

// SceneTest is a base class, so the engine exists before content is built, and the constructor
// body can then hand the folder to it. The members go in reverse: the folder is removed before the
// engine ends.
struct LevelTest : ::testing::Test, SceneTest {
    LevelTest() {
        engine.levels().SetContentRoot(content.root);
        // The position in this list is the build index: One is 0, Two is 1. "Broken" is listed but
        // has no file until the test for broken content writes one.
        content.Write("levels/build.json", R"({"levels": ["One", "Two", "Broken"]})");
        // Holder comes before Hand and yet refers to "Holder/Hand", so references can be resolved
        // only once all the objects of the file exist. A parent, in contrast, has to come earlier
        // in the file.
        content.Write("levels/One.json", R"({"objects": [
            {"name": "Ground", "layer": "Default", "position": [0, -1, 0], "components": [{"type": "Recorder"}]},
            {"name": "Holder", "tag": "Player", "components": [
                {"type": "Linker", "Target": "Ground", "TargetRecorder": "Ground", "Speed": 4.5, "Count": 2,
                 "Flag": true, "Label": "hello", "Offset": [1, 2, 3], "Tint": "#FF000080", "Mask": ["Default", "Water"],
                 "Others": [{"template": "Crate"}, "Holder/Hand"]}]},
            {"name": "Hand", "parent": "Holder", "position": [0.5, 0, 0]},
            {"name": "Crate 1", "template": "Crate", "position": [0, 3, 0],
             "components": [{"type": "Recorder", "Counter": 5}]}
        ]})");
        content.Write("levels/Two.json", R"({"objects": [{"name": "Only"}]})");
        // The paths inside a template use the template's own names. The link to "Crate/Lid" has to
        // lead to the copy's own lid, even when the level names the copy "Crate 1".
        content.Write("templates/Crate.json", R"({"objects": [
            {"name": "Crate", "components": [{"type": "Recorder", "Counter": 1}, {"type": "Linker", "Target": "Crate/Lid"}]},
            {"name": "Lid", "parent": "Crate", "position": [0, 0.5, 0]}
        ]})");
    }
    ContentFolder content;
};

TEST_F(LevelTest, LoadsObjectsFieldsReferencesAndTemplateCopies) {
    // LoadLevel() returns the error, if there is one, so false means that the level loaded.
    ASSERT_FALSE(engine.levels().LoadLevel("One"));
    EXPECT_EQ(SceneManager::GetActiveScene().name, "One");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 0);
    GameObject* ground = world().Find("Ground");
    GameObject* holder = world().Find("Holder");
    ASSERT_TRUE(ground && holder);
    auto* link = holder->GetComponent<Linker>();
    EXPECT_EQ(link->Target.get(), ground);
    EXPECT_EQ(link->TargetRecorder.get(), ground->GetComponent<Recorder>());
    EXPECT_EQ(link->Speed, 4.5f);
    EXPECT_EQ(link->Count, 2);
    EXPECT_TRUE(link->Flag);
    EXPECT_EQ(link->Label, "hello");
    EXPECT_EQ(link->Offset, Vector3(1, 2, 3));
    // The last two hex digits of "#FF000080" are the alpha: 80 is 128 of 255.
    EXPECT_NEAR(link->Tint.a, 128 / 255.0f, 1e-6);
    // One bit for each layer: Default is bit 0 and Water bit 4, so the mask is 1 + 16 = 17.
    EXPECT_EQ(link->Mask.value, (1u << 0) | (1u << 4));
    ASSERT_EQ(link->Others.size(), 2u);
    // A {"template": ...} entry gives the template itself and not a copy placed in the world.
    EXPECT_TRUE(link->Others[0]->isTemplate());
    EXPECT_EQ(link->Others[1].get(), world().Find("Holder/Hand"));
    EXPECT_EQ(holder->tag, "Player");

    GameObject* crate = world().Find("Crate 1");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetComponent<Recorder>()->Counter, 5) << "the level's entry sets fields on the copy";
    // The link inside the copy points at the copy's child. If it still pointed into the template,
    // every crate would share one lid.
    EXPECT_EQ(crate->GetComponent<Linker>()->Target.get(), &crate->transform().GetChild(0)->gameObject());
    // The level puts the crate at y = 3 and the lid sits 0.5 above its parent.
    EXPECT_FLOAT_EQ(crate->transform().GetChild(0)->position().y, 3.5f);
    Frames(1);
    EXPECT_NE(std::find(HookLog().begin(), HookLog().end(), "Ground.Start"), HookLog().end());
}

TEST_F(LevelTest, LoadingALevelReplacesTheRunningOne) {
    ASSERT_FALSE(engine.levels().LoadLevel("One"));
    // The Ref turns false when its object is destroyed, so it can be tested after the level is
    // gone, where a plain pointer would dangle.
    Ref<GameObject> ground(world().Find("Ground"));
    ASSERT_FALSE(engine.levels().LoadLevel(1));
    EXPECT_FALSE(ground);
    EXPECT_NE(world().Find("Only"), nullptr);
    EXPECT_EQ(world().objectCount(), 1u);

    // Deferred load requested by gameplay happens at the end of the frame.
    SceneManager::LoadScene("One");
    EXPECT_NE(world().Find("Only"), nullptr);
    Frames(1);
    EXPECT_EQ(world().Find("Only"), nullptr);
    EXPECT_NE(world().Find("Ground"), nullptr);
}

TEST_F(LevelTest, BrokenContentGivesOneClearErrorAndKeepsTheRunningLevel) {
    struct Case {
        const char* text;
        const char* expected; // part of the error
    };
    // Each text is paired with a part of the message it must cause. The first two fail as JSON:
    // one is cut off, and in the other 1e999 is too large for a double. The rest parse, and fail
    // on an unknown name, a wrong type, a reference that leads nowhere or a missing "name".
    const Case cases[] = {
        {R"({"objects": [ {"name": "A"} )", "not valid JSON"},
        {R"({"objects": [ {"name": "A", "position": [1e999, 0, 0]} ]})", "not valid JSON"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "object 'A', component Nope: there is no component type 'Nope'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Linker", "Sped": 1}]}]})",
         "object 'A', component Linker, field 'Sped': Linker has no field 'Sped'"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Linker", "Speed": "fast"}]}]})",
         "field 'Speed': expected a number"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Linker", "Count": 1.5}]}]})",
         "field 'Count': expected an integer"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Linker", "Target": "Missing"}]}]})",
         "field 'Target': no object 'Missing' in this file"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Linker", "TargetRecorder": "A"}]}]})",
         "field 'TargetRecorder': 'A' has no Recorder component"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Linker", "Mask": ["Lava"]}]}]})",
         "field 'Mask': there is no layer named 'Lava'"},
        {R"({"objects": [{"name": "A", "parent": "Nobody"}]})", "field 'parent': no earlier object 'Nobody'"},
        {R"({"objects": [{"name": "A", "layer": "Lava"}]})", "field 'layer': there is no layer named 'Lava'"},
        {R"({"objects": [{"name": "A", "colour": 1}]})", "object 'A': unknown entry \"colour\""},
        {R"({"objects": [{"name": "A", "template": "NoSuchTemplate"}]})",
         "the template 'NoSuchTemplate' cannot be loaded"},
        {R"({"objects": [{"name": "A", "template": "../levels/One"}]})", "is not a usable template name"},
        {R"({"objects": [{"position": [0, 0, 0]}]})", "every object needs a \"name\""},
    };
    ASSERT_FALSE(engine.levels().LoadLevel("One"));
    size_t before = world().objectCount();
    for (const Case& c : cases) {
        // Every case writes over the same file, so the loader has to read it anew each time; a
        // remembered result would bring back the previous case's error.
        content.Write("levels/Broken.json", c.text);
        // A new capture for each case keeps the count at one error per failed load.
        LogCapture log;
        auto error = engine.levels().LoadLevel("Broken");
        ASSERT_TRUE(error.has_value()) << c.text;
        std::string message = error->ToString();
        EXPECT_NE(message.find("Broken.json"), std::string::npos) << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_EQ(log.Count("Broken.json", LogLevel::Error), 1) << message;
        // An object count equal to the one before shows both that the old level was not taken down
        // and that no half-built object such as "A" was left behind.
        EXPECT_EQ(world().objectCount(), before) << "the running level stays: " << message;
        EXPECT_EQ(SceneManager::GetActiveScene().name, "One");
    }
}

TEST_F(LevelTest, OnlyLevelsOfTheBuildOrderLoadByName) {
    // The file exists and is well formed, so the only reason to refuse it is that build.json does
    // not list it.
    content.Write("levels/Secret.json", R"({"objects": []})");
    LogCapture log;
    // Names are matched against the build order, so relative paths, absolute paths and the empty
    // name all get the same answer as an unlisted level.
    for (const char* name : {"Secret", "../templates/Crate", "/etc/passwd", ""}) {
        auto error = engine.levels().LoadLevel(name);
        ASSERT_TRUE(error.has_value()) << name;
        EXPECT_NE(error->message.find("is not in the build order"), std::string::npos);
    }
    // The build order has three entries, so the valid indices are 0 to 2.
    EXPECT_TRUE(engine.levels().LoadLevel(7).has_value());
    SceneManager::LoadScene("Secret");
    // No frame has run since LoadScene(), so the name is checked when the load is asked for and
    // not at the end of the frame.
    EXPECT_TRUE(log.Contains("not in the build order; nothing loaded"));
}

TEST_F(LevelTest, TemplatesThatReferToThemselvesAreRefused) {
    // The template's own Linker asks for the template "Loop", so finishing it would need it to be
    // finished already. The loader has to notice this and return null instead of recursing without
    // end.
    content.Write("templates/Loop.json", R"({"objects": [{"name": "Loop", "components": [
        {"type": "Linker", "Target": {"template": "Loop"}}]}]})");
    LogCapture log;
    EXPECT_EQ(engine.levels().GetTemplate("Loop"), nullptr);
    EXPECT_TRUE(log.Contains("refers to itself"));
}

} // namespace
} // namespace vorn::test
