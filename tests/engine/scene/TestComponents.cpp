/*
 * Registers the fields of Recorder and Linker, and Recorder's Ping method, with the engine;
 * Linker's UpdatesWithTarget counter is left out.
 */
#include "SceneFixture.h"

namespace vorn::test {
VORN_COMPONENT(Recorder, VORN_FIELD(Counter), VORN_METHOD(Ping));
VORN_COMPONENT(Linker, VORN_FIELD(Target), VORN_FIELD(TargetTransform), VORN_FIELD(TargetRecorder),
               VORN_FIELD(Others), VORN_FIELD(Speed), VORN_FIELD(Count), VORN_FIELD(Flag), VORN_FIELD(Label),
               VORN_FIELD(Offset), VORN_FIELD(Tint), VORN_FIELD(Mask));
} // namespace vorn::test
