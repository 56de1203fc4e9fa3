/*
 * Turns millisecond delays into the seconds that the context's queue takes.
 */
#include "game/ads/SynchronizationContextExt.h"

#include <utility>

namespace vorn {

void SynchronizationContextExt::DelayExecute(SynchronizationContext& context, int32_t delayMills,
                                             std::function<void()> action) {
    // Dividing as double keeps the fraction: 1500 gives 1.5.
    context.PostDelayed(std::move(action), static_cast<double>(delayMills) / 1000.0);
}

} // namespace vorn
