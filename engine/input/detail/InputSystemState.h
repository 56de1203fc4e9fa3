#pragma once
// Internals of InputSystem, shared by its source files. Not part of the public API.

#include "engine/input/Input.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorn {
namespace detail {

/// Lets the name maps be searched with a string_view without building a std::string.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <typename Value> using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

/// Per-frame values of one entry.
struct EntryValue {
    float level = 0.0f; ///< key entries: the smoothed value before `invert`
    float value = 0.0f; ///< what the entry contributes to GetAxis
    float raw = 0.0f;   ///< what the entry contributes to GetAxisRaw
};

/// Per-frame values of one name, combined over its entries.
struct VirtualValue {
    std::vector<int> entries; ///< indices into State::entries, in file order
    float value = 0.0f;
    float raw = 0.0f;
    bool held = false;
    bool down = false;
    bool up = false;
};

/// Parses and checks input settings into `out`; returns "" or the error. `out` is untouched on error.
std::string ParseInputSettings(const nlohmann::json& root, std::string_view source,
                               std::vector<VirtualInputEntry>& out);

} // namespace detail

struct InputSystem::State {
    std::vector<VirtualInputEntry> entries;
    std::vector<detail::EntryValue> entryValues;
    std::vector<detail::VirtualValue> virtuals;
    detail::NameMap<int> names; ///< name -> index into virtuals
    std::string settingsSource = "the input settings";
    mutable detail::NameSet reportedUnknown;

    InputDevice* device = nullptr;
    RawInputState raw;
    KeySet heldLastFrame; ///< keysHeld as the previous BeginFrame left it
    KeySet keyDown;
    KeySet keyUp;

    void Rebuild(std::vector<VirtualInputEntry> newEntries);
    void UpdateVirtuals(float dt);
    /// The name's values, or null after logging the unknown name (once per name).
    const detail::VirtualValue* Find(std::string_view name) const;
};

} // namespace vorn
