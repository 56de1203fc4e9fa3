// Saving objects of the shipped Hub back to its file: untouched objects leave the file byte for byte,
// an edited one changes its own line only and loads back edited.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "apps/vorn/Modules.h"
#include "engine/editing/Editing.h"
#include "engine/platform/Paths.h"
#include "engine/scene/Scene.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings untranslated, so comparing two results compares the files byte
// for byte. A file that cannot be opened gives an empty string.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Copies the whole content tree to a temporary directory, so saving never touches the shipped
// level. The process id keeps parallel test processes apart, but two copies alive in one process
// would share the directory. Declare it before the HubGame that reads from it, so that it is
// removed last.
struct HubCopy {
    HubCopy() {
        root = fs::temp_directory_path() / ("vorn-hub-save-" + std::to_string(getpid()));
        // Without this, files left by an earlier run with the same id would make the copy fail, as
        // fs::copy reports an existing file as an error by default.
        fs::remove_all(root);
        fs::copy(ContentRoot(), root, fs::copy_options::recursive);
        file = root / "levels" / "Hub.json";
        original = Read(file);
    }
    ~HubCopy() { fs::remove_all(root); }
    fs::path root, file;
    std::string original;
};

// The constructor cannot assert, so it keeps the outcome of the load in a flag that each test
// checks before using the world.
struct HubGame {
    explicit HubGame(const fs::path& root) : engine(EngineSettings{true, true}) {
        AddGameModules(engine);
        engine.levels().SetContentRoot(root);
        loaded = !engine.levels().LoadLevel("Hub");
    }
    Engine engine;
    bool loaded = false;
};

TEST(HubSave, EveryObjectSavedAfterEditsBackToItsValuesLeavesTheFileAsItWas) {
    HubCopy hub;
    HubGame game(hub.root);
    ASSERT_TRUE(game.loaded);
    const auto doc = nlohmann::json::parse(hub.original);
    int saved = 0;
    // The entries come from the text read before any save, so the loop does not depend on what the
    // saves write.
    for (const auto& entry : doc["objects"]) {
        std::string path = entry["name"].get<std::string>();
        // An entry named "Crate 6" with the parent "World" is looked up as "World/Crate 6".
        if (entry.contains("parent")) path = entry["parent"].get<std::string>() + "/" + path;
        GameObject* object = FindObjectByPath(game.engine.world(), path);
        ASSERT_NE(object, nullptr) << path;
        // Every field of every component and the pose "edited" to the value it has: whatever the
        // file says of them reads back the same, so the file keeps its bytes.
        EditLog edits;
        edits.Pose(*object);
        // Only fields whose quoted name occurs in the entry are logged as edited. The quotes keep
        // "Speed" from matching inside a longer name, but the search covers the whole entry, so a
        // name shared by two components marks it in both.
        for (const auto& c : object->components())
            if (const ComponentType* type = TypeRegistry::Of(*c))
                for (const FieldInfo* f : type->AllFields())
                    if (entry.dump().find("\"" + f->name + "\"") != std::string::npos) edits.Field(*c, *f);
        auto e = SaveObject(*object, hub.file, edits);
        ASSERT_FALSE(e) << e->ToString();
        ++saved;
    }
    // Guards against an empty pass: with no objects saved, the file would be unchanged as well.
    EXPECT_GT(saved, 20);
    EXPECT_EQ(Read(hub.file), hub.original);
    // HubCopy deletes its directory at the end of the test, so setting this variable to any value
    // keeps the saved level for inspection.
    if (getenv("VORN_KEEP"))
        fs::copy_file(hub.file, "/tmp/hub-saved.json", fs::copy_options::overwrite_existing);
}

TEST(HubSave, AnEditedTemplateCopyKeepsItsEditAcrossALoad) {
    HubCopy hub;
    {
        // This engine is gone by the end of the block, so the later load can only get the edit
        // from the file.
        HubGame game(hub.root);
        ASSERT_TRUE(game.loaded);
        GameObject* player = game.engine.world().Find("Player");
        ASSERT_NE(player, nullptr);
        Component* controller = nullptr;
        for (const auto& c : player->components())
            if (TypeRegistry::Of(*c) && TypeRegistry::Of(*c)->name == "ThirdPersonController")
                controller = c.get();
        ASSERT_NE(controller, nullptr);
        const FieldInfo* speed = TypeRegistry::Of(*controller)->FindField("Speed");
        EditLog edits;
        // The write records the field in the log, and that same log tells SaveObject what was
        // edited.
        ASSERT_FALSE(WriteFieldText(*controller, *speed, "4.5", hub.file.string(), &edits));
        ASSERT_FALSE(SaveObject(*player, hub.file, edits));
    }
    const std::string saved = Read(hub.file);
    EXPECT_NE(saved.find(R"("type": "ThirdPersonController", "Speed": 4.5)"), std::string::npos);
    // One line differs: the player's.
    std::stringstream a(hub.original), b(saved);
    // Lines are compared by position, so one inserted above others would shift them and raise the
    // count.
    int differing = 0;
    for (std::string x, y; std::getline(a, x) && std::getline(b, y);)
        differing += x != y;
    EXPECT_EQ(differing, 1);

    HubGame again(hub.root);
    ASSERT_TRUE(again.loaded);
    GameObject* player = again.engine.world().Find("Player");
    for (const auto& c : player->components())
        if (TypeRegistry::Of(*c) && TypeRegistry::Of(*c)->name == "ThirdPersonController") {
            // Exact comparison is fine here because 4.5 has an exact binary form.
            EXPECT_EQ(ReadField(*c, *TypeRegistry::Of(*c)->FindField("Speed")), 4.5);
        }
}

TEST(EditorPresentation, GameComponentsDeclareTheirGroupsRangesAndReadOnlyState) {
    struct Case {
        const char* type;
        const char* field;
        const char* header; ///< "" = none starts here
        double min, max;    ///< equal = no range
        bool readOnly;
    };
    const Case cases[] = {
        {"ThirdPersonController", "Speed", "Movement Settings", 0, 0, false},
        {"ThirdPersonController", "WhatIsGround", "Ground Check Settings", 0, 0, false},
        {"ThirdPersonController", "Health", "States", 0, 0, false},
        {"ThirdPersonController", "IsGrounded", "", 0, 0, true},
        {"Weapon", "WeaponName", "Weapon Setting", 0, 0, false},
        {"Weapon", "BulletsPerMagazine", "", 1, 200, false},
        {"Weapon", "Precision", "", 0.1, 50, false},
        {"Weapon", "LossOfAccuracyPerShot", "", 0.01, 1, false},
        {"Weapon", "RecoilForce", "", 0, 0.3, false},
        {"Weapon", "RecoilForceRotation", "", 0, 100, false},
        {"Weapon", "SliderMovementOffset", "", 0, 0.1, false},
        {"Weapon", "GizmosVisualizationSettings", "Gizmo View", 0, 0, false},
        {"Bullet", "BulletVelocity", "Bullet Settings", 0, 0, false},
        {"Vehicle", "MotocycleAngleMax", "Motorcycle Settings", 0, 0, false},
        {"Vehicle", "IsOn", "Vehicle Stats", 0, 0, true},
        {"CamPivotController", "MinRotation", "Camera Rotation Limit", 0, 0, false},
        {"GameManagerAndUI", "DisplayHeatlhBar", "Player Stats", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "." + c.field);
        const ComponentType* type = TypeRegistry::Find(c.type);
        // A missing type or field ends the test, because the checks below dereference both; a
        // wrong value is reported and the table goes on.
        ASSERT_NE(type, nullptr);
        const FieldInfo* field = type->FindField(c.field);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->editor.header, c.header);
        // Equal limits in a row mean that the field must have no range: Speed with 0 and 0 expects
        // none, Precision with 0.1 and 50 expects one.
        EXPECT_EQ(field->editor.hasRange, c.min != c.max);
        if (c.min != c.max) {
            // The comparison allows only a few units in the last place of a double, so a limit of
            // 0.1 that had passed through a float would not match.
            EXPECT_DOUBLE_EQ(field->editor.min, c.min);
            EXPECT_DOUBLE_EQ(field->editor.max, c.max);
        }
        EXPECT_EQ(field->editor.readOnly, c.readOnly);
    }
    // The fracture tool's authoring command is a button.
    const ComponentType* fracture = TypeRegistry::Find("FractureTool");
    ASSERT_NE(fracture, nullptr);
    EXPECT_NE(fracture->FindMethod("DestroyMesh"), nullptr);
    const ComponentType* comment = TypeRegistry::Find("CommentTool");
    ASSERT_NE(comment, nullptr);
    EXPECT_NE(comment->FindField("Comment"), nullptr);
}

} // namespace
} // namespace vorn
