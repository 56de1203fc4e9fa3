#pragma once
// Configuration of the ad service: content/ads.json, whose identifiers the environment may replace.
//
//   { "notes": "free text", "appId": "<32 hex>", "rewardedUnitId": "<32 hex>", "interstitialUnitId": "<32
//   hex>",
//     "localNetwork": { "fillRate": 1.0, "loadLatencySeconds": 1.0, "initLatencySeconds": 0.2,
//                       "initSucceeds": true, "rewardedSeconds": 15, "interstitialSeconds": 5,
//                       "interstitialCloseAfterSeconds": 2, "seed": 0 } }
//
// - The identifiers belong to the publisher's ad account; none is compiled in. VORN_AD_APP_ID,
//   VORN_AD_REWARDED_ID and VORN_AD_INTERSTITIAL_ID replace the file's value (an empty variable
//   counts as unset). When all three are set the file may be absent.
// - An identifier is exactly 32 upper-case hexadecimal characters (0-9, A-F).
// - "localNetwork" (optional, every key optional) sets up the desktop network; see LocalAdNetwork.h.
// - Unknown keys are errors, so a misspelt key is never silently ignored.
// - The first problem gives one error naming its source (the file or the variable) and the key;
//   nothing of a bad configuration is used.

#include "game/ads/LocalAdNetwork.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

struct AdIdentifiers {
    std::string appId;              ///< the SDK application id ("appId", VORN_AD_APP_ID)
    std::string rewardedUnitId;     ///< ("rewardedUnitId", VORN_AD_REWARDED_ID)
    std::string interstitialUnitId; ///< ("interstitialUnitId", VORN_AD_INTERSTITIAL_ID)
};

struct AdConfig {
    AdIdentifiers ids;
    LocalAdNetworkSettings localNetwork;
};

/// ContentRoot()/ads.json.
std::filesystem::path DefaultAdConfigFile();

/// True for exactly 32 characters of 0-9 and A-F.
bool IsAdIdentifier(std::string_view text);

/// VORN_AD_RANDOM_SEED, for repeatable runs: a whole number from 0 seeds one generator that every
/// InterstitialAd::ShowRandom of the process draws from, so the same menu openings show an
/// interstitial each run. Nothing when unset or empty (each draw then seeds from the clock); nothing
/// and, when `error` is given, one line naming the variable when it is not a whole number.
std::optional<uint64_t> ShowRandomSeedFromEnvironment(std::string* error = nullptr);

/// Reads `file` and the environment. On any problem returns nothing and, when `error` is given,
/// stores one line naming the source and the key.
std::optional<AdConfig> LoadAdConfig(const std::filesystem::path& file, std::string* error = nullptr);

} // namespace vorn
