#pragma once
// The ad service started against a scripted SDK, a manual-clock main-thread queue and a settings
// file of its own, with the environment pinned (desktop platform, no identifier overrides).

#include "engine/platform/Log.h"
#include "engine/platform/TestSupport.h"
#include "game/ads/MoraAds.h"

#include "FakeAdSdk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace vorn::test {

inline constexpr const char* kAppId = "0123456789ABCDEF0123456789ABCDEF";
inline constexpr const char* kRewardId = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA01";
inline constexpr const char* kInterstitialId = "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB02";

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ValidAdsJson() {
    return std::string(R"({ "appId": ")") + kAppId + R"(", "rewardedUnitId": ")" + kRewardId +
           R"(", "interstitialUnitId": ")" + kInterstitialId + R"(" })";
}

/// Number of records whose message is exactly `text` at `level`.
inline int Lines(const LogCapture& log, const std::string& text, LogLevel level = LogLevel::Debug) {
    int n = 0;
    for (const LogRecord& r : log.Records())
        n += r.level == level && r.message == text;
    return n;
}

class AdServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(configFile, ValidAdsJson());
        MoraAds::ResetForTesting(MakeSetup());
    }
    void TearDown() override { MoraAds::ResetForTesting(); } // before the queue and the SDK go

    AdServiceSetup MakeSetup() {
        AdServiceSetup setup;
        setup.sdk = sdk;
        setup.context = &queue;
        setup.configFile = configFile;
        setup.randomDraw = [this] { return draw; };
        return setup;
    }

    /// Init, then the SDK reports that it has started; the call log starts empty afterwards.
    void Start() {
        MoraAds::Init();
        ASSERT_NE(MoraAds::RewardAd(), nullptr);
        sdk->FireInitFinished(true);
        sdk->ClearCalls();
    }

    ScopedEnv platform{"VORN_PLATFORM", "linux"};
    ScopedEnv appEnv{"VORN_AD_APP_ID", nullptr};
    ScopedEnv rewardEnv{"VORN_AD_REWARDED_ID", nullptr};
    ScopedEnv interstitialEnv{"VORN_AD_INTERSTITIAL_ID", nullptr};
    ScratchDir dir;
    std::filesystem::path configFile = dir / "ads.json";
    MainThreadQueue queue{MainThreadQueue::DelayClock::Manual};
    std::shared_ptr<FakeAdSdk> sdk = std::make_shared<FakeAdSdk>();
    double draw = 0.5; ///< what ShowRandom draws
    LogCapture log;
};

} // namespace vorn::test
