#pragma once
// CutoutMask: an image drawn only where the stencil differs from its reference, i.e. outside a
// mask drawn before it.

#include "engine/ui/Ui.h"

namespace vorn {

class CutoutMask : public Image {
public:
    /// A copy of the image's normal material whose stencil test is "not equal".
    UiMaterial materialForRendering() const override;
};

} // namespace vorn
