#pragma once
// CommentTool: a designer's note on a scene object. No behaviour; the inspector shows it as text.

#include <string>

#include "engine/scene/Component.h"

namespace vorn {

class CommentTool : public Behaviour {
public:
    std::string Comment; ///< free text; empty = no note
};

} // namespace vorn
