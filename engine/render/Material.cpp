/*
 * Keeps a shader choice and the list of parameters set on top of it. Setters go through Prepare,
 * which checks the value's kind and finds or creates the entry to write. Number and vector getters
 * read that entry first, then the shader's declared default, then fall back to zero. Names are
 * searched linearly, and Prepare keeps each one in the list only once.
 */
#include "engine/render/Material.h"

#include "engine/platform/Log.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/ShaderLibrary.h"

#include <atomic>
#include <cmath>

namespace vorn {
namespace {

bool IsNumber(PropertyType t) {
    return t == PropertyType::Float || t == PropertyType::Int;
}
bool IsVec4(PropertyType t) {
    return t == PropertyType::Color || t == PropertyType::Vector;
}
// Numbers mix with numbers and four-component values with each other; a texture matches only a
// texture.
bool Compatible(PropertyType a, PropertyType b) {
    return a == b || (IsNumber(a) && IsNumber(b)) || (IsVec4(a) && IsVec4(b));
}

const char* TypeName(PropertyType t) {
    switch (t) {
    case PropertyType::Float:
        return "a float";
    case PropertyType::Int:
        return "an integer";
    case PropertyType::Color:
        return "a colour";
    case PropertyType::Vector:
        return "a vector";
    case PropertyType::Texture:
        return "a texture";
    }
    return "?";
}

} // namespace

namespace {
std::uint64_t NewMaterialId() {
    // Atomic, so materials created on different threads still get different ids. Relaxed order is
    // enough because only the number itself matters.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

Material::Material(std::string_view shader, std::string materialName)
    : name(std::move(materialName)), id_(NewMaterialId()) {
    // Runs after name is initialised, since the error message for an unknown shader prints it.
    SetShader(shader);
}

// Parameters are copied, but the textures they point to are shared with the original.
Material::Material(const Material& other)
    : name(other.name), shaderName_(other.shaderName_), shaderIndex_(other.shaderIndex_),
      properties_(other.properties_), id_(NewMaterialId()) {}

// id_ is left alone, so the target keeps its identity and its place in anything sorted by Id().
Material& Material::operator=(const Material& other) {
    name = other.name;
    shaderName_ = other.shaderName_;
    shaderIndex_ = other.shaderIndex_;
    properties_ = other.properties_;
    return *this;
}

bool Material::SetShader(std::string_view shader) {
    // The requested name is stored even when it is unknown, so ShaderName() can return a name that
    // resolved to index 0.
    shaderName_ = std::string(shader);
    shaderIndex_ = static_cast<int>(detail::FindShader(shader));
    if (shaderIndex_ == 0) {
        Log::Error("Material '" + name + "': unknown shader '" + shaderName_ +
                   "' (known: " + detail::KnownShaderList() + "); it draws in magenta");
        return false;
    }
    return true;
}

RenderQueue Material::Queue() const {
    return detail::GetShaderInfo(shaderIndex_).queue;
}

Material::Property* Material::Find(std::string_view property) {
    for (Property& p : properties_)
        if (p.name == property) return &p;
    return nullptr;
}

const Material::Property* Material::Find(std::string_view property) const {
    return const_cast<Material*>(this)->Find(property);
}

// The kind already stored wins, then the shader's declaration, then the caller's own kind. A name
// the shader does not declare is therefore accepted and takes the kind of its first setter. After
// SetShader, entries keep their old kind whatever the new shader declares.
Material::Property* Material::Prepare(std::string_view property, PropertyType type) {
    PropertyType declared = type;
    if (const Property* own = Find(property)) {
        declared = own->type;
    } else if (const auto* sp = detail::FindShaderProperty(shaderIndex_, property)) {
        declared = sp->type;
    }
    if (!Compatible(declared, type)) {
        Log::Error("Material '" + name + "': property '" + std::string(property) + "' is " +
                   TypeName(declared) + ", not " + TypeName(type) + "; the value is ignored");
        return nullptr;
    }
    if (Property* p = Find(property)) return p;
    // The entry takes the declared kind, not the caller's: SetInt with 3 on a float parameter
    // stores 3.0 as a Float. The returned pointer is valid only until the next entry is added, so
    // setters use it at once.
    properties_.push_back({std::string(property), declared, glm::vec4(0.0f), nullptr});
    return &properties_.back();
}

void Material::SetFloat(std::string_view property, float value) {
    if (Property* p = Prepare(property, PropertyType::Float)) p->value = glm::vec4(value, 0.0f, 0.0f, 0.0f);
}

void Material::SetInt(std::string_view property, int value) {
    // Integers are held as floats, which are exact up to 16777216 in size.
    if (Property* p = Prepare(property, PropertyType::Int))
        p->value = glm::vec4(static_cast<float>(value), 0.0f, 0.0f, 0.0f);
}

void Material::SetColor(std::string_view property, Color value) {
    // Stored as ToGpu returns it, and GetVector gives back that form. SetVector writes its value
    // unconverted.
    if (Property* p = Prepare(property, PropertyType::Color)) p->value = ToGpu(value);
}

void Material::SetVector(std::string_view property, glm::vec4 value) {
    if (Property* p = Prepare(property, PropertyType::Vector)) p->value = value;
}

void Material::SetTexture(std::string_view property, std::shared_ptr<const Texture> texture) {
    // A null texture still creates or keeps the entry, so HasProperty() is true afterwards.
    if (Property* p = Prepare(property, PropertyType::Texture)) p->texture = std::move(texture);
}

float Material::GetFloat(std::string_view property) const {
    // An entry of another kind reads as 0 without falling through to the shader's default.
    if (const Property* p = Find(property)) return IsNumber(p->type) ? p->value.x : 0.0f;
    if (const auto* sp = detail::FindShaderProperty(shaderIndex_, property))
        return IsNumber(sp->type) ? sp->defaultValue.x : 0.0f;
    return 0.0f;
}

int Material::GetInt(std::string_view property) const {
    // Rounds instead of truncating, so a stored 2.9999 reads as 3, not 2.
    return static_cast<int>(std::lround(GetFloat(property)));
}

Color Material::GetColor(std::string_view property) const {
    return ToColor(GetVector(property));
}

glm::vec4 Material::GetVector(std::string_view property) const {
    if (const Property* p = Find(property)) return IsVec4(p->type) ? p->value : glm::vec4(0.0f);
    if (const auto* sp = detail::FindShaderProperty(shaderIndex_, property))
        return IsVec4(sp->type) ? sp->defaultValue : glm::vec4(0.0f);
    return glm::vec4(0.0f);
}

const std::shared_ptr<const Texture>& Material::GetTexture(std::string_view property) const {
    // A reference is returned, so the unset case needs an object that outlives the call. A
    // reference to a set texture lasts only until the property list grows or is replaced.
    static const std::shared_ptr<const Texture> none;
    if (const Property* p = Find(property)) return p->texture;
    return none;
}

bool Material::HasProperty(std::string_view property) const {
    return Find(property) != nullptr || detail::FindShaderProperty(shaderIndex_, property) != nullptr;
}

} // namespace vorn
