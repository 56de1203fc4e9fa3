#include "game/ads/MoraAds.h"

// Kept apart from the service's start-up so the units and their toast build without the engine.

namespace vorn {

void MoraAds::Toast(const std::string& message, bool isLong) {
    PhoneToast::Show(message, isLong);
}

} // namespace vorn
