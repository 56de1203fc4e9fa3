// Content edited while the game runs comes back in; a broken file leaves the running game as it was.

#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "engine/animation/AnimationModule.h"
#include "engine/editing/HotReload.h"
#include "engine/platform/Log.h"

namespace vorn::test {
namespace {

// Thing carries its Tunable inline while Copy takes its own from the Box template, so a test can
// tell a level edit from a template edit. Tests search this text for "Count": 1, so its spelling
// matters.
const char* kLevel = R"({"objects": [{"name": "Thing", "components": [{"type": "Tunable", "Count": 1}]},
                                     {"name": "Copy", "template": "Box"}]})";
const char* kBox = R"({"objects": [{"name": "Box", "components": [{"type": "Tunable", "Label": "old"}]}]})";
const char* kInput = R"({"entries": [{"name": "Jump", "type": "keyOrMouseButton", "positive": "Space"}]})";

struct ReloadTest : EditingTest {
    // Each test builds its HotReload after this constructor has run, so the files written here are
    // the state that later edits are measured against.
    ReloadTest() {
        content.Write("levels/Test.json", kLevel);
        content.Write("templates/Box.json", kBox);
        content.Write("input.json", kInput);
        // LoadSettings returns the error text, so empty means success; LoadLevel returns something
        // that is true on failure.
        EXPECT_TRUE(engine.input().LoadSettings((content.root() / "input.json").string()).empty());
        EXPECT_FALSE(engine.levels().LoadLevel("Test"));
    }
    // Looks the object up on each call, so after a reload it reads the current level and not a
    // component held from before. Thing must exist, as the result is not checked for null.
    int Count() { return world().Find("Thing")->GetComponent<Tunable>()->Count; }
    std::string CopyLabel() { return world().Find("Copy")->GetComponent<Tunable>()->Label; }
};

TEST(HotReload, AnEditedLevelIsReloadedAndABrokenOneKeepsTheGame) {
    ReloadTest t;
    HotReload reload(t.engine);
    EXPECT_EQ(reload.Check(), 0); // nothing changed yet

    std::string edited = kLevel;
    // The length 10 covers exactly "Count": 1 with its quotes and the space. If find missed,
    // replace would throw std::out_of_range.
    edited.replace(edited.find("\"Count\": 1"), 10, "\"Count\": 5");
    t.content.Write("levels/Test.json", edited, 2);
    EXPECT_EQ(reload.Check(), 1);
    EXPECT_EQ(t.Count(), 5);
    EXPECT_EQ(reload.Check(), 0); // seen once

    struct Broken {
        const char* text;
        const char* named; ///< what the one error must name
    };
    // The three texts fail at different depths: the first does not parse, the second gives a
    // number field a string, the third names an unknown component type.
    const Broken broken[] = {
        {"{ \"objects\": [", "not valid JSON"},
        {R"({"objects": [{"name": "Thing", "components": [{"type": "Tunable", "Count": "many"}]}]})",
         "Count"},
        {R"({"objects": [{"name": "Thing", "components": [{"type": "Nope"}]}]})", "Nope"},
    };
    int age = 4;
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.text);
        // Held across Check to show that the object itself survived. Count alone would not prove
        // it, since a level rebuilt from the last good file would also give 5.
        Ref<GameObject> before = t.world().Find("Thing");
        t.content.Write("levels/Test.json", b.text, age += 2);
        // A rejected file does not count as a reload; the failure shows only in lastError().
        EXPECT_EQ(reload.Check(), 0);
        EXPECT_NE(reload.lastError().find("Test.json"), std::string::npos) << reload.lastError();
        EXPECT_NE(reload.lastError().find(b.named), std::string::npos) << reload.lastError();
        // The running level is the same one, objects and values.
        EXPECT_TRUE(before.get());
        EXPECT_EQ(t.Count(), 5);
        // Runs a frame after the refusal, so the kept level is also shown to go on ticking.
        t.engine.Tick(0.02f);
    }
    // Fixing the file brings it in.
    t.content.Write("levels/Test.json", kLevel, age += 2);
    EXPECT_EQ(reload.Check(), 1);
    EXPECT_EQ(t.Count(), 1);
    // A successful reload also wipes the error left by the last broken file.
    EXPECT_TRUE(reload.lastError().empty());
}

TEST(HotReload, ATemplateIsCheckedBeforeTheLevelUsesIt) {
    ReloadTest t;
    HotReload reload(t.engine);
    // This is valid JSON with a known component, but Label is a string field and gets a number, so
    // the check must go as far as the field values.
    t.content.Write("templates/Box.json",
                    R"({"objects": [{"name": "Box", "components": [{"type": "Tunable", "Label": 3}]}]})", 2);
    EXPECT_EQ(reload.Check(), 0);
    EXPECT_NE(reload.lastError().find("Box.json"), std::string::npos) << reload.lastError();
    EXPECT_NE(reload.lastError().find("Label"), std::string::npos) << reload.lastError();
    EXPECT_EQ(t.CopyLabel(), "old");
    // The template the running level spawns from is still the old one.
    GameObject* box = t.engine.levels().GetTemplate("Box");
    // Stops the test here, because the next line dereferences the pointer.
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetComponent<Tunable>()->Label, "old");

    t.content.Write("templates/Box.json",
                    R"({"objects": [{"name": "Box", "components": [{"type": "Tunable", "Label": "new"}]}]})",
                    4);
    // One changed file counts as one, although both the template and the Copy made from it change.
    EXPECT_EQ(reload.Check(), 1);
    EXPECT_EQ(t.CopyLabel(), "new");
    EXPECT_EQ(t.engine.levels().GetTemplate("Box")->GetComponent<Tunable>()->Label, "new");
}

TEST(HotReload, AnotherLevelOrANewFileIsNotAnEdit) {
    ReloadTest t;
    t.content.Write("levels/build.json", R"({"levels": ["Test", "Next"]})");
    t.content.Write("levels/Next.json", R"({"objects": [{"name": "Elsewhere"}]})");
    t.engine.levels().LoadBuildOrder();
    // Built while Test is still the current level, so the switch to Next happens without the
    // reloader being told.
    HotReload reload(t.engine);
    ASSERT_FALSE(t.engine.levels().LoadLevel("Next")); // a level transition
    t.content.Write("templates/Fresh.json", R"({"objects": [{"name": "Fresh"}]})");
    // Neither the level switch nor Fresh.json, which first appears after the reloader was built,
    // may count as an edit.
    EXPECT_EQ(reload.Check(), 0);
    EXPECT_NE(t.world().Find("Elsewhere"), nullptr);
    // Spawned exists only in memory, so a restart of Next would lose it. Elsewhere could not show
    // this, because a restart would create it again from the file.
    t.world().CreateGameObject("Spawned");
    EXPECT_EQ(reload.Check(), 0);
    EXPECT_NE(t.world().Find("Spawned"), nullptr) << "the new level was restarted";
    // Its file is watched from now on.
    t.content.Write("levels/Next.json", R"({"objects": [{"name": "Edited"}]})", 2);
    EXPECT_EQ(reload.Check(), 1);
    EXPECT_NE(t.world().Find("Edited"), nullptr);
}

// Builds a controller with one state whose name is also the default state, so the two always
// agree. Different names give different but equally valid files. The name is pasted in unescaped,
// so it must hold no quotes or backslashes.
std::string Controller(const char* state) {
    return std::string(R"({"parameters": [], "clips": {"swing": {"length": 0.5, "loop": true,
        "bones": {"Spine": [[0, 0, 0, 0], [0.5, 0, 0, 0]]}}},
        "layers": [{"name": "Base", "defaultState": ")") +
           state + R"(", "states": [{"name": ")" + state + R"(", "clip": "swing"}]}]})";
}

TEST(HotReload, AControllerIsCheckedBeforeTheCachedOneIsDropped) {
    ReloadTest t;
    // Animators find controllers under the process's content root.
    struct ContentDir {
        explicit ContentDir(const std::filesystem::path& p) { setenv("VORN_CONTENT_DIR", p.c_str(), 1); }
        ~ContentDir() {
            unsetenv("VORN_CONTENT_DIR");
            AnimationModule::ClearControllerCache();
        }
    } dir(t.content.root());
    t.content.Write("anim/Swing.json", Controller("A"));
    // Empties the cache so that the load below reads the file just written and not an entry left
    // from earlier.
    AnimationModule::ClearControllerCache();
    auto first = AnimationModule::LoadController("Swing");
    ASSERT_NE(first, nullptr);
    HotReload reload(t.engine);

    // Parses as JSON but names a default state that the layer does not define, so only a check of
    // the contents can refuse it.
    t.content.Write("anim/Swing.json", R"({"layers": [{"name": "Base", "defaultState": "Nowhere"}]})", 2);
    EXPECT_EQ(reload.Check(), 0);
    EXPECT_NE(reload.lastError().find("Swing.json"), std::string::npos) << reload.lastError();
    EXPECT_EQ(AnimationModule::LoadController("Swing"), first) << "the good controller stays";

    t.content.Write("anim/Swing.json", Controller("B"), 4);
    EXPECT_EQ(reload.Check(), 1);
    auto second = AnimationModule::LoadController("Swing");
    ASSERT_NE(second, nullptr);
    // Compares identity, not content: the accepted file must lead to a newly loaded controller in
    // place of the cached one.
    EXPECT_NE(second, first);
}

TEST(HotReload, TheInputTableIsSwappedOnlyForAGoodFile) {
    ReloadTest t;
    HotReload reload(t.engine);
    ASSERT_TRUE(t.engine.input().HasVirtual("Jump"));
    t.content.Write("input.json", R"({"entries": [{"name": "Fly", "type": "nonsense"}]})", 2);
    EXPECT_EQ(reload.Check(), 0);
    EXPECT_FALSE(reload.lastError().empty());
    // The old name still answers and the new one does not, so nothing from the refused file was
    // merged in.
    EXPECT_TRUE(t.engine.input().HasVirtual("Jump"));
    EXPECT_FALSE(t.engine.input().HasVirtual("Fly"));

    t.content.Write("input.json",
                    R"({"entries": [{"name": "Fly", "type": "keyOrMouseButton", "positive": "F"}]})", 4);
    EXPECT_EQ(reload.Check(), 1);
    EXPECT_TRUE(t.engine.input().HasVirtual("Fly"));
    // Jump is not in the new file and has to vanish: a good file replaces the whole table and is
    // not added to it.
    EXPECT_FALSE(t.engine.input().HasVirtual("Jump"));
}

TEST(HotReload, TheReloadKeyRestartsTheLevelAndPollWaitsForItsInterval) {
    ReloadTest t;
    HotReload reload(t.engine);
    t.world().Find("Thing")->GetComponent<Tunable>()->Count = 42; // changed in play, not on disk
    // Works without any file change: the level is built again from disk, which takes Count from 42
    // back to 1.
    EXPECT_TRUE(reload.ReloadNow());
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(reload.reloads(), 1);

    reload.interval = 0.5f;
    std::string edited = kLevel;
    edited.replace(edited.find("\"Count\": 1"), 10, "\"Count\": 3");
    t.content.Write("levels/Test.json", edited, 2);
    // Poll adds up the time it is given. 0.3 is below the interval of 0.5, so the edit is not
    // picked up yet; the second call makes 0.6 and triggers the check.
    reload.Poll(0.3f);
    EXPECT_EQ(t.Count(), 1);
    reload.Poll(0.3f);
    EXPECT_EQ(t.Count(), 3);
}

} // namespace
} // namespace vorn::test
