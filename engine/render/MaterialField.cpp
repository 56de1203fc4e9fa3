// Reading and writing material fields of components.

#include "engine/render/MaterialField.h"

#include "engine/render/detail/ShaderLibrary.h"

namespace vorn {
namespace {

std::string MakeMaterial(const std::string& shader, std::shared_ptr<Material>& v) {
    // An unknown shader fails here before v is touched. The returned text is the error, so an
    // empty string means success, as it does for Read.
    if (detail::FindShader(shader) == detail::ShaderId::Error)
        return "'" + shader + "' is not a shader (known: " + detail::KnownShaderList() + ")";
    auto m = std::make_shared<Material>(shader, shader);
    v = std::move(m);
    return {};
}

} // namespace

std::string FieldTraits<std::shared_ptr<Material>>::Read(const nlohmann::json& j,
                                                         std::shared_ptr<Material>& v, LoadContext&) {
    // Clearing v first means that null input, and any error below, leaves the field without a
    // material rather than with its previous one.
    v.reset();
    if (j.is_null()) return {};
    if (j.is_string()) return MakeMaterial(j.get<std::string>(), v);
    if (!j.is_object()) return "expected a shader name or {\"shader\": ...}, got " + JsonTypeName(j);
    auto shader = j.find("shader");
    if (shader == j.end() || !shader->is_string()) return "a material needs \"shader\": a shader name";
    // Built apart from v and handed over only at the end, so an error in a later key never leaves
    // a half-filled material in the field.
    std::shared_ptr<Material> m;
    if (auto e = MakeMaterial(shader->get<std::string>(), m); !e.empty()) return e;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "shader") continue;
        if (key == "name") {
            if (!it->is_string()) return "material name: expected a text";
            m->name = it->get<std::string>();
            continue;
        }
        if (key != "properties") return "a material has no '" + key + "' (shader, name, properties)";
        if (!it->is_object()) return "material properties: expected an object of values by name";
        for (auto p = it->begin(); p != it->end(); ++p) {
            const nlohmann::json& value = p.value();
            // Tested before is_number(), which is true for integers as well. A value of 6 goes to
            // SetInt, while 6.0 goes to SetFloat.
            if (value.is_number_integer()) {
                m->SetInt(p.key(), value.get<int>());
            } else if (value.is_number()) {
                m->SetFloat(p.key(), value.get<float>());
            } else if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
                // Alpha starts at 1, so three numbers give an opaque colour: [1, 0.9, 0.8] becomes
                // (1, 0.9, 0.8, 1).
                float c[4] = {0, 0, 0, 1};
                for (size_t i = 0; i < value.size(); ++i) {
                    if (!value[i].is_number()) return "material property '" + p.key() + "': expected numbers";
                    c[i] = value[i].get<float>();
                }
                m->SetColor(p.key(), Color{c[0], c[1], c[2], c[3]});
            } else {
                return "material property '" + p.key() + "': expected a number or 3-4 numbers, got " +
                       JsonTypeName(value);
            }
        }
    }
    v = std::move(m);
    return {};
}

// Produces null or the object form that Read accepts, never the bare shader string. Fields that
// share one material each write it out in full.
void FieldTraits<std::shared_ptr<Material>>::Write(const std::shared_ptr<Material>& v, nlohmann::json& out) {
    if (!v) {
        out = nullptr;
        return;
    }
    out = nlohmann::json::object();
    out["shader"] = v->ShaderName();
    if (!v->name.empty()) out["name"] = v->name;
    nlohmann::json props = nlohmann::json::object();
    for (const Material::Property& p : v->Properties()) {
        switch (p.type) {
        case PropertyType::Float:
            props[p.name] = p.value.x;
            break;
        case PropertyType::Int:
            // Integers are held in the float x. The cast makes the JSON number an integer again,
            // so Read takes it back through SetInt.
            props[p.name] = static_cast<int>(p.value.x);
            break;
        case PropertyType::Color:
        // Both kinds go out as four numbers, the form that Read passes to SetColor.
        case PropertyType::Vector:
            props[p.name] = {p.value.x, p.value.y, p.value.z, p.value.w};
            break;
        // Read has no form for a texture, so none is written.
        case PropertyType::Texture:
            break;
        }
    }
    if (!props.empty()) out["properties"] = std::move(props);
}

} // namespace vorn
