#include "UiFixture.h"

#include "engine/scene/FieldTraits.h"

namespace vorn::test {
VORN_COMPONENT(PointerProbe, VORN_FIELD(Throws));
// No fields of its own; the expression only keeps the registration macro free of unused names.
VORN_COMPONENT_DERIVED(CutoutImage, Image, (void)sizeof(Self));
} // namespace vorn::test
