/*
 * Checks that VORN_PLATFORM decides which platform the engine reports, and that IsPhone follows
 * it. Known names have to work silently, an unknown one falls back with a single warning, and the
 * names from PlatformName must be readable again. The fallback is expected to be LinuxDesktop, so
 * these tests assume a Linux desktop build.
 */
#include "engine/platform/Platform.h"

#include "TestSupport.h"
#include "engine/platform/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using test::ScopedEnv;

TEST(Platform, EnvironmentPretendsToBeAnotherPlatform) {
    struct Case {
        const char* value;
        PlatformId expected;
        bool phone;
    };
    // Unset and empty both mean the build platform. The two spellings of Android show that case
    // does not matter.
    const Case cases[] = {
        {nullptr, PlatformId::LinuxDesktop, false},
        {"", PlatformId::LinuxDesktop, false},
        {"android", PlatformId::Android, true},
        {"Android", PlatformId::Android, true},
        {"ios", PlatformId::IOS, true},
        {"linux", PlatformId::LinuxDesktop, false},
        {"windows", PlatformId::WindowsDesktop, false},
    };
    LogCapture log;
    for (const Case& c : cases) {
        ScopedEnv env("VORN_PLATFORM", c.value);
        EXPECT_EQ(CurrentPlatform(), c.expected) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(IsPhone(), c.phone) << (c.value ? c.value : "(unset)");
    }
    // The capture spans the whole loop, so a warning for any known name would show here.
    EXPECT_TRUE(log.Records().empty());
}

TEST(Platform, UnknownNameWarnsOnceAndRunsAsTheBuildPlatform) {
    // The warning is remembered per name for the process, so each run of this test uses a new one.
    static int run = 0;
    const std::string name = "toaster" + std::to_string(++run);
    LogCapture log;
    ScopedEnv env("VORN_PLATFORM", name.c_str());
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(CurrentPlatform(), PlatformId::LinuxDesktop);
        EXPECT_FALSE(IsPhone());
    }
    // Six queries were made by now, three through each function, and they share one warning.
    EXPECT_EQ(log.Count("VORN_PLATFORM=" + name + " is not a known platform", LogLevel::Warning), 1);
}

TEST(Platform, NamesRoundTripThroughTheEnvironment) {
    // MacDesktop is missing from the table above, so this list is what covers it. A new PlatformId
    // has to be added by hand.
    for (PlatformId id : {PlatformId::LinuxDesktop, PlatformId::WindowsDesktop, PlatformId::MacDesktop,
                          PlatformId::Android, PlatformId::IOS}) {
        ScopedEnv env("VORN_PLATFORM", PlatformName(id));
        EXPECT_EQ(CurrentPlatform(), id) << PlatformName(id);
    }
}

} // namespace
} // namespace vorn
