/*
 * Delivers short messages to registered sinks, on phones only. Show builds the message, logs it
 * and hands it to the sinks in registration order; one process-wide mutex guards their list.
 */
#include "game/ads/PhoneToast.h"

#include "engine/platform/Log.h"
#include "engine/platform/Platform.h"

#include <algorithm>

namespace vorn {
namespace {

struct ToastState {
    std::mutex mutex;
    std::vector<ToastSink*> sinks;
};

ToastState& State() {
    static ToastState state;
    return state;
}

} // namespace

void PhoneToast::Show(std::string_view text, bool isLong) {
    if (!IsPhone()) return; // desktops have no toasts: silently nothing
    const ToastMessage toast{std::string(text), isLong, isLong ? kLongSeconds : kShortSeconds};
    Log::Info("Toast: " + toast.text);
    ToastState& state = State();
    // Held while the sinks run, so RemoveSink waits for a running Show. The mutex is not
    // recursive: a sink must not call PhoneToast from its own Show.
    std::lock_guard lock(state.mutex);
    for (ToastSink* sink : state.sinks)
        sink->Show(toast);
}

void PhoneToast::AddSink(ToastSink* sink) {
    if (!sink) return;
    std::lock_guard lock(State().mutex);
    State().sinks.push_back(sink);
}

void PhoneToast::RemoveSink(ToastSink* sink) {
    std::lock_guard lock(State().mutex);
    auto& sinks = State().sinks;
    // Erases every entry equal to the pointer, so a sink added twice goes in one call.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

ToastCapture::ToastCapture() {
    PhoneToast::AddSink(this);
}

ToastCapture::~ToastCapture() {
    // Unregisters before mutex_ and toasts_ are destroyed.
    PhoneToast::RemoveSink(this);
}

void ToastCapture::Show(const ToastMessage& toast) {
    std::lock_guard lock(mutex_);
    toasts_.push_back(toast);
}

std::vector<ToastMessage> ToastCapture::Toasts() const {
    std::lock_guard lock(mutex_);
    return toasts_;
}

int ToastCapture::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(toasts_.begin(), toasts_.end(), [&](const ToastMessage& t) { return t.text == text; }));
}

} // namespace vorn
