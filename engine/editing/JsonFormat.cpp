// Level-style JSON text, so that a saved level diffs line by line against the hand-written one.

#include "engine/editing/Editing.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorn {

// Turns JSON into text laid out like a hand-written level file, and finds where each object sits
// in such a file's raw text. FormatLevelJson gives each top-level key and each element of a
// top-level array its own line; WriteCompact puts anything deeper on one line and sends
// floating-point values through FormatNumber, which looks for the shortest text that reads back
// the same. FindObjectSpans walks the raw text with the Skip functions, which match quotes and
// brackets but do not validate, so parse the text first.
std::string FormatNumber(double value) {
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(value)) return "0";
    // Whole values lose their decimal point: 8.0 gives "8". Below 1e15 a double holds every
    // integer exactly, and the text is at most 15 digits and a sign.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        return buffer;
    }
    // Values that came from float fields print as the float they are (0.42, not 0.41999998688697815).
    const bool isFloat = static_cast<double>(static_cast<float>(value)) == value;
    char buffer[40];
    // Adds digits until the text reads back to the same value. The float nearest 0.42 fails with
    // "0.4" and stops at "0.42", since the comparison is made as float. 17 digits are enough for
    // any double, so the last try always fits.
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
            // Dumping the key as a JSON string escapes quotes and backslashes in it.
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

size_t SkipSpace(const std::string& t, size_t i) {
    // isspace is undefined for negative values, which bytes of non-ASCII text can be where char is
    // signed; hence the cast.
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i])))
        ++i;
    return i;
}

/// End of the string starting at t[i] == '"', or npos.
size_t SkipString(const std::string& t, size_t i) {
    for (++i; i < t.size(); ++i) {
        // A backslash hides the next character, so an escaped quote does not end the string.
        if (t[i] == '\\')
            ++i;
        else if (t[i] == '"')
            return i + 1;
    }
    return std::string::npos;
}

/// End of the JSON value starting at t[i], or npos.
size_t SkipValue(const std::string& t, size_t i) {
    if (i >= t.size()) return std::string::npos;
    if (t[i] == '"') return SkipString(t, i);
    if (t[i] == '{' || t[i] == '[') {
        // Both bracket kinds share one counter: {"a": [1]} goes 1, 2, 1, 0 and ends after the last
        // brace. Strings are jumped over whole, so brackets inside them do not count.
        int depth = 0;
        while (i < t.size()) {
            const char c = t[i];
            if (c == '"') {
                i = SkipString(t, i);
                if (i == std::string::npos) return i;
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == 0) return i + 1;
            ++i;
        }
        return std::string::npos;
    }
    // Numbers, true, false and null run up to a comma, a closing bracket or white space.
    while (i < t.size() && t[i] != ',' && t[i] != ']' && t[i] != '}' &&
           !std::isspace(static_cast<unsigned char>(t[i])))
        ++i;
    return i;
}

} // namespace

std::string FormatCompactJson(const nlohmann::ordered_json& value) {
    std::string out;
    WriteCompact(value, out);
    return out;
}

// Fills `spans` with half-open byte ranges in list order: {"objects": [{"a":1}, {}]} gives 13 to
// 20 and 22 to 24. After a false return `spans` may hold part of the list and must not be used.
bool FindObjectSpans(const std::string& text, std::vector<std::pair<size_t, size_t>>& spans) {
    spans.clear();
    size_t i = SkipSpace(text, 0);
    if (i >= text.size() || text[i] != '{') return false;
    ++i;
    for (;;) {
        i = SkipSpace(text, i);
        if (i >= text.size() || text[i] != '"') return false;
        const size_t keyEnd = SkipString(text, i);
        if (keyEnd == std::string::npos) return false;
        // Cuts off both quotes but decodes no escapes, so the key must be spelled plainly to
        // match.
        const std::string key = text.substr(i + 1, keyEnd - i - 2);
        i = SkipSpace(text, keyEnd);
        if (i >= text.size() || text[i] != ':') return false;
        i = SkipSpace(text, i + 1);
        if (key == "objects") {
            if (i >= text.size() || text[i] != '[') return false;
            ++i;
            for (;;) {
                i = SkipSpace(text, i);
                // An empty list succeeds with no spans.
                if (i < text.size() && text[i] == ']') return true;
                const size_t end = SkipValue(text, i);
                if (end == std::string::npos) return false;
                spans.emplace_back(i, end);
                i = SkipSpace(text, end);
                if (i < text.size() && text[i] == ',')
                    ++i;
                else
                    return i < text.size() && text[i] == ']';
            }
        }
        const size_t end = SkipValue(text, i);
        if (end == std::string::npos) return false;
        i = SkipSpace(text, end);
        // No comma means the document ended without an "objects" key.
        if (i >= text.size() || text[i] != ',') return false;
        ++i;
    }
}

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
