// Reading and checking input.json.

#include "engine/input/detail/InputSystemState.h"
#include "engine/input/detail/Text.h"
#include "engine/platform/Log.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace vorn {
namespace detail {
namespace {

using nlohmann::json;

// Turns input.json into the virtual input entries an InputSystem runs on. LoadSettings reads the
// file, LoadSettingsText parses it, and LoadSettingsJson has ParseInputSettings check it before
// handing the entries to State::Rebuild. Errors travel as strings, with an empty string meaning
// success; the first problem ends the load and is logged by the stage that finds it. Entries
// collect in a local list, so a failed load leaves the previous entries and their values in place.
std::string_view TypeName(VirtualInputType type) {
    switch (type) {
    case VirtualInputType::KeyOrMouseButton:
        return "keyOrMouseButton";
    case VirtualInputType::MouseMovement:
        return "mouseMovement";
    case VirtualInputType::GamepadAxis:
        return "gamepadAxis";
    }
    return "?";
}

/// Which fields each entry type reads; anything else in an entry is an error.
bool FieldAllowed(VirtualInputType type, std::string_view field) {
    if (field == "name" || field == "type" || field == "sensitivity" || field == "invert" ||
        field == "description") {
        return true;
    }
    switch (type) {
    case VirtualInputType::KeyOrMouseButton:
        // Gravity and snap belong to keys alone: only key entries ramp towards a target over
        // several frames, while the other types take their value straight from the device.
        return field == "positive" || field == "negative" || field == "altPositive" ||
               field == "altNegative" || field == "gravity" || field == "snap";
    case VirtualInputType::MouseMovement:
        return field == "axis";
    case VirtualInputType::GamepadAxis:
        return field == "axis" || field == "deadZone";
    }
    return false;
}

// Separates a misspelt field from a real one on the wrong type. On a mouseMovement entry, "gravty"
// is reported as unknown, while "gravity" is reported as not used by that type.
bool KnownField(std::string_view field) {
    return FieldAllowed(VirtualInputType::KeyOrMouseButton, field) ||
           FieldAllowed(VirtualInputType::MouseMovement, field) ||
           FieldAllowed(VirtualInputType::GamepadAxis, field);
}

/// Builds error lines of the form `source: entries[3] "Jump": field "positive": problem`.
class EntryErrors {
public:
    // Stores views, not copies, so the source text and the name passed to SetName must outlive
    // this object. ReadEntry meets this by passing its own source argument and out.name, which it
    // does not change afterwards.
    EntryErrors(std::string_view source, std::size_t index) : source_(source), index_(index) {}
    void SetName(std::string_view name) { name_ = name; }
    std::string Field(std::string_view field, std::string_view problem) const {
        std::ostringstream out;
        out << source_ << ": entries[" << index_ << "]";
        // Errors raised before SetName, such as a missing name, identify the entry by its
        // zero-based index alone.
        if (!name_.empty()) out << " \"" << name_ << "\"";
        out << ": field \"" << field << "\": " << problem;
        return out.str();
    }

private:
    std::string_view source_;
    std::size_t index_;
    std::string_view name_;
};

std::string Quoted(std::string_view text) {
    return Concat({"\"", text, "\""});
}

// An absent field and an empty string both succeed and leave `out` as it was, so "" is a valid way
// to write an unbound key. An unknown name is an error, so a typo cannot silently unbind a
// control.
std::string ReadKey(const json& entry, const char* field, const EntryErrors& errors,
                    std::optional<KeyCode>& out) {
    const auto it = entry.find(field);
    if (it == entry.end()) return {};
    if (!it->is_string()) return errors.Field(field, "must be a key name string");
    const auto& text = it->get_ref<const std::string&>();
    if (text.empty()) return {};
    const auto key = KeyFromName(text);
    if (!key) return errors.Field(field, Concat({"unknown key name ", Quoted(text)}));
    out = key;
    return {};
}

// An absent field leaves `out` untouched, so the caller must put the default there first. Zero is
// accepted; negative and non-finite values are not.
std::string ReadRate(const json& entry, const char* field, const EntryErrors& errors, float& out) {
    const auto it = entry.find(field);
    if (it == entry.end()) return {};
    if (!it->is_number()) return errors.Field(field, "must be a number >= 0");
    const double value = it->get<double>();
    if (!std::isfinite(value) || value < 0.0) return errors.Field(field, "must be a number >= 0");
    out = static_cast<float>(value);
    return {};
}

// Only JSON booleans pass: 0, 1 and "true" are errors. As with the other readers, an absent field
// keeps the value already in `out`.
std::string ReadBool(const json& entry, const char* field, const EntryErrors& errors, bool& out) {
    const auto it = entry.find(field);
    if (it == entry.end()) return {};
    if (!it->is_boolean()) return errors.Field(field, "must be true or false");
    out = it->get<bool>();
    return {};
}

// Fills one entry in a fixed order: the name first so later errors can quote it, then the type
// because it decides which fields are allowed and what the defaults are, then the values. On an
// error `out` may be half filled, and the caller must drop it.
std::string ReadEntry(const json& item, std::string_view source, std::size_t index, VirtualInputEntry& out) {
    EntryErrors errors(source, index);
    if (!item.is_object()) {
        std::ostringstream message;
        message << source << ": entries[" << index << "]: must be an object";
        return message.str();
    }
    const auto name = item.find("name");
    if (name == item.end()) return errors.Field("name", "missing");
    if (!name->is_string() || name->get_ref<const std::string&>().empty()) {
        return errors.Field("name", "must be a non-empty string");
    }
    out.name = name->get<std::string>();
    errors.SetName(out.name);

    out.type = VirtualInputType::KeyOrMouseButton;
    if (const auto type = item.find("type"); type != item.end()) {
        // A type that is not a string becomes empty text, matches no branch below and ends in the
        // same error as an unknown type name.
        const std::string text = type->is_string() ? type->get<std::string>() : std::string();
        if (text == "keyOrMouseButton") {
            out.type = VirtualInputType::KeyOrMouseButton;
        } else if (text == "mouseMovement") {
            out.type = VirtualInputType::MouseMovement;
        } else if (text == "gamepadAxis") {
            out.type = VirtualInputType::GamepadAxis;
        } else {
            return errors.Field("type", "must be \"keyOrMouseButton\", \"mouseMovement\" or \"gamepadAxis\"");
        }
    }
    // Report a misspelt or misplaced field before anything reads the entry.
    for (const auto& [field, value] : item.items()) {
        if (!KnownField(field)) return errors.Field(field, "unknown field");
        if (!FieldAllowed(out.type, field)) {
            return errors.Field(field, Concat({"not used by type ", Quoted(TypeName(out.type))}));
        }
    }
    if (const auto description = item.find("description");
        description != item.end() && !description->is_string()) {
        return errors.Field("description", "must be a string");
    }

    // The default depends on the type because sensitivity means different things. For keys it is a
    // speed in units per second: at 3, a frame of 0.02 s moves the axis by 0.06, so a full press
    // takes about a third of a second. For mouse and gamepad it is a factor, and 1 passes the
    // device value through unchanged.
    out.sensitivity = out.type == VirtualInputType::KeyOrMouseButton ? 3.0f : 1.0f;
    std::string error;
    if (!(error = ReadRate(item, "sensitivity", errors, out.sensitivity)).empty()) return error;
    if (!(error = ReadBool(item, "invert", errors, out.invert)).empty()) return error;

    switch (out.type) {
    case VirtualInputType::KeyOrMouseButton: {
        if (!(error = ReadKey(item, "positive", errors, out.positive)).empty()) return error;
        if (!(error = ReadKey(item, "negative", errors, out.negative)).empty()) return error;
        if (!(error = ReadKey(item, "altPositive", errors, out.altPositive)).empty()) return error;
        if (!(error = ReadKey(item, "altNegative", errors, out.altNegative)).empty()) return error;
        // Runs after all four reads, so it also catches an entry whose key fields are present but
        // all empty.
        if (!out.positive && !out.negative && !out.altPositive && !out.altNegative) {
            return errors.Field("positive",
                                "no key bound (set positive, negative, altPositive or altNegative)");
        }
        if (!(error = ReadRate(item, "gravity", errors, out.gravity)).empty()) return error;
        if (!(error = ReadBool(item, "snap", errors, out.snap)).empty()) return error;
        break;
    }
    case VirtualInputType::MouseMovement: {
        const auto axis = item.find("axis");
        if (axis == item.end()) return errors.Field("axis", "missing (\"X\", \"Y\" or \"ScrollWheel\")");
        const std::string text = axis->is_string() ? axis->get<std::string>() : std::string();
        // Axis names ignore case here, whereas the type names above must match exactly.
        if (EqualsIgnoreCase(text, "X")) {
            out.mouseAxis = MouseAxis::X;
        } else if (EqualsIgnoreCase(text, "Y")) {
            out.mouseAxis = MouseAxis::Y;
        } else if (EqualsIgnoreCase(text, "ScrollWheel")) {
            out.mouseAxis = MouseAxis::ScrollWheel;
        } else {
            return errors.Field("axis", "must be \"X\", \"Y\" or \"ScrollWheel\"");
        }
        break;
    }
    case VirtualInputType::GamepadAxis: {
        const auto axis = item.find("axis");
        if (axis == item.end()) return errors.Field("axis", "missing (a gamepad axis such as \"LeftX\")");
        const auto parsed = axis->is_string() ? GamepadAxisFromName(axis->get_ref<const std::string&>())
                                              : std::optional<GamepadAxis>();
        if (!parsed) {
            return errors.Field("axis",
                                "must be one of LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger");
        }
        out.gamepadAxis = *parsed;
        if (const auto dz = item.find("deadZone"); dz != item.end()) {
            // A value that is not a number becomes -1, so the range check below rejects it with
            // the same message. Zero is allowed and switches the dead zone off, since no magnitude
            // is below it.
            const double value = dz->is_number() ? dz->get<double>() : -1.0;
            if (!std::isfinite(value) || value < 0.0 || value >= 1.0) {
                return errors.Field("deadZone", "must be a number from 0 up to (not including) 1");
            }
            out.deadZone = static_cast<float>(value);
        }
        break;
    }
    }
    return {};
}

} // namespace

// Writes `out` only once every entry has passed; on an error the caller's list is unchanged. An
// empty "entries" list is valid and yields no entries.
std::string ParseInputSettings(const json& root, std::string_view source,
                               std::vector<VirtualInputEntry>& out) {
    if (!root.is_object()) return Concat({source, ": must be an object with an \"entries\" list"});
    // Checked before "entries" is looked up, so a misspelling such as "entires" is reported by its
    // own name and not as a missing list.
    for (const auto& [field, value] : root.items()) {
        if (field != "entries" && field != "notes") {
            return Concat({source, ": unknown top-level field ", Quoted(field)});
        }
    }
    if (const auto notes = root.find("notes"); notes != root.end() && !notes->is_string()) {
        return Concat({source, ": field \"notes\": must be a string"});
    }
    const auto list = root.find("entries");
    if (list == root.end()) return Concat({source, ": field \"entries\": missing"});
    if (!list->is_array()) return Concat({source, ": field \"entries\": must be a list of entries"});

    std::vector<VirtualInputEntry> entries;
    entries.reserve(list->size());
    for (std::size_t i = 0; i < list->size(); ++i) {
        VirtualInputEntry entry;
        if (std::string error = ReadEntry((*list)[i], source, i, entry); !error.empty()) return error;
        entries.push_back(std::move(entry));
    }
    out = std::move(entries);
    return {};
}

} // namespace detail

std::string InputSystem::LoadSettings(std::string_view path) {
    const std::string file(path);
    std::error_code ec;
    std::ifstream in;
    // The regular-file test keeps a directory from being opened as a stream, which some platforms
    // permit. The error_code overload reports failure by returning false instead of throwing, so a
    // bad path ends in the error below.
    if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
    if (!in.is_open()) {
        std::string error =
            detail::Concat({file, ": cannot read the input settings (missing or not a file)"});
        Log::Error(error);
        return error;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadSettingsText(text.str(), file);
}

// Converts parser exceptions into the same returned and logged string as other failures, so
// callers need handle only one kind of error. The source name serves only to label messages.
std::string InputSystem::LoadSettingsText(std::string_view text, std::string_view sourceName) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) { // a syntax error, or a number past the double range
        // what() starts with a library tag in brackets; the position and reason follow it.
        std::string reason = e.what();
        if (const auto close = reason.find("] "); reason.starts_with("[") && close != std::string::npos) {
            reason.erase(0, close + 2);
        }
        std::string error = detail::Concat({sourceName, ": not valid JSON: ", reason});
        Log::Error(error);
        return error;
    }
    return LoadSettingsJson(root, sourceName);
}

// The common last step for settings from a file, from text or from a JSON value already in memory.
// Nothing in the state changes until the whole document has been accepted.
std::string InputSystem::LoadSettingsJson(const nlohmann::json& json, std::string_view sourceName) {
    std::vector<VirtualInputEntry> entries;
    if (std::string error = detail::ParseInputSettings(json, sourceName, entries); !error.empty()) {
        Log::Error(error);
        return error;
    }
    // State::Find quotes this name when a lookup fails, so it changes together with the entries it
    // describes.
    state_->settingsSource = std::string(sourceName);
    state_->Rebuild(std::move(entries));
    return {};
}

} // namespace vorn
