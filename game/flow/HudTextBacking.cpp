/*
 * Shows or hides a plate once per frame by the emptiness of its source text, touching the image's
 * enabled state only when it changes.
 */
#include "game/flow/HudTextBacking.h"

#include "engine/core/Reflection.h"
#include "engine/scene/FieldTraits.h" // the field operations its registration instantiates
#include "engine/scene/GameObject.h"
#include "engine/ui/Ui.h"

namespace vorn {

VORN_COMPONENT(HudTextBacking, VORN_FIELD(Source));

void HudTextBacking::LateUpdate() {
    const bool shown = !Source->text.empty();
    Image& plate = Require(GetComponent<Image>());
    if (plate.enabled() != shown) plate.set_enabled(shown);
}

} // namespace vorn
