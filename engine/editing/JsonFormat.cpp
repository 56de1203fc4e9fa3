// Level-style JSON text, so that a saved level diffs line by line against the hand-written one.

#include "engine/editing/Editing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorn {

std::string FormatNumber(double value) {
    if (!std::isfinite(value)) return "0";
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    // Values that came from float fields print as the float they are (0.42, not 0.41999998688697815).
    const bool isFloat = static_cast<double>(static_cast<float>(value)) == value;
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        const double back = std::strtod(buffer, nullptr);
        if (isFloat ? static_cast<float>(back) == static_cast<float>(value) : back == value) break;
    }
    return buffer;
}

namespace {

void WriteCompact(const nlohmann::ordered_json& j, std::string& out) {
    switch (j.type()) {
    case nlohmann::ordered_json::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out += ", ";
            first = false;
            out += nlohmann::ordered_json(it.key()).dump();
            out += ": ";
            WriteCompact(it.value(), out);
        }
        out += '}';
        break;
    }
    case nlohmann::ordered_json::value_t::array: {
        out += '[';
        for (size_t i = 0; i < j.size(); ++i) {
            if (i) out += ", ";
            WriteCompact(j[i], out);
        }
        out += ']';
        break;
    }
    case nlohmann::ordered_json::value_t::number_float:
        out += FormatNumber(j.get<double>());
        break;
    default:
        out += j.dump();
    }
}

} // namespace

std::string FormatLevelJson(const nlohmann::ordered_json& document) {
    if (!document.is_object()) {
        std::string out;
        WriteCompact(document, out);
        return out + "\n";
    }
    std::string out = "{\n";
    bool first = true;
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (!first) out += ",\n";
        first = false;
        out += "  " + nlohmann::ordered_json(it.key()).dump() + ": ";
        if (it.value().is_array()) {
            out += "[\n";
            for (size_t i = 0; i < it.value().size(); ++i) {
                out += "    ";
                WriteCompact(it.value()[i], out);
                out += i + 1 < it.value().size() ? ",\n" : "\n";
            }
            out += "  ]";
        } else {
            WriteCompact(it.value(), out);
        }
    }
    return out + "\n}\n";
}

} // namespace vorn
