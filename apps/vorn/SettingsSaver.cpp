/*
 * Limits writes by real time and skips a revision that already failed; Flush ignores both limits.
 */
#include "apps/vorn/SettingsSaver.h"

namespace vorn {

void SettingsSaver::EndFrame(Engine& engine) {
    clock_ += engine.time().unscaledDeltaTime;
    if (clock_ - lastWrite_ < interval_ || !store_.HasUnsavedChanges()) return;
    if (store_.revision() == failedRevision_) return; // nothing new since it failed
    // Set before the attempt, so a failed write also uses up the interval.
    lastWrite_ = clock_;
    Write();
}

void SettingsSaver::Flush() {
    if (store_.HasUnsavedChanges()) Write();
}

bool SettingsSaver::Write() {
    // Read before Save(), so a failure is tied to the revision that was tried.
    const std::uint64_t revision = store_.revision();
    ++writes_;
    if (store_.Save()) return true;
    failedRevision_ = revision;
    return false;
}

} // namespace vorn
