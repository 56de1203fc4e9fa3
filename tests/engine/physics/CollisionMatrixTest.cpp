#include "engine/physics/Layers.h"
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(PhysicsLayers, ProjectFileNamesTheGameLayers) {
    PhysicsLayers layers;
    ASSERT_TRUE(layers.LoadFile(std::string(VORN_SOURCE_DIR) + "/content/physics.json"));
    const struct {
        const char* name;
        int layer;
    } expected[] = {
        {"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2},         {"Water", 4},  {"UI", 5},
        {"Terrain", 8}, {"Walls", 9},         {"Vehicle Mesh Collider", 12}, {"Weapon", 14}};
    for (const auto& e : expected) {
        EXPECT_EQ(layers.NameToLayer(e.name), e.layer) << e.name;
        EXPECT_EQ(layers.LayerToName(e.layer), e.name);
    }
    // The correction collider follows its vehicle inside the vehicle's own body: they must not touch.
    EXPECT_FALSE(layers.Collides(12, layers.NameToLayer("Vehicle")));
    EXPECT_TRUE(layers.Collides(12, 0));
    EXPECT_TRUE(layers.Collides(8, 10));
    EXPECT_EQ(layers.GetMask({"Default", "Terrain", "Walls"}), (1u << 0) | (1u << 8) | (1u << 9));
}

TEST(PhysicsLayers, NamesMasksAndMatrix) {
    PhysicsLayers layers;
    EXPECT_EQ(layers.NameToLayer("Water"), 4);
    EXPECT_EQ(layers.NameToLayer("Nothing"), -1);
    EXPECT_EQ(layers.NameToLayer(""), -1);
    EXPECT_EQ(layers.LayerToName(3), "");
    EXPECT_EQ(layers.LayerToName(40), "");
    EXPECT_EQ(kDefaultRaycastLayers & LayerBit(2), 0u);
    layers.SetCollides(3, 7, false);
    EXPECT_FALSE(layers.Collides(7, 3));
    EXPECT_EQ(layers.CollisionMask(3), kAllLayers & ~LayerBit(7));
    LogCapture log;
    EXPECT_EQ(layers.GetMask({"Water", "Nothing"}), LayerBit(4));
    EXPECT_EQ(log.Count("PhysicsLayers::GetMask: unknown layer 'Nothing'"), 1);
}

TEST(PhysicsLayers, BrokenFilesGiveOneErrorNamingTheFieldAndKeepTheLayers) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{ \"layers\": ", "field '(file)': not valid JSON"},
        {"[]", "field '(root)': expected an object"},
        {"{}", "field 'layers': missing"},
        {"{ \"layers\": [\"Default\"] }", "field 'layers': expected an object"},
        {"{ \"layers\": { \"32\": \"Far\" } }", "field 'layers.32': key must be a layer number 0..31"},
        {"{ \"layers\": { \"x\": \"Far\" } }", "field 'layers.x': key must be a layer number"},
        {"{ \"layers\": { \"3\": 7 } }", "field 'layers.3': expected a non-empty name"},
        {"{ \"layers\": { \"3\": \"A\", \"4\": \"A\" } }", "field 'layers.4': name 'A' is used twice"},
        {"{ \"layers\": { \"3\": \"A\" }, \"ignoreCollisions\": {} }",
         "field 'ignoreCollisions': expected a list"},
        {"{ \"layers\": { \"3\": \"A\" }, \"ignoreCollisions\": [[\"A\"]] }",
         "field 'ignoreCollisions[0]': expected [layer, layer]"},
        {"{ \"layers\": { \"3\": \"A\" }, \"ignoreCollisions\": [[\"A\", 3], [\"A\", \"B\"]] }",
         "field 'ignoreCollisions[1][1]': unknown layer 'B'"},
        {"{ \"layers\": { \"3\": \"A\" }, \"ignoreCollisions\": [[40, \"A\"]] }",
         "field 'ignoreCollisions[0][0]': layer 40 is outside 0..31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PhysicsLayers layers;
        layers.SetCollides(1, 2, false);
        LogCapture log;
        EXPECT_FALSE(layers.LoadText(c.text, "test.json"));
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].level, LogLevel::Error);
        EXPECT_NE(log.Records()[0].message.find(std::string("test.json: ") + c.message), std::string::npos)
            << log.Records()[0].message;
        EXPECT_EQ(layers.NameToLayer("Default"), 0);
        EXPECT_FALSE(layers.Collides(1, 2));
    }
    LogCapture log;
    PhysicsLayers layers;
    EXPECT_FALSE(layers.LoadFile("/nonexistent/physics.json"));
    EXPECT_TRUE(log.Contains("/nonexistent/physics.json: cannot open"));
}

TEST(PhysicsLayers, IgnoredPairsAreSymmetric) {
    PhysicsLayers layers;
    ASSERT_TRUE(layers.LoadText(R"({ "layers": { "0": "Default", "9": "Walls" },
                                     "ignoreCollisions": [["Walls", 0], [3, 3]] })",
                                "inline"));
    EXPECT_FALSE(layers.Collides(0, 9));
    EXPECT_FALSE(layers.Collides(9, 0));
    EXPECT_FALSE(layers.Collides(3, 3));
    EXPECT_TRUE(layers.Collides(0, 0));
    EXPECT_EQ(layers.NameToLayer("Water"), -1); // a loaded file replaces the built-in names
}

} // namespace
} // namespace vorn
