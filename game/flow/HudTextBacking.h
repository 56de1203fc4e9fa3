#pragma once
// HudTextBacking: a plate behind a HUD text that is drawn only while the text has something to say,
// so white texts read over a bright sky and no empty plate is left when they are blank.
//
// - Sits on an object with an Image (the plate); enables that Image exactly when `Source`'s text is
//   not empty. The plate's children (the text itself) are drawn either way.
// - Runs in LateUpdate, after the game manager has written the texts in Update.
// - A missing Source or Image is a content error: a missing-reference error for that frame.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace vorn {

class Text;

class HudTextBacking : public Behaviour {
public:
    Ref<Text> Source; ///< the text whose content shows the plate

    void LateUpdate() override;
};

} // namespace vorn
