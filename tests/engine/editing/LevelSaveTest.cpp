// Saving an edited object back into its level file: only its line changes, and the file loads back
// to the edited values.

#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "engine/editing/Editing.h"

namespace vorn::test {
namespace {

const char* kLevel = R"({
  "notes": "a level for saving",
  "objects": [
    {"name": "Root"},
    {"name": "Thing", "parent": "Root", "position": [1, 0, 0], "components": [{"type": "Tunable", "Tint": "#FF8800", "Speed": 2, "Target": "Root"}]},
    {"name": "Copy", "template": "Box", "position": [0, 0, 5]},
    {"name": "Last", "rotation": [0, -30, 0], "components": [{"type": "Tunable"}]}
  ]
}
)";
const char* kBox =
    R"({"objects": [{"name": "Box", "components": [{"type": "Tunable", "Count": 4, "Label": "box"}]}]})";

// A newline at the very end adds no empty last line, while blank lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

struct SaveTest : EditingTest {
    SaveTest() {
        content.Write("levels/Test.json", kLevel);
        content.Write("templates/Box.json", kBox);
        EXPECT_FALSE(engine.levels().LoadLevel("Test"));
    }
    std::filesystem::path file() const { return content.root() / "levels" / "Test.json"; }
    // Takes the full path from the root, such as "Root/Thing". The object must exist and have a
    // Tunable, since neither is checked. Writing through the returned reference changes the live
    // component without recording an edit.
    Tunable& Of(const char* path) { return *FindObjectByPath(world(), path)->GetComponent<Tunable>(); }
    // The value is JSON text, so a string needs its own quotes inside the argument. Passing the
    // edit log is what makes this an edit that Save writes, unlike an assignment through Of. A
    // failed ASSERT returns from this helper only, not from the calling test.
    void Set(const char* path, const char* field, const char* value) {
        Tunable& t = Of(path);
        auto e = WriteFieldText(t, *TypeRegistry::Of(t)->FindField(field), value, file().string(), &edits);
        ASSERT_FALSE(e) << e->ToString();
    }
    // An empty result means the save succeeded.
    std::optional<ContentError> Save(const char* path) {
        return SaveObject(*FindObjectByPath(world(), path), file(), edits);
    }
    // Filled by Set and by Pose, and read by SaveObject to tell edits from changes the game made
    // by itself.
    EditLog edits;
};

TEST(LevelSave, WhatTheGameChangedItselfIsNotSaved) {
    SaveTest t;
    // Run-time changes that were not edits: moved, counted, switched off.
    t.Of("Root/Thing").Count = 99;
    t.Of("Root/Thing").set_enabled(false);
    FindObjectByPath(t.world(), "Copy")->transform().SetLocalPosition({1, 2, 3});
    // Saves each object of the level with an empty edit log and compares the whole text, so even a
    // change in spacing would fail.
    for (const char* path : {"Root", "Root/Thing", "Copy", "Last"}) {
        SCOPED_TRACE(path);
        auto e = t.Save(path);
        ASSERT_FALSE(e) << e->ToString();
        EXPECT_EQ(t.content.Read("levels/Test.json"), kLevel);
    }
    // An edit back to the value the file has keeps the file's spelling.
    t.Set("Root/Thing", "Tint", "[1, 0.53333336, 0, 1]");
    ASSERT_FALSE(t.Save("Root/Thing"));
    EXPECT_EQ(t.content.Read("levels/Test.json"), kLevel);
}

TEST(LevelSave, EditsChangeOnlyTheObjectsLineAndLoadBack) {
    SaveTest t;
    t.Set("Root/Thing", "Speed", "4.2");
    t.Set("Root/Thing", "Label", R"("edited")");
    t.Set("Root/Thing", "Mode", R"("Fast")");
    t.Set("Root/Thing", "Entries", R"([{"Tag": "a", "Weight": 0.3}])");
    t.Of("Root/Thing").Count = 99; // the game's own change, not an edit
    GameObject& thingObject = *FindObjectByPath(t.world(), "Root/Thing");
    thingObject.transform().SetLocalPosition({2, 0.5f, 0});
    // Moving the transform records nothing; this call is what marks the pose as edited. The test
    // above moves Copy without it and expects no change in the file.
    t.edits.Pose(thingObject);
    ASSERT_FALSE(t.Save("Root/Thing"));

    const auto before = Lines(kLevel);
    const auto after = Lines(t.content.Read("levels/Test.json"));
    // Must hold before the loop, which uses the indices of one list on the other.
    ASSERT_EQ(after.size(), before.size());
    // Index 4 is the line of Thing, the one line that may differ.
    for (size_t i = 0; i < before.size(); ++i)
        if (i != 4) {
            EXPECT_EQ(after[i], before[i]) << "line " << i;
        }
    const std::string& line = after[4];
    EXPECT_NE(line.find(R"("position": [2, 0.5, 0])"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("Tint": "#FF8800")"), std::string::npos) << line; // the file's spelling stays
    EXPECT_NE(line.find(R"("Speed": 4.2)"), std::string::npos) << line;      // not 4.19999980926513671875
    EXPECT_NE(line.find(R"("Label": "edited")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("Entries": [{"Tag": "a", "Weight": 0.3}])"), std::string::npos) << line;
    EXPECT_EQ(line.find("Offset"), std::string::npos) << "unedited fields are not written: " << line;
    // Count is 99 in memory, but it was set past the edit log and the file had no Count here, so
    // none may appear.
    EXPECT_EQ(line.find("Count"), std::string::npos) << line;

    // A second engine reads the same folder, so the values below come from the saved file and not
    // from the objects that were edited.
    EditingTest reloaded;
    reloaded.engine.levels().SetContentRoot(t.content.root());
    ASSERT_FALSE(reloaded.engine.levels().LoadLevel("Test"));
    GameObject* thing = FindObjectByPath(reloaded.world(), "Root/Thing");
    ASSERT_NE(thing, nullptr);
    const Tunable& edited = *thing->GetComponent<Tunable>();
    EXPECT_FLOAT_EQ(edited.Speed, 4.2f);
    EXPECT_EQ(edited.Label, "edited");
    EXPECT_EQ(edited.Mode, TunableMode::Fast);
    ASSERT_EQ(edited.Entries.size(), 1u);
    EXPECT_FLOAT_EQ(edited.Entries[0].Weight, 0.3f);
    // The file holds the reference as the text "Root"; after loading it must point to the object
    // in the new world, not in the old one.
    EXPECT_EQ(edited.Target.get(), FindObjectByPath(reloaded.world(), "Root"));
    EXPECT_FLOAT_EQ(thing->transform().localPosition().y, 0.5f);
}

TEST(LevelSave, ATemplateCopyGetsOnlyWhatDiffersFromItsTemplate) {
    SaveTest t;
    t.Set("Copy", "Count", "9");
    GameObject& copy = *FindObjectByPath(t.world(), "Copy");
    copy.transform().SetLocalRotation(Euler(0, -45, 0));
    // Records the pose, yet the position is unchanged and keeps its text in the line; only the
    // rotation is added.
    t.edits.Pose(copy);
    ASSERT_FALSE(t.Save("Copy"));
    const std::string line = Lines(t.content.Read("levels/Test.json"))[5];
    // Compares the full line, including the indent and the comma at the end. Label is absent
    // because its value comes from the template.
    EXPECT_EQ(line,
              R"(    {"name": "Copy", "template": "Box", "position": [0, 0, 5], "rotation": [0, -45, 0], )"
              R"("components": [{"type": "Tunable", "Count": 9}]},)");

    EditingTest reloaded;
    reloaded.engine.levels().SetContentRoot(t.content.root());
    ASSERT_FALSE(reloaded.engine.levels().LoadLevel("Test"));
    const Tunable& c = *reloaded.world().Find("Copy")->GetComponent<Tunable>();
    // Count 9 comes from the level file and overrides the template's 4, while Label still comes
    // from Box.
    EXPECT_EQ(c.Count, 9);
    EXPECT_EQ(c.Label, "box");
}

TEST(LevelSave, ObjectsNotInTheFileAreRefusedAndTheFileStays) {
    SaveTest t;
    // Created at run time, so the level file has no entry that could be rewritten.
    GameObject& spawned = t.world().CreateGameObject("Spawned");
    auto e = SaveObject(spawned, t.file(), t.edits);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->object, "Spawned");
    EXPECT_EQ(t.content.Read("levels/Test.json"), kLevel);

    // Broken on disk after the level was loaded. The save has to notice the present state of the
    // file and must leave it as it is, not overwrite it with the loaded level.
    t.content.Write("levels/Test.json", "{ broken");
    t.Set("Last", "Count", "2");
    e = t.Save("Last");
    ASSERT_TRUE(e);
    EXPECT_NE(e->message.find("not valid JSON"), std::string::npos);
    EXPECT_EQ(t.content.Read("levels/Test.json"), "{ broken");
}

TEST(LevelSave, NumbersPrintShortAndReadBackTheSame) {
    // Mixes floats widened to double with doubles that no float can hold exactly, such as 0.1 and
    // 1.0 / 3.0, so that both branches below run.
    const double values[] = {0, 1, -30, 0.42, 0.1f, 4.2f, 1e-7f, 12345.678f, 0.1, 1.0 / 3.0, -2.5e10};
    for (double v : values) {
        const std::string text = FormatNumber(v);
        const double back = std::strtod(text.c_str(), nullptr);
        // A value that survives the trip through float only has to give back the same float: 0.1f
        // may print as 0.1, although that reads back as a slightly different double. Other values
        // must return exactly as doubles.
        if (static_cast<double>(static_cast<float>(v)) == v)
            EXPECT_EQ(static_cast<float>(back), static_cast<float>(v)) << text;
        else
            EXPECT_EQ(back, v) << text;
        EXPECT_LE(text.size(), 24u) << text;
    }
    // Widened to double, 0.42f is about 0.41999998688697815; the short form is wanted because it
    // still gives the same float.
    EXPECT_EQ(FormatNumber(static_cast<double>(0.42f)), "0.42");
    EXPECT_EQ(FormatNumber(-30.0), "-30");
}

} // namespace
} // namespace vorn::test
