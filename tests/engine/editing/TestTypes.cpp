/*
 * Registers the component types Tunable and TunableChild, which derives from it, so that level
 * JSON can name them and the editing tests can look up their fields through TypeRegistry.
 */
#include "EditingFixture.h"

namespace vorn::test {

VORN_COMPONENT(Tunable, VORN_FIELD(Flag), VORN_HEADER("Motion"), VORN_UNIT("m/s"), VORN_RANGE(0, 10),
               VORN_FIELD(Speed), VORN_FIELD(Count), VORN_SUBHEADER("Looks"), VORN_FIELD(Label),
               VORN_FIELD(Offset), VORN_FIELD(Tint), VORN_FIELD(Mode), VORN_FIELD(Mask), VORN_FIELD(Target),
               VORN_FIELD(Weights), VORN_FIELD(Entries), VORN_READONLY(), VORN_FIELD(Pings),
               VORN_METHOD(Ping));
VORN_COMPONENT_DERIVED(TunableChild, Tunable, VORN_HEADER("Child"), VORN_READONLY("Flag", true, false),
                       VORN_FIELD(Extra));

} // namespace vorn::test
