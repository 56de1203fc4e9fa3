// Field tables the input widgets register without instantiating them in their own library yet.
#include "engine/scene/FieldTraits.h"
#include "engine/ui/Ui.h"
#include "game/input/ButtonVirtual.h"

namespace vorn {
template const ValueOps& OpsFor<std::vector<Ref<ButtonVirtual>>>();
template const ValueOps& OpsFor<std::vector<Ref<Image>>>();
} // namespace vorn
