#pragma once
// Reading the character's references whether they are Ref<T> handles or raw pointers: Deref raises
// a MissingReferenceError for an empty or dead one (a content error that ends the current hook),
// Peek answers nullptr.

#include "engine/core/Ref.h"

namespace vorn::camera_access {

template <class T> T& Deref(const Ref<T>& ref) {
    return *ref;
}
template <class T> T& Deref(T* pointer) {
    return Require(pointer);
}
template <class T> T* Peek(const Ref<T>& ref) {
    return ref.get();
}
template <class T> T* Peek(T* pointer) {
    return pointer;
}

} // namespace vorn::camera_access
