#pragma once
// Material fields of components (`std::shared_ptr<Material>`), as levels and templates write them:
//   null                                      no material
//   "Effects/GrayTint"                        a new material of that built-in shader
//   { "shader": "Effects/Invert", "name": "Inverter",
//     "properties": { "_InvertIntensity": 1, "_FilterColor": [1, 0.9, 0.8, 1], "_StencilComp": 6 } }
// Numbers become floats (integers stay integers), 3 or 4 numbers a colour. An unknown shader or property
// kind is a loading error naming the field. Cloning shares the material (as a material asset is shared).

#include <memory>

#include "engine/render/Material.h"
#include "engine/scene/FieldTraits.h"

namespace vorn {

template <> struct FieldTraits<std::shared_ptr<Material>> {
    static constexpr const char* kName = "material";
    static std::string Read(const nlohmann::json& j, std::shared_ptr<Material>& v, LoadContext& ctx);
    static void Write(const std::shared_ptr<Material>& v, nlohmann::json& out);
};

} // namespace vorn
