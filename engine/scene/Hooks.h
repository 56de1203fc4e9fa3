#pragma once
// Calling component hooks safely: an error inside one hook is logged with the component, the
// object and the step, and ends only that hook.

#include <exception>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

/// Logs an error raised by `component` during `step`.
void ReportHookError(const Component& component, std::string_view step, const std::exception& error,
                     bool missing);

template <class F> inline void CallHook(Component& component, std::string_view step, F&& hook) {
    try {
        hook();
    } catch (const MissingReferenceError& e) {
        ReportHookError(component, step, e, true);
    } catch (const std::exception& e) {
        ReportHookError(component, step, e, false);
    }
}

} // namespace vorn
