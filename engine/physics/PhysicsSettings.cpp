// The designer's simulation settings in content/physics.json.

#include "engine/physics/PhysicsSettings.h"

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/Log.h"

namespace vorn {
namespace {

// Carries a refused setting from the helpers below to the single catch in LoadSimulationSettings,
// which turns it into one log message.
struct SettingError {
    std::string field;
    std::string message;
};

// Both bounds are allowed. The range is checked as long long before narrowing, so 5000000000 is
// refused instead of wrapping into an int. A number written as 8.0 is refused too, since JSON
// parsing stores it as floating point.
int WholeNumber(const nlohmann::json& value, const std::string& field, int lowest, int highest) {
    if (!value.is_number_integer() || value.get<long long>() < lowest || value.get<long long>() > highest)
        throw SettingError{field, "expected a whole number from " + std::to_string(lowest) + " to " +
                                      std::to_string(highest)};
    return value.get<int>();
}

float Threshold(const nlohmann::json& value, const std::string& field) {
    constexpr double kHighest = 100;
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
        value.get<double>() > kHighest)
        throw SettingError{field, "expected a number from 0 to 100"};
    return value.get<float>();
}

// The position in kNames becomes the enum value, so the names must stay in the order of
// FrictionCombine. Matching is case-sensitive: "average" is refused.
FrictionCombine Combine(const nlohmann::json& value, const std::string& field) {
    static const char* const kNames[] = {"Minimum", "Average", "Multiply", "Maximum"};
    if (value.is_string())
        for (int i = 0; i < 4; ++i)
            if (value.get<std::string>() == kNames[i]) return static_cast<FrictionCombine>(i);
    throw SettingError{field, "expected \"Minimum\", \"Average\", \"Multiply\" or \"Maximum\""};
}

} // namespace

bool LoadSimulationSettings(std::string_view text, std::string_view source, WorldSettings& settings) {
    // Values are read into a copy, so an error in a later key also discards the good ones before
    // it. Settings the text does not name keep the caller's values.
    WorldSettings read = settings;
    try {
        nlohmann::json root;
        try {
            root = nlohmann::json::parse(text);
        } catch (const nlohmann::json::parse_error& e) {
            // Rethrown as a SettingError so that broken JSON is reported the same way as a bad
            // field.
            throw SettingError{"(file)", std::string("not valid JSON: ") + e.what()};
        }
        if (!root.is_object()) throw SettingError{"(root)", "expected an object"};
        const auto it = root.find("simulation");
        // The section is optional: without it the call succeeds and changes nothing.
        if (it == root.end()) return true;
        if (!it->is_object()) throw SettingError{"simulation", "expected an object"};
        for (const auto& [key, value] : it->items()) {
            const std::string field = "simulation." + key;
            if (key == "solverIterations")
                read.solverIterations = WholeNumber(value, field, 1, 1000);
            else if (key == "sleepLinearThreshold")
                read.sleepLinearThreshold = Threshold(value, field);
            else if (key == "sleepAngularThreshold")
                read.sleepAngularThreshold = Threshold(value, field);
            else if (key == "frictionCombine")
                read.frictionCombine = Combine(value, field);
            else
                throw SettingError{field, "unknown setting"};
        }
    } catch (const SettingError& e) {
        // Reached at the first error, so further mistakes in the text show up only once this one
        // is corrected.
        Log::Error(std::string(source) + ": field '" + e.field + "': " + e.message +
                   "; physics settings unchanged");
        return false;
    }
    settings = read;
    return true;
}

} // namespace vorn
