/*
 * Keeps one 32-bit row per layer, where bit b of row a says whether layers a and b collide.
 * Loading a file reads it whole and hands it to the text loader, which fills a local set of rows
 * and copies it over the member only after every entry has parsed. The parsing steps fail by
 * throwing LoadError, which the loader turns into one log message and a false result. Loading and
 * single edits both write the two mirrored bits, so the matrix stays symmetric.
 */
#include "engine/physics/CollisionMatrix.h"
#include "engine/platform/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace vorn {
namespace {

struct LoadError {
    std::string field, message;
};

// Layer reference in the matrix: a name of the engine's layer table or a number.
int ParseLayerRef(const nlohmann::json& j, const std::string& field) {
    // Only JSON integers count as numbers here: 3.0 is a float and ends in the throw at the
    // bottom.
    if (j.is_number_integer()) {
        const int n = j.get<int>();
        if (n < 0 || n >= kLayerCount)
            throw LoadError{field, "layer " + std::to_string(n) + " is outside 0..31"};
        return n;
    }
    if (j.is_string()) {
        const auto& name = j.get_ref<const std::string&>();
        const int layer = LayerMask::NameToLayer(name);
        if (layer < 0) throw LoadError{field, "unknown layer '" + name + "'"};
        return layer;
    }
    throw LoadError{field, "expected a layer name or number"};
}

} // namespace

CollisionMatrix::CollisionMatrix() {
    rows_.fill(0xFFFFFFFFu);
}

bool CollisionMatrix::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error(path + ": cannot open the physics settings file; collision matrix unchanged");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadText(text.str(), path);
}

bool CollisionMatrix::LoadText(std::string_view text, std::string_view source) {
    // Starts from all ones rather than from rows_, so a load replaces earlier SetCollides edits
    // instead of adding to them.
    std::array<std::uint32_t, kLayerCount> rows{};
    rows.fill(0xFFFFFFFFu);
    try {
        nlohmann::json root;
        try {
            root = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) { // a syntax error, or a number past the double range
            throw LoadError{"(file)", std::string("not valid JSON: ") + e.what()};
        }
        if (!root.is_object()) throw LoadError{"(root)", "expected an object"};
        if (const auto it = root.find("ignoreCollisions"); it != root.end()) {
            if (!it->is_array())
                throw LoadError{"ignoreCollisions", "expected a list of [layer, layer] pairs"};
            for (std::size_t i = 0; i < it->size(); ++i) {
                const std::string field = "ignoreCollisions[" + std::to_string(i) + "]";
                const auto& pair = (*it)[i];
                if (!pair.is_array() || pair.size() != 2) throw LoadError{field, "expected [layer, layer]"};
                const int a = ParseLayerRef(pair[0], field + "[0]");
                const int b = ParseLayerRef(pair[1], field + "[1]");
                // The pair [10, 13] clears bit 13 of row 10 and bit 10 of row 13. A repeated pair
                // changes nothing more, and [10, 10] stops a layer colliding with itself.
                rows[a] &= ~(1u << b);
                rows[b] &= ~(1u << a);
            }
        }
    } catch (const LoadError& e) {
        Log::Error(std::string(source) + ": field '" + e.field + "': " + e.message +
                   "; collision matrix unchanged");
        return false;
    }
    rows_ = rows;
    return true;
}

bool CollisionMatrix::Collides(int a, int b) const {
    // Checked before the shift, since both the row index and the shift count must stay within the
    // 32 layers.
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (rows_[a] >> b) & 1u;
}

void CollisionMatrix::SetCollides(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
    if (collide) {
        rows_[a] |= 1u << b;
        rows_[b] |= 1u << a;
    } else {
        rows_[a] &= ~(1u << b);
        rows_[b] &= ~(1u << a);
    }
}

LayerMask CollisionMatrix::CollisionMask(int layer) const {
    return {(layer >= 0 && layer < kLayerCount) ? rows_[layer] : 0u};
}

} // namespace vorn
