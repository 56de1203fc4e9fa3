// The ad configuration (content/ads.json), read from a file as the game does.

#include <fstream>
#include <unistd.h>

#include "game/ads/AdConfig.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {
// Set once at start-up, then overwritten by every input.
std::filesystem::path file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::QuietConsole();
    for (const char* v : {"VORN_AD_APP_ID", "VORN_AD_REWARDED_ID", "VORN_AD_INTERSTITIAL_ID"})
        unsetenv(v);
    // On Linux /dev/shm is held in memory, which spares the disk a write for every input.
    const std::filesystem::path dir = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    file = dir / ("vorn-fuzz-ads-" + std::to_string(getpid()) + ".json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The inner scope closes the stream, so all bytes are written before the loader opens the
        // file. Truncation drops the tail of a longer previous input.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    vorn::fuzz::ErrorCounter counter;
    std::string error;
    const auto config = vorn::LoadAdConfig(file, &error);
    if (!config) {
        vorn::fuzz::RequireNamedError(error, file.string());
    } else {
        for (const std::string* id :
             {&config->ids.appId, &config->ids.rewardedUnitId, &config->ids.interstitialUnitId})
            if (!vorn::IsAdIdentifier(*id))
                vorn::fuzz::Broken("an accepted configuration has a bad identifier", *id);
    }
    // This holds for rejected inputs too: the loader reports through its error string and leaves
    // logging to the caller.
    if (counter.errors > 0) vorn::fuzz::Broken("loading the configuration logged on its own", counter.first);
    return 0;
}
