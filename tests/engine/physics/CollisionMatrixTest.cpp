/*
 * Checks how a CollisionMatrix is filled from JSON, how it answers for pairs and masks, and what
 * it reports when the text is bad. Layer names in the JSON are looked up in the shared Layers
 * table, so that table must be filled before the matrix is loaded. A load that succeeds replaces
 * the matrix, and one that fails logs a single error and leaves it as it was.
 */
#include "engine/physics/CollisionMatrix.h"
#include "engine/core/Layers.h"
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vorn {
namespace {

// Names come from the engine's layer table; the matrix refers to them.
struct CollisionMatrixTest : ::testing::Test {
    // The table is shared by the whole process. Resetting on both sides keeps a test from
    // depending on earlier ones and from leaking the project's names into later ones.
    void SetUp() override { Layers::ResetToDefaults(); }
    void TearDown() override { Layers::ResetToDefaults(); }
};

TEST_F(CollisionMatrixTest, ProjectFileKeepsVehicleCorrectionCollidersApart) {
    const std::string path = std::string(VORN_SOURCE_DIR) + "/content/physics.json";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // An empty string means success; otherwise the result is the error text. The same JSON feeds
    // the layer table first and then the matrix, which needs those names.
    ASSERT_EQ(Layers::LoadFromJsonText(text.str(), path), "");
    CollisionMatrix m;
    ASSERT_TRUE(m.LoadText(text.str(), path));
    const int correction = LayerMask::NameToLayer("Vehicle Mesh Collider");
    ASSERT_EQ(correction, 12);
    EXPECT_FALSE(m.Collides(correction, LayerMask::NameToLayer("Vehicle")));
    EXPECT_FALSE(m.Collides(LayerMask::NameToLayer("Ragdoll"), LayerMask::NameToLayer("Player")));
    // Pairs the file does not list keep colliding, so this layer is cut off from vehicles but not
    // from layer 0.
    EXPECT_TRUE(m.Collides(correction, 0));
    EXPECT_TRUE(m.Collides(LayerMask::NameToLayer("Terrain"), LayerMask::NameToLayer("Player")));
    EXPECT_EQ(m.CollisionMask(14).Contains(10), false); // weapons pass through the player
}

TEST_F(CollisionMatrixTest, BrokenFilesGiveOneErrorNamingTheFieldAndKeepTheMatrix) {
    // Each text breaks one rule, and the message gives the path to the faulty element, such as
    // [1][1] for the second name of the second pair. That case also shows that one bad pair fails
    // the whole load although the pair before it is valid. A number too large for a double, 1e999,
    // counts as invalid JSON.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{ \"ignoreCollisions\": ", "field '(file)': not valid JSON"},
        {"{ \"ignoreCollisions\": [[1e999, 1]] }", "field '(file)': not valid JSON"},
        {"[]", "field '(root)': expected an object"},
        {"{ \"ignoreCollisions\": {} }", "field 'ignoreCollisions': expected a list"},
        {"{ \"ignoreCollisions\": [[\"Water\"]] }", "field 'ignoreCollisions[0]': expected [layer, layer]"},
        {"{ \"ignoreCollisions\": [[\"Water\", 3], [\"Water\", \"B\"]] }",
         "field 'ignoreCollisions[1][1]': unknown layer 'B'"},
        {"{ \"ignoreCollisions\": [[40, \"Water\"]] }",
         "field 'ignoreCollisions[0][0]': layer 40 is outside 0..31"},
        {"{ \"ignoreCollisions\": [[true, 1]] }",
         "field 'ignoreCollisions[0][0]': expected a layer name or number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CollisionMatrix m;
        // One pair is changed from the default beforehand. If a failed load reset the matrix, 1
        // and 2 would collide again and the check below would fail.
        m.SetCollides(1, 2, false);
        // Made anew for each case, so exactly one record is expected every time.
        LogCapture log;
        EXPECT_FALSE(m.LoadText(c.text, "test.json"));
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].level, LogLevel::Error);
        EXPECT_NE(log.Records()[0].message.find(std::string("test.json: ") + c.message), std::string::npos)
            << log.Records()[0].message;
        EXPECT_FALSE(m.Collides(1, 2));
        EXPECT_TRUE(m.Collides(3, 4));
    }
    LogCapture log;
    CollisionMatrix m;
    EXPECT_FALSE(m.LoadFile("/nonexistent/physics.json"));
    EXPECT_TRUE(log.Contains("/nonexistent/physics.json: cannot open"));
}

TEST_F(CollisionMatrixTest, IgnoredPairsAreSymmetricAndALoadReplacesTheMatrix) {
    CollisionMatrix m;
    // This pair is not in the text loaded next, so it must collide again afterwards.
    m.SetCollides(5, 6, false);
    // Water is layer 4 in the default table. A pair may mix a name with a number, and [3, 3] turns
    // off collisions inside a single layer.
    ASSERT_TRUE(m.LoadText(R"({ "ignoreCollisions": [["Water", 0], [3, 3]] })", "inline"));
    EXPECT_FALSE(m.Collides(0, 4));
    EXPECT_FALSE(m.Collides(4, 0));
    EXPECT_FALSE(m.Collides(3, 3));
    EXPECT_TRUE(m.Collides(0, 0));
    EXPECT_TRUE(m.Collides(5, 6));
    EXPECT_EQ(m.CollisionMask(4), ~LayerMask::Of(0));
    // Layers outside 0..31 are answered, not rejected: 40 gets an empty mask and -1 collides with
    // nothing.
    EXPECT_EQ(m.CollisionMask(40), LayerMask::Nothing());
    EXPECT_FALSE(m.Collides(-1, 0));
}

} // namespace
} // namespace vorn
