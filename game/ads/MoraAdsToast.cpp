#include "engine/platform/Platform.h"
#include "game/ads/MoraAds.h"

// Kept apart from the service's start-up so the units and their toast build without the engine.

namespace vorn {

void MoraAds::Toast(const std::string& message, bool isLong) {
    // The ad service's toast is an Android one; other phones show nothing, like desktops.
    if (CurrentPlatform() != PlatformId::Android) return;
    PhoneToast::Show(message, isLong);
}

} // namespace vorn
