#include "InputFixture.h"

#include "engine/scene/FieldTraits.h"

namespace vorn::test {
// No fields of its own; the expression only keeps the registration macro free of unused names.
VORN_COMPONENT_DERIVED(QuietGameManager, GameManagerAndUI, (void)sizeof(Self));
} // namespace vorn::test
