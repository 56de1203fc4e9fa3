/*
 * Registers the note component and its single text field with the reflection system.
 */
#include "game/tools/CommentTool.h"

#include "engine/core/Reflection.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

VORN_COMPONENT(CommentTool, VORN_FIELD(Comment));

} // namespace vorn
