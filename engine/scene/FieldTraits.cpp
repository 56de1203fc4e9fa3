/*
 * Turns JSON values into rotations, colours and layer masks, and object references back into JSON.
 * Readers return an empty string on success or an error text made to be shown to whoever wrote the
 * content, with JsonTypeName describing what was found. They fill local values first and assign
 * the field only once the input has passed, so a failed read leaves it as it was.
 */
#include "engine/scene/FieldTraits.h"

#include <cstdlib>

namespace vorn {

// The phrases carry their own article so that they fit after "got": a 3 gives "the integer 3", a
// 3.5 "the number 3.5". Texts and numbers show their value, lists and objects just their kind.
std::string JsonTypeName(const nlohmann::json& j) {
    switch (j.type()) {
    case nlohmann::json::value_t::null:
        return "null";
    case nlohmann::json::value_t::boolean:
        return "a true/false value";
    case nlohmann::json::value_t::string:
        return "a text \"" + j.get<std::string>() + "\"";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        return "the integer " + j.dump();
    case nlohmann::json::value_t::number_float:
        return "the number " + j.dump();
    case nlohmann::json::value_t::array:
        return "a list";
    case nlohmann::json::value_t::object:
        return "an object";
    default:
        return "an unreadable value";
    }
}

namespace detail {
// The length must match exactly. Items before a bad one are already in out when the error returns,
// so callers pass a scratch array rather than the field itself.
std::string ReadFloats(const nlohmann::json& j, float* out, int count, const char* what) {
    if (!j.is_array() || static_cast<int>(j.size()) != count)
        return std::string("expected a ") + what + " (a list of " + std::to_string(count) +
               " numbers), got " + JsonTypeName(j);
    for (int i = 0; i < count; ++i) {
        if (!j[i].is_number())
            return "item " + std::to_string(i) + " is " + JsonTypeName(j[i]) + ", not a number";
        double d = j[i].get<double>();
        if (!std::isfinite(d)) return "item " + std::to_string(i) + " is not finite";
        out[i] = static_cast<float>(d);
    }
    return {};
}
} // namespace detail

std::string FieldTraits<Quaternion>::Read(const nlohmann::json& j, Quaternion& v, LoadContext&) {
    float f[4];
    if (j.is_array() && j.size() == 3) {
        if (auto e = detail::ReadFloats(j, f, 3, "rotation"); !e.empty()) return e;
        v = Euler(f[0], f[1], f[2]);
        return {};
    }
    if (j.is_array() && j.size() == 4) {
        if (auto e = detail::ReadFloats(j, f, 4, "rotation"); !e.empty()) return e;
        // The file order is x, y, z, w but the constructor takes w first. For example, [0, 0, 0,
        // 2] becomes w = 2 and normalises to no rotation.
        Quaternion q(f[3], f[0], f[1], f[2]);
        // A squared length, so the limit is a length of about 1e-6. Anything shorter has no usable
        // direction and would make Normalize divide by almost nothing.
        if (glm::dot(q, q) < 1e-12f) return "the quaternion has zero length";
        v = Normalize(q);
        return {};
    }
    return "expected a rotation: Euler degrees [x, y, z] or a quaternion [x, y, z, w], got " +
           JsonTypeName(j);
}

// Uses the three-number form, so a rotation loaded from four numbers is written back as angles.
void FieldTraits<Quaternion>::Write(const Quaternion& v, nlohmann::json& out) {
    Vector3 e = EulerAngles(v);
    out = {e.x, e.y, e.z};
}

std::string FieldTraits<Color>::Read(const nlohmann::json& j, Color& v, LoadContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            char* end = nullptr;
            unsigned long x = std::strtoul(s.c_str() + 1, &end, 16);
            // Parsing has to reach the end of the text; a stray character such as the G in
            // "#12345G" stops it early and leads to the error below.
            if (end && *end == '\0') {
                // Six digits get an opaque alpha appended, so one unpacking serves both lengths.
                // "#FF8000" becomes 0xFF8000FF: red 1, green 128/255, blue 0, alpha 1.
                if (s.size() == 7) x = (x << 8) | 0xFF;
                v = Color{((x >> 24) & 0xFF) / 255.0f, ((x >> 16) & 0xFF) / 255.0f,
                          ((x >> 8) & 0xFF) / 255.0f, (x & 0xFF) / 255.0f};
                return {};
            }
        }
        return "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"";
    }
    // Alpha starts at 1 for lists of three. Components are not clamped here, so values above 1
    // pass through.
    float f[4] = {0, 0, 0, 1};
    if (j.is_array() && j.size() == 3) {
        if (auto e = detail::ReadFloats(j, f, 3, "colour"); !e.empty()) return e;
    } else if (auto e = detail::ReadFloats(j, f, 4, "colour"); !e.empty()) {
        return e;
    }
    v = Color{f[0], f[1], f[2], f[3]};
    return {};
}

std::string FieldTraits<LayerMask>::Read(const nlohmann::json& j, LayerMask& v, LoadContext&) {
    // A bare number is the whole mask, while a number inside a list is a layer index: 5 selects
    // layers 0 and 2, but [5] selects layer 5 alone, mask value 32.
    if (j.is_number_integer()) {
        long long x = j.get<long long>();
        if (x < 0 || x > 0xFFFFFFFFLL) return "a layer mask number must fit in 32 bits";
        v.value = static_cast<uint32_t>(x);
        return {};
    }
    // Adds one item to bits. Since items are only ever added, "Everything" wins over the rest of a
    // list and "Nothing" leaves the others standing. An empty list gives an empty mask.
    auto one = [&](const nlohmann::json& item, uint32_t& bits) -> std::string {
        if (item.is_number_integer()) {
            long long layer = item.get<long long>();
            if (layer < 0 || layer > 31) return "layer " + std::to_string(layer) + " is outside 0..31";
            bits |= 1u << layer;
            return {};
        }
        if (!item.is_string()) return "expected a layer name, got " + JsonTypeName(item);
        const std::string& name = item.get_ref<const std::string&>();
        if (name == "Everything") {
            bits = 0xFFFFFFFFu;
            return {};
        }
        if (name == "Nothing") return {};
        int layer = LayerMask::NameToLayer(name);
        if (layer < 0) return "there is no layer named '" + name + "'";
        bits |= 1u << layer;
        return {};
    };
    uint32_t bits = 0;
    if (j.is_string()) {
        if (auto e = one(j, bits); !e.empty()) return e;
    } else if (j.is_array()) {
        for (const auto& item : j)
            if (auto e = one(item, bits); !e.empty()) return e;
    } else {
        return "expected a layer name, a list of layer names or a mask number, got " + JsonTypeName(j);
    }
    v.value = bits;
    return {};
}

nlohmann::json ReferenceJson(const GameObject* object) {
    if (!object) return nullptr;
    std::string path = object->name;
    const Transform* t = object->transform().parent();
    // Climbs from the object to its root, putting each parent's name in front: Hand, then
    // Arm/Hand, then Body/Arm/Hand.
    for (; t; t = t->parent())
        path = t->gameObject().name + "/" + path;
    // Only the root of a template takes the object form; its descendants are written as plain
    // paths.
    if (object->isTemplate() && !object->transform().parent())
        return nlohmann::json{{"template", object->name}};
    return path;
}

} // namespace vorn
