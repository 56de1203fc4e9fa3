/*
 * Checks parsed JSON values and converts them to C++ types, stopping at the first problem by
 * throwing. The caller passes a `where` text along, and Fail puts it in front of the message.
 * Required fields go through Require and then an As converter; optional ones go through the Opt
 * functions, which combine Find with the same converters. No helper keeps state, but those that
 * return a pointer or reference point into the caller's Json, which must outlive the result.
 */
#pragma once
// Strict JSON reading for animation content: every problem becomes one LoadError whose message starts
// with where it happened ("Character.json: layer 'Base', state 'Walk'"). Loaders catch it at the top.

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorn::anim {

using Json = nlohmann::json;

struct LoadError {
    std::string message;
};

[[noreturn]] inline void Fail(const std::string& where, const std::string& what) {
    throw LoadError{where + ": " + what};
}

inline std::string Quote(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 2);
    r.push_back('\'');
    r.append(s);
    r.push_back('\'');
    return r;
}

inline const char* TypeName(const Json& v) {
    if (v.is_boolean()) return "a bool";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "an array";
    if (v.is_object()) return "an object";
    // Null is the one kind left for a value parsed from JSON text, so it needs no test.
    return "null";
}

inline void RequireObject(const Json& v, const std::string& where) {
    if (!v.is_object()) Fail(where, std::string("expected an object, found ") + TypeName(v));
}

/// Rejects keys outside `allowed` (typos in content must not pass silently).
inline void CheckKeys(const Json& obj, std::initializer_list<std::string_view> allowed,
                      const std::string& where) {
    // Expects an object, so call RequireObject first: on a filled array or a scalar, it.key()
    // throws the library's own exception instead of a LoadError.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const auto a : allowed)
            known = known || it.key() == a;
        if (!known) Fail(where, "unknown field " + Quote(it.key()));
    }
}

inline const Json* Find(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    // A key written with the value null is still found, so OptNumber and OptBool reject it instead
    // of using the fallback.
    return it == obj.end() ? nullptr : &*it;
}

inline const Json& Require(const Json& obj, const char* key, const std::string& where) {
    const Json* v = Find(obj, key);
    if (!v) Fail(where, std::string("missing field '") + key + "'");
    return *v;
}

inline float AsNumber(const Json& v, const std::string& where, std::string_view field) {
    if (!v.is_number()) Fail(where, Quote(field) + " must be a number, found " + TypeName(v));
    const double d = v.get<double>();
    // The range test is negated so that NaN fails it too; whatever passes fits a float, whose
    // limit is about 3.4e38.
    if (!(d > -1e30 && d < 1e30)) Fail(where, Quote(field) + " is out of range");
    return static_cast<float>(d);
}

inline int AsInt(const Json& v, const std::string& where, std::string_view field) {
    // Depends on how the number is stored: 2 passes, while 2.0 is a float and is refused.
    if (!v.is_number_integer()) Fail(where, Quote(field) + " must be an integer, found " + TypeName(v));
    const auto i = v.get<long long>();
    if (i < -2147483647LL || i > 2147483647LL) Fail(where, Quote(field) + " is out of range");
    return static_cast<int>(i);
}

inline bool AsBool(const Json& v, const std::string& where, std::string_view field) {
    if (!v.is_boolean()) Fail(where, Quote(field) + " must be true or false, found " + TypeName(v));
    return v.get<bool>();
}

inline std::string AsString(const Json& v, const std::string& where, std::string_view field) {
    if (!v.is_string()) Fail(where, Quote(field) + " must be a string, found " + TypeName(v));
    return v.get<std::string>();
}

inline const Json& AsArray(const Json& v, const std::string& where, std::string_view field) {
    if (!v.is_array()) Fail(where, Quote(field) + " must be an array, found " + TypeName(v));
    return v;
}

inline float OptNumber(const Json& obj, const char* key, float fallback, const std::string& where) {
    const Json* v = Find(obj, key);
    return v ? AsNumber(*v, where, key) : fallback;
}

inline bool OptBool(const Json& obj, const char* key, bool fallback, const std::string& where) {
    const Json* v = Find(obj, key);
    return v ? AsBool(*v, where, key) : fallback;
}

} // namespace vorn::anim
