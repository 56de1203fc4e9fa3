/*
 * Checks the mapping between keys and their names in both directions, the same round trip for
 * gamepad axes, and the conversion from a mouse button index to a key. The loops cast each index
 * below the count constants to the enum, so they rely on the enumerators running without gaps from
 * zero.
 */
#include "engine/input/KeyCode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

TEST(KeyCode, EveryKeyHasAUniqueNameThatLooksItselfUp) {
    std::set<std::string> seen;
    for (std::size_t i = 0; i < kKeyCodeCount; ++i) {
        const auto key = static_cast<KeyCode>(i);
        const std::string_view name = KeyName(key);
        ASSERT_FALSE(name.empty()) << "key " << i;
        // The second part of the insert result is false when the name is already in the set; two
        // keys sharing a name would make the reverse lookup ambiguous.
        EXPECT_TRUE(seen.insert(std::string(name)).second) << "duplicate name " << name;
        EXPECT_EQ(KeyFromName(name), key) << name;
    }
    EXPECT_TRUE(KeyName(KeyCode::Count).empty());
}

TEST(KeyCode, LookupIgnoresCaseAndRejectsUnknownNames) {
    struct Case {
        const char* name;
        std::optional<KeyCode> expected;
    };
    // Apart from case, the whole name has to match: a trailing blank fails, and so does "Count",
    // although it is an enumerator.
    const Case cases[] = {
        {"LeftShift", KeyCode::LeftShift},
        {"leftshift", KeyCode::LeftShift},
        {"MOUSE0", KeyCode::Mouse0},
        {"f12", KeyCode::F12},
        {"alpha1", KeyCode::Alpha1},
        {"gamepadsouth", KeyCode::GamepadSouth},
        {"", std::nullopt},
        {"Shift", std::nullopt},
        {"Count", std::nullopt},
        {"Space ", std::nullopt},
        {"F13", std::nullopt},
        {"Mouse5", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyFromName(c.name), c.expected) << '"' << c.name << '"';
}

TEST(KeyCode, GamepadAxisNamesAndMouseButtons) {
    for (std::size_t i = 0; i < kGamepadAxisCount; ++i) {
        const auto axis = static_cast<GamepadAxis>(i);
        EXPECT_EQ(GamepadAxisFromName(GamepadAxisName(axis)), axis);
    }
    EXPECT_EQ(GamepadAxisFromName("righty"), GamepadAxis::RightY);
    EXPECT_EQ(GamepadAxisFromName("Right Y"), std::nullopt);

    // Indices 0 and 4 are the ends of the valid range, -1 and 5 their neighbours outside it.
    EXPECT_EQ(MouseButtonKey(0), KeyCode::Mouse0);
    EXPECT_EQ(MouseButtonKey(4), KeyCode::Mouse4);
    EXPECT_EQ(MouseButtonKey(-1), std::nullopt);
    EXPECT_EQ(MouseButtonKey(5), std::nullopt);
}

} // namespace
} // namespace vorn
