/*
 * Keeps one shared table of layer names and translates between names, indices and bit masks.
 * Lookups and edits all reach the table through one accessor, so a change shows in the next
 * lookup. Loading from JSON fills a separate array and copies it over the table only after every
 * check has passed.
 */
#include "engine/core/Layers.h"

#include <nlohmann/json.hpp>

namespace vorn {
namespace {
// Being a function-local static, the table is ready on first use, even during another file's
// static initialisation. The defaults are repeated in ResetToDefaults, so change both together.
std::array<std::string, kLayerCount>& Table() {
    static std::array<std::string, kLayerCount> names = [] {
        std::array<std::string, kLayerCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
} // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings; without this test an empty name would match the first of
    // them, layer 3 by default.
    if (name.empty()) return -1;
    const auto& t = Table();
    for (int i = 0; i < kLayerCount; ++i)
        if (t[i] == name) return i;
    return -1;
}

// The reference points into the table, so a later rename or load changes the text seen through it.
const std::string& LayerMask::LayerToName(int layer) {
    static const std::string empty;
    return layer >= 0 && layer < kLayerCount ? Table()[layer] : empty;
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        // With the default names, "Water" and "UI" set bits 4 and 5, giving 0x30.
        if (layer >= 0) mask.value |= 1u << layer;
    }
    return mask;
}

void Layers::ResetToDefaults() {
    auto& t = Table();
    // Clears custom names on the other layers too.
    t = {};
    t[0] = "Default";
    t[1] = "TransparentFX";
    t[2] = "Ignore Raycast";
    t[4] = "Water";
    t[5] = "UI";
}

void Layers::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < kLayerCount) Table()[layer] = std::move(name);
}

const std::array<std::string, kLayerCount>& Layers::Names() {
    return Table();
}

std::string Layers::LoadFromJsonText(std::string_view text, std::string_view sourceName) {
    // The false argument turns off parse exceptions; bad text yields a discarded value instead.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    std::string where(sourceName);
    if (doc.is_discarded()) return where + ": not valid JSON";
    if (!doc.is_object() || !doc.contains("layers")) return where + ": missing the \"layers\" entry";
    const auto& layers = doc["layers"];
    // Starts empty, so a layer the document omits ends up unnamed, even one with a built-in name.
    std::array<std::string, kLayerCount> names;
    auto put = [&](int index, const nlohmann::json& value) -> std::string {
        if (index < 0 || index >= kLayerCount)
            return where + ": layers: index " + std::to_string(index) + " is outside 0..31";
        if (!value.is_string())
            return where + ": layers[" + std::to_string(index) + "]: expected a name (string)";
        names[index] = value.get<std::string>();
        return {};
    };
    if (layers.is_array()) {
        if (layers.size() > kLayerCount) return where + ": layers: more than 32 entries";
        for (size_t i = 0; i < layers.size(); ++i)
            if (auto e = put(static_cast<int>(i), layers[i]); !e.empty()) return e;
    } else if (layers.is_object()) {
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            int index = -1;
            try {
                size_t used = 0;
                index = std::stoi(it.key(), &used);
                // stoi stops at the first non-digit: "5abc" gives 5 with one character used, so
                // the key is rejected.
                if (used != it.key().size()) index = -1;
            } catch (...) {
                index = -1;
            }
            if (index < 0) return where + ": layers: key '" + it.key() + "' is not a layer number";
            if (auto e = put(index, it.value()); !e.empty()) return e;
        }
    } else {
        return where + ": layers: expected a list of names or an object of number to name";
    }
    // Empty names may repeat, but a real name must be unique because NameToLayer returns only the
    // lowest match.
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i + 1; j < kLayerCount; ++j)
            if (!names[i].empty() && names[i] == names[j])
                return where + ": layers: the name '" + names[i] + "' is used by layers " +
                       std::to_string(i) + " and " + std::to_string(j);
    Table() = names;
    return {};
}

} // namespace vorn
