#include "game/flow/CutoutMask.h"

#include "engine/core/Reflection.h"

namespace vorn {

// No fields of its own; the table names the type so content can place it.
VORN_COMPONENT_DERIVED(CutoutMask, Image, static_cast<void>(sizeof(Self)));

UiMaterial CutoutMask::materialForRendering() const {
    UiMaterial copy = Image::materialForRendering();
    copy.SetInt("_StencilComp", 6);
    return copy;
}

} // namespace vorn
