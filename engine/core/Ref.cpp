/*
 * Turns the use of an empty or destroyed reference into a MissingReferenceError whose text names
 * the target's type in readable form.
 */
#include "engine/core/Ref.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace vorn::detail {

std::string DemangledTypeName(const char* mangled) {
    int status = 0;
    // __cxa_demangle returns malloc'ed memory, so the pointer carries std::free as its deleter.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    std::string result = (status == 0 && name) ? name.get() : mangled;
    // Six characters is the length of "vorn::", so "vorn::Collider" becomes "Collider".
    if (result.rfind("vorn::", 0) == 0) result.erase(0, 6);
    return result;
}

void ThrowMissingReference(const char* typeName, bool wasAssigned) {
    std::string type = DemangledTypeName(typeName);
    if (wasAssigned) throw MissingReferenceError("the " + type + " it refers to has been destroyed");
    throw MissingReferenceError("a reference to a " + type + " is not assigned");
}

} // namespace vorn::detail
