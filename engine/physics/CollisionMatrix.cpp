#include "engine/physics/Layers.h"
#include "engine/platform/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace vorn {
namespace {

const std::string kEmpty;

struct LoadError {
    std::string field, message;
};

// Layer reference in the matrix: a name or a number.
int ParseLayerRef(const nlohmann::json& j, const std::array<std::string, kLayerCount>& names,
                  const std::string& field) {
    if (j.is_number_integer()) {
        const int n = j.get<int>();
        if (n < 0 || n >= kLayerCount)
            throw LoadError{field, "layer " + std::to_string(n) + " is outside 0..31"};
        return n;
    }
    if (j.is_string()) {
        const auto& name = j.get_ref<const std::string&>();
        for (int i = 0; i < kLayerCount; ++i)
            if (!names[i].empty() && names[i] == name) return i;
        throw LoadError{field, "unknown layer '" + name + "'"};
    }
    throw LoadError{field, "expected a layer name or number"};
}

} // namespace

PhysicsLayers::PhysicsLayers() {
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[4] = "Water";
    names_[5] = "UI";
    matrix_.fill(kAllLayers);
}

bool PhysicsLayers::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error(path + ": cannot open the physics layer file; layers unchanged");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadText(text.str(), path);
}

bool PhysicsLayers::LoadText(std::string_view text, std::string_view source) {
    std::array<std::string, kLayerCount> names{};
    std::array<LayerMask, kLayerCount> matrix{};
    matrix.fill(kAllLayers);
    try {
        nlohmann::json root;
        try {
            root = nlohmann::json::parse(text);
        } catch (const nlohmann::json::parse_error& e) {
            throw LoadError{"(file)", std::string("not valid JSON: ") + e.what()};
        }
        if (!root.is_object()) throw LoadError{"(root)", "expected an object"};
        const auto layersIt = root.find("layers");
        if (layersIt == root.end()) throw LoadError{"layers", "missing"};
        if (!layersIt->is_object()) throw LoadError{"layers", "expected an object of \"number\": \"name\""};
        for (const auto& [key, value] : layersIt->items()) {
            const std::string field = "layers." + key;
            std::size_t used = 0;
            int n = -1;
            try {
                n = std::stoi(key, &used);
            } catch (...) {
                used = 0;
            }
            if (used != key.size() || n < 0 || n >= kLayerCount)
                throw LoadError{field, "key must be a layer number 0..31"};
            if (!value.is_string() || value.get_ref<const std::string&>().empty())
                throw LoadError{field, "expected a non-empty name"};
            const auto& name = value.get_ref<const std::string&>();
            for (int i = 0; i < kLayerCount; ++i)
                if (names[i] == name) throw LoadError{field, "name '" + name + "' is used twice"};
            names[n] = name;
        }
        if (const auto it = root.find("ignoreCollisions"); it != root.end()) {
            if (!it->is_array())
                throw LoadError{"ignoreCollisions", "expected a list of [layer, layer] pairs"};
            for (std::size_t i = 0; i < it->size(); ++i) {
                const std::string field = "ignoreCollisions[" + std::to_string(i) + "]";
                const auto& pair = (*it)[i];
                if (!pair.is_array() || pair.size() != 2) throw LoadError{field, "expected [layer, layer]"};
                const int a = ParseLayerRef(pair[0], names, field + "[0]");
                const int b = ParseLayerRef(pair[1], names, field + "[1]");
                matrix[a] &= ~(1u << b);
                matrix[b] &= ~(1u << a);
            }
        }
    } catch (const LoadError& e) {
        Log::Error(std::string(source) + ": field '" + e.field + "': " + e.message + "; layers unchanged");
        return false;
    }
    names_ = names;
    matrix_ = matrix;
    return true;
}

int PhysicsLayers::NameToLayer(std::string_view name) const {
    if (name.empty()) return -1;
    for (int i = 0; i < kLayerCount; ++i)
        if (names_[i] == name) return i;
    return -1;
}

const std::string& PhysicsLayers::LayerToName(int layer) const {
    return (layer >= 0 && layer < kLayerCount) ? names_[layer] : kEmpty;
}

LayerMask PhysicsLayers::GetMask(std::initializer_list<std::string_view> names) const {
    LayerMask mask = 0;
    for (const auto name : names) {
        const int layer = NameToLayer(name);
        if (layer < 0) {
            Log::Error("PhysicsLayers::GetMask: unknown layer '" + std::string(name) + "'");
            continue;
        }
        mask |= 1u << layer;
    }
    return mask;
}

bool PhysicsLayers::Collides(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (matrix_[a] >> b) & 1u;
}

void PhysicsLayers::SetCollides(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
    if (collide) {
        matrix_[a] |= 1u << b;
        matrix_[b] |= 1u << a;
    } else {
        matrix_[a] &= ~(1u << b);
        matrix_[b] &= ~(1u << a);
    }
}

LayerMask PhysicsLayers::CollisionMask(int layer) const {
    return (layer >= 0 && layer < kLayerCount) ? matrix_[layer] : 0u;
}

void PhysicsLayers::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < kLayerCount) names_[layer] = std::move(name);
}

} // namespace vorn
