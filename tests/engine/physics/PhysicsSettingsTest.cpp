// Simulation settings from content/physics.json: parsing, validation and their effect on the world.

#include "PhysicsTestWorld.h"

#include "engine/platform/Log.h"

#include <fstream>
#include <sstream>

namespace vorn::test {
namespace {

// Compares the shipped file with the defaults in code, so changing either one alone fails here.
// The comparison is exact, floats included.
TEST(PhysicsSettings, TheProjectFileHoldsTodaysValues) {
    const std::string path = std::string(VORN_SOURCE_DIR) + "/content/physics.json";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    WorldSettings read;
    // The fields are first set to values meant to differ from the defaults; one the loader skipped
    // would keep its odd value and fail below.
    read.solverIterations = 1; // every field must come from the file
    read.sleepLinearThreshold = read.sleepAngularThreshold = 5;
    read.frictionCombine = FrictionCombine::Maximum;
    ASSERT_TRUE(LoadSimulationSettings(text.str(), path, read));
    const WorldSettings defaults;
    EXPECT_EQ(read.solverIterations, defaults.solverIterations);
    EXPECT_EQ(read.sleepLinearThreshold, defaults.sleepLinearThreshold);
    EXPECT_EQ(read.sleepAngularThreshold, defaults.sleepAngularThreshold);
    EXPECT_EQ(read.frictionCombine, defaults.frictionCombine);
}

// The cases cover a value out of range, a wrong type, an unknown enum name, an unknown key, a
// section that is not an object and JSON that ends too early. The one with solverIterations 4
// beside an unknown key shows that a good value is dropped too when its neighbour is refused.
TEST(PhysicsSettings, ABadValueGivesOneErrorNamingFileAndFieldAndChangesNothing) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {R"({"simulation": {"solverIterations": 0}})", "simulation.solverIterations"},
        {R"({"simulation": {"solverIterations": 2.5}})", "simulation.solverIterations"},
        {R"({"simulation": {"sleepLinearThreshold": -1}})", "simulation.sleepLinearThreshold"},
        {R"({"simulation": {"sleepAngularThreshold": "low"}})", "simulation.sleepAngularThreshold"},
        {R"({"simulation": {"frictionCombine": "Lowest"}})", "simulation.frictionCombine"},
        {R"({"simulation": {"solverIterations": 4, "gravity": 3}})", "simulation.gravity"},
        {R"({"simulation": []})", "'simulation'"},
        {R"({"simulation": )", "(file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh capture for each case, so the count of one below belongs to this text alone.
        LogCapture log;
        WorldSettings settings;
        EXPECT_FALSE(LoadSimulationSettings(c.text, "physics.json", settings));
        const auto records = log.Records();
        // Has to be an ASSERT: the next lines read records[0].
        ASSERT_EQ(records.size(), 1u);
        EXPECT_NE(records[0].message.find("physics.json"), std::string::npos) << records[0].message;
        EXPECT_NE(records[0].message.find(c.field), std::string::npos) << records[0].message;
        EXPECT_EQ(settings.solverIterations, WorldSettings{}.solverIterations) << "nothing half-applied";
    }
    // The accepted case: two fields are given and change, the one left out keeps its default.
    WorldSettings settings;
    EXPECT_TRUE(
        LoadSimulationSettings(R"({"simulation": {"solverIterations": 4, "frictionCombine": "Average"}})",
                               "physics.json", settings));
    EXPECT_EQ(settings.solverIterations, 4);
    EXPECT_EQ(settings.frictionCombine, FrictionCombine::Average);
    EXPECT_EQ(settings.sleepLinearThreshold, WorldSettings{}.sleepLinearThreshold) << "absent fields stay";
}

TEST(PhysicsSettings, FrictionCombineAndSleepThresholdsReachTheSimulation) {
    // A box with friction 1 slides at 3 m/s over a floor with friction 0.
    struct Case {
        FrictionCombine combine;
        bool stops;
    };
    for (const Case c : {Case{FrictionCombine::Minimum, false}, Case{FrictionCombine::Multiply, false},
                         Case{FrictionCombine::Average, true}, Case{FrictionCombine::Maximum, true}}) {
        SCOPED_TRACE(static_cast<int>(c.combine));
        WorldSettings settings;
        settings.frictionCombine = c.combine;
        // Settings go in through the constructor, so each case needs a world of its own.
        PhysicsTestWorld t(true, settings);
        t.world.SetMaterial(t.floor, 0, 0);
        const BodyId box = t.AddBox({0, 0.5f, 0});
        t.world.SetMaterial(box, 1, 0);
        t.world.SetLinearVelocity(box, {3, 0, 0});
        t.Run(1.5f);
        const float speed = glm::length(t.world.GetLinearVelocity(box));
        if (c.stops)
            EXPECT_LT(speed, 0.05f);
        else
            EXPECT_GT(speed, 2.9f);
    }
    // A resting box sleeps after 2 s below the thresholds; with thresholds of 0 it never does.
    for (const float threshold : {0.1f, 0.0f}) {
        WorldSettings settings;
        settings.sleepLinearThreshold = settings.sleepAngularThreshold = threshold;
        PhysicsTestWorld t(true, settings);
        // Its half height is 0.5 and the floor's top is at y = 0, so the box starts at rest and
        // does not have to land first.
        const BodyId box = t.AddBox({0, 0.5f, 0});
        // Twice the 2 s needed to fall asleep, which leaves room for settling.
        t.Run(4);
        EXPECT_EQ(t.world.IsSleeping(box), threshold > 0) << threshold;
    }
}

} // namespace
} // namespace vorn::test
