// The inspector's field path gives what the level loader gives, values and errors alike.

#include <gtest/gtest.h>

#include "EditingFixture.h"
#include "engine/editing/Editing.h"

namespace vorn::test {
namespace {

// Only a label here, since the tests pass the level text directly. The loader and WriteFieldText
// get the same one, so their error texts can be compared as a whole.
const std::string kFile = "levels/Test.json";

/// A level with "Other" and "Thing" (a Tunable); `extra` goes into Thing's component entry.
std::string LevelWith(const std::string& extra) {
    // With extra set to "Count": 7 the component reads {"type": "Tunable", "Count": 7}. When extra
    // is empty the comma must go too, or the JSON would be invalid.
    return R"({"objects": [{"name": "Other"}, {"name": "Thing", "components": [{"type": "Tunable")" +
           (extra.empty() ? "" : ", " + extra) + "}]}]}";
}

// Call it only after a level with "Thing" has loaded. The component belongs to the world, so the
// reference is good only as long as the EditingTest that owns it.
Tunable& ThingOf(World& world) {
    GameObject* thing = world.Find("Thing");
    EXPECT_NE(thing, nullptr);
    return *thing->GetComponent<Tunable>();
}

TEST(FieldEdit, DecorationsDescribeTheFieldTheyPrecede) {
    const ComponentType* type = TypeRegistry::Find("TunableChild");
    ASSERT_NE(type, nullptr);
    auto fields = type->AllFields();
    auto field = [&](const char* name) -> const FieldEditorInfo& {
        for (const FieldInfo* f : fields)
            if (f->name == name) return f->editor;
        ADD_FAILURE() << "no field " << name;
        // The lambda returns a reference, so an unknown name still needs an object that outlives
        // the call. The failure is already recorded, and the test goes on with empty values.
        static FieldEditorInfo none;
        return none;
    };
    EXPECT_EQ(fields.front()->name, "Flag"); // base fields first
    EXPECT_EQ(field("Flag").header, "");
    EXPECT_EQ(field("Speed").header, "Motion");
    EXPECT_EQ(field("Speed").unit, "m/s");
    EXPECT_TRUE(field("Speed").hasRange);
    EXPECT_EQ(field("Speed").min, 0);
    EXPECT_EQ(field("Speed").max, 10);
    // Decorations apply once: the next field starts clean.
    EXPECT_EQ(field("Count").header, "");
    EXPECT_FALSE(field("Count").hasRange);
    EXPECT_EQ(field("Count").unit, "");
    EXPECT_EQ(field("Label").subHeader, "Looks");
    EXPECT_TRUE(field("Pings").readOnly);
    // An empty condition name means Pings is read-only without depending on another field, unlike
    // Extra below, whose rule names Flag.
    EXPECT_TRUE(field("Pings").readOnlyRule.ConditionPropertyName.empty());
    EXPECT_FALSE(field("Entries").readOnly);
    EXPECT_EQ(field("Extra").header, "Child");
    EXPECT_TRUE(field("Extra").readOnly);
    EXPECT_EQ(field("Extra").readOnlyRule.ConditionPropertyName, "Flag");
    EXPECT_TRUE(field("Extra").readOnlyRule.Inverse);
    EXPECT_FALSE(field("Extra").readOnlyRule.DisableOnFalse);
    // Choices come with enumerations only.
    const FieldInfo* mode = type->FindField("Mode");
    // The list is dereferenced on the next line, so a null pointer has to end the test here.
    ASSERT_NE(mode->ops->choices, nullptr);
    EXPECT_EQ(*mode->ops->choices, (std::vector<std::string>{"Slow", "Fast"}));
    EXPECT_EQ(type->FindField("Speed")->ops->choices, nullptr);
}

TEST(FieldEdit, AnEditSetsWhatTheLoaderSets) {
    struct Case {
        const char* field;
        const char* value;
    };
    // Each value is JSON text used twice: inside the level for the loader, and alone for
    // WriteFieldText. Mode and Tint appear in two notations each, and the second entry of Entries
    // leaves out Weight.
    const Case cases[] = {
        {"Flag", "true"},
        {"Count", "7"},
        {"Speed", "2.5"},
        {"Label", R"("hi")"},
        {"Offset", "[1, 2, 3]"},
        {"Tint", R"("#FF8800")"},
        {"Tint", "[0.1, 0.2, 0.3]"},
        {"Mode", R"("Fast")"},
        {"Mode", "1"},
        {"Mask", "5"},
        {"Target", R"("Other")"},
        {"Target", "null"},
        {"Weights", "[1, 2.5]"},
        {"Entries", R"([{"Tag": "a", "Weight": 2}, {"Tag": "b"}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        // Two engines with separate worlds, one per route, so the edited object cannot pick up
        // anything from the loaded one.
        EditingTest loaded;
        // LoadLevelText returns an error if there is one, so a false result means that the level
        // loaded.
        ASSERT_FALSE(loaded.engine.levels().LoadLevelText(
            LevelWith(std::string("\"") + c.field + "\": " + c.value), kFile, "Test"));
        const FieldInfo* field = TypeRegistry::Find("Tunable")->FindField(c.field);
        ASSERT_NE(field, nullptr);
        // Reading both sides back as JSON lets one comparison serve every kind of field in the
        // table.
        const nlohmann::json expected = ReadField(ThingOf(loaded.world()), *field);

        EditingTest edited;
        ASSERT_FALSE(edited.engine.levels().LoadLevelText(LevelWith(""), kFile, "Test"));
        Tunable& thing = ThingOf(edited.world());
        auto error = WriteFieldText(thing, *field, c.value, kFile);
        ASSERT_FALSE(error) << error->ToString();
        EXPECT_EQ(ReadField(thing, *field), expected);
        // Equal JSON does not prove that the reference points at a live object, so this also
        // checks that it is the "Other" of the edited world and not of the loaded one.
        if (std::string(c.field) == "Target" && std::string(c.value) != "null") {
            EXPECT_EQ(thing.Target.get(), edited.world().Find("Other"));
        }
    }
}

TEST(FieldEdit, ABadValueGetsTheLoadersErrorAndChangesNothing) {
    struct Case {
        const char* field;
        const char* value;
    };
    // Each value is valid JSON but wrong for its field. Mode has two choices, numbered 0 and 1, so
    // 2 is out of range, and Flag takes no number. In [1, true] the first element is fine, which
    // shows whether a half-read list gets stored.
    const Case cases[] = {
        {"Count", R"("seven")"},
        {"Count", "1.5"},
        {"Speed", R"("fast")"},
        {"Mode", R"("Medium")"},
        {"Mode", "2"},
        {"Offset", "[1, 2]"},
        {"Tint", R"("#GG0000")"},
        {"Weights", "[1, true]"},
        {"Entries", R"([{"Nope": 1}])"},
        {"Flag", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        EditingTest loaded;
        auto loaderError = loaded.engine.levels().LoadLevelText(
            LevelWith(std::string("\"") + c.field + "\": " + c.value), kFile, "Test");
        ASSERT_TRUE(loaderError);

        EditingTest edited;
        ASSERT_FALSE(edited.engine.levels().LoadLevelText(LevelWith(""), kFile, "Test"));
        Tunable& thing = ThingOf(edited.world());
        const FieldInfo* field = TypeRegistry::Find("Tunable")->FindField(c.field);
        // Taken before the write, because the check at the end needs the old value. Weights starts
        // empty, for example, and must still be empty after the error, not [1].
        const nlohmann::json before = ReadField(thing, *field);
        auto error = WriteFieldText(thing, *field, c.value, kFile);
        ASSERT_TRUE(error);
        // Compares the whole text, so the edit must report the same place and wording as the
        // loader, not merely fail as well.
        EXPECT_EQ(error->ToString(), loaderError->ToString());
        EXPECT_EQ(ReadField(thing, *field), before);
    }
}

TEST(FieldEdit, ReferencesResolveInTheRunningLevel) {
    EditingTest t;
    ASSERT_FALSE(t.engine.levels().LoadLevelText(
        R"({"objects": [{"name": "Root"}, {"name": "Leaf", "parent": "Root"},
                        {"name": "Thing", "components": [{"type": "Tunable"}]}]})",
        kFile, "Test"));
    Tunable& thing = ThingOf(t.world());
    const FieldInfo* target = TypeRegistry::Find("Tunable")->FindField("Target");
    // The reference is written as a path from the root object, while Find on the next line looks
    // the same object up by its bare name.
    ASSERT_FALSE(WriteFieldText(thing, *target, R"("Root/Leaf")", kFile));
    EXPECT_EQ(thing.Target.get(), t.world().Find("Leaf"));
    // A path that names nothing is refused and the reference stays.
    auto error = WriteFieldText(thing, *target, R"("Root/Nobody")", kFile);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->field, "Target");
    EXPECT_NE(error->message.find("Root/Nobody"), std::string::npos);
    EXPECT_EQ(thing.Target.get(), t.world().Find("Leaf"));
    // Text that is not JSON at all.
    error = WriteFieldText(thing, *TypeRegistry::Find("Tunable")->FindField("Count"), "seven", kFile);
    ASSERT_TRUE(error);
    EXPECT_NE(error->message.find("not valid JSON"), std::string::npos);
}

TEST(FieldEdit, ObjectPathsFindObjectsAtAnyDepth) {
    EditingTest t;
    // Two objects share the name B, one below A and one at the root, so only a full path tells
    // them apart. C names its parent as "A/B" for the same reason.
    ASSERT_FALSE(t.engine.levels().LoadLevelText(
        R"({"objects": [{"name": "A"}, {"name": "B", "parent": "A"}, {"name": "C", "parent": "A/B"},
                        {"name": "B"}]})",
        kFile, "Test"));
    GameObject* c = FindObjectByPath(t.world(), "A/B/C");
    ASSERT_NE(c, nullptr);
    // ObjectPath is the way back: the path built from the object must equal the one that found it.
    EXPECT_EQ(ObjectPath(*c), "A/B/C");
    // C exists, but not directly below A. A path has to name each level, so the search may not
    // skip over B.
    EXPECT_EQ(FindObjectByPath(t.world(), "A/C"), nullptr);
    GameObject* rootB = FindObjectByPath(t.world(), "B");
    ASSERT_NE(rootB, nullptr);
    // Having no parent proves this is the root B; a search by name alone could have returned the
    // one below A.
    EXPECT_EQ(rootB->transform().parent(), nullptr);
}

} // namespace
} // namespace vorn::test
