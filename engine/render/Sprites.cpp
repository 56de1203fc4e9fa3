// Sprites: the procedural built-ins, texture files under content/textures, and the white fallback.

#include "engine/render/Sprites.h"

#include "engine/platform/Log.h"
#include "engine/platform/Paths.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace vorn {
namespace {

using Shader = std::function<float(float x, float y, float& grey)>; // alpha at (x, y) in -1..1

/// An n x n sprite: `shade` gives alpha (and grey, default white) at the centre of each pixel,
/// averaged over 4 x 4 samples so edges are smooth.
std::shared_ptr<Texture> Paint(int n, const std::string& name, const Shader& shade) {
    // Takes `shade` at 16 points per pixel. Row 0 has v near -1 and is the bottom row, as in the
    // other textures. With n = 128 the first sample lies at 0.125 / 128 * 2 - 1, about -0.998.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(n) * n * 4);
    constexpr int ss = 4;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float alpha = 0.0f, grey = 0.0f;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const float u = ((static_cast<float>(x) + (sx + 0.5f) / ss) / n) * 2.0f - 1.0f;
                    const float v = ((static_cast<float>(y) + (sy + 0.5f) / ss) / n) * 2.0f - 1.0f;
                    float g = 1.0f;
                    const float a = std::clamp(shade(u, v, g), 0.0f, 1.0f);
                    alpha += a;
                    // Weighted by alpha, so clear samples do not tint the edge of a shape. If 8 of
                    // 16 samples are opaque white, grey is 8 / 8 = 1 and alpha 8 / 16 = 0.5,
                    // stored as 255 and 128.
                    grey += g * a;
                }
            // Has to come before alpha is divided by the sample count, as it needs the raw sum. A
            // fully clear pixel becomes white, which also avoids 0 / 0.
            grey = alpha > 0.0f ? grey / alpha : 1.0f;
            alpha /= ss * ss;
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * n + x) * 4];
            p[0] = p[1] = p[2] =
                static_cast<std::uint8_t>(std::lround(std::clamp(grey, 0.0f, 1.0f) * 255.0f));
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
        }
    auto t = Texture::FromPixels(n, n, px, name);
    // Clamped so that filtering at one edge does not pull in pixels from the opposite edge.
    t->SetWrap(TextureWrap::Clamp);
    return t;
}

float Radius(float x, float y) {
    return std::sqrt(x * x + y * y);
}
float Inside(bool b) {
    return b ? 1.0f : 0.0f;
}

// Names match exactly, including case; any other gives null, which sends Lookup on to the texture
// files. Shapes are given in -1..1, so a radius of 1 touches the middle of each side.
std::shared_ptr<Texture> BuildBuiltIn(std::string_view name) {
    const std::string n(name);
    if (name == "White") return Texture::Solid(4, 4, {1, 1, 1, 1}, n);
    if (name == "Circle")
        return Paint(128, n, [](float x, float y, float&) { return Inside(Radius(x, y) <= 1.0f); });
    if (name == "Ring")
        return Paint(128, n, [](float x, float y, float&) {
            const float r = Radius(x, y);
            // At 128 pixels the radius is 64, so the band from 0.8 to 1 is about 13 pixels wide.
            return Inside(r <= 1.0f && r >= 0.8f);
        });
    if (name == "Crosshair")
        return Paint(64, n, [](float x, float y, float&) {
            const float ax = std::abs(x), ay = std::abs(y);
            // Four arms that leave a gap around the dot: at 64 pixels each runs from about 10 to
            // 30 pixels from the centre.
            const bool arm =
                (ax < 0.06f && ay > 0.3f && ay < 0.95f) || (ay < 0.06f && ax > 0.3f && ax < 0.95f);
            return Inside(arm || Radius(x, y) < 0.08f);
        });
    if (name == "ScopeOverlay")
        return Paint(256, n, [](float x, float y, float& grey) {
            grey = 0.0f; // black mask with a clear lens and thin black cross-hairs
            const float r = Radius(x, y);
            if (r > 0.96f) return 1.0f;
            if (r > 0.94f) return 0.8f;
            // At 256 pixels, 0.006 is about 0.77 pixels to each side, so the lines are some 1.5
            // pixels wide and rely on the averaging in Paint.
            return Inside(std::abs(x) < 0.006f || std::abs(y) < 0.006f);
        });
    if (name == "RoundButton")
        return Paint(128, n, [](float x, float y, float& grey) {
            const float r = Radius(x, y);
            if (r > 1.0f) return 0.0f;
            // A bright, nearly opaque rim around a greyer, more transparent face.
            grey = r > 0.88f ? 1.0f : 0.85f;
            return r > 0.88f ? 0.95f : 0.55f;
        });
    if (name == "JoystickBase")
        return Paint(128, n, [](float x, float y, float&) {
            const float r = Radius(x, y);
            if (r > 1.0f) return 0.0f;
            return r > 0.9f ? 0.9f : 0.25f;
        });
    if (name == "JoystickKnob")
        return Paint(128, n, [](float x, float y, float& grey) {
            const float r = Radius(x, y);
            // Shades from white at the centre to 0.85 at the rim.
            grey = 1.0f - 0.15f * r;
            return Inside(r <= 1.0f) * 0.9f;
        });
    return nullptr;
}

struct SpriteTable {
    std::map<std::string, std::shared_ptr<const Texture>, std::less<>> sprites;
    std::set<std::string, std::less<>> missing; ///< looked up once, found nowhere
    // Kept apart from `missing` because Exists can record a miss silently; a later Get of that
    // name must still warn once.
    std::set<std::string, std::less<>> warned;
    std::shared_ptr<const Texture> white;
};
SpriteTable& Table() {
    // Built on first use, so sprites can be asked for or registered during static initialisation
    // as well.
    static SpriteTable t;
    return t;
}

// Tries the stored sprites, then the built-ins, then the PNG file, and remembers the outcome
// either way. Since stored sprites come first, a registered one takes the place of a built-in or a
// file of the same name.
std::shared_ptr<const Texture> Lookup(std::string_view name, bool warn) {
    SpriteTable& t = Table();
    if (auto it = t.sprites.find(name); it != t.sprites.end()) return it->second;
    std::shared_ptr<const Texture> found;
    // A name that has missed before skips both the built-ins and the disk, so a PNG added later is
    // not noticed in the same run, though Register still works for it.
    if (!t.missing.contains(name)) found = BuildBuiltIn(name);
    if (!found && !t.missing.contains(name)) {
        std::string why;
        // Only a name that SafeContentPath accepts gets as far as the disk.
        if (auto path = SafeContentPath(name, "textures", ".png", &why);
            path && std::filesystem::exists(*path))
            found = Texture::LoadPng(path->string());
    }
    if (found) {
        t.sprites.emplace(std::string(name), found);
        return found;
    }
    t.missing.emplace(name);
    // insert reports whether the name is new, which limits the warning to one per name.
    if (warn && t.warned.insert(std::string(name)).second)
        Log::Warning("Sprite '" + std::string(name) + "' is neither built in nor content/textures/" +
                     std::string(name) + ".png; drawn white");
    return nullptr;
}

} // namespace

std::shared_ptr<const Texture> Sprites::Get(std::string_view name) {
    if (auto t = Lookup(name, true)) return t;
    SpriteTable& table = Table();
    // The fallback is kept after the first miss, so all unknown names share one texture.
    if (!table.white) table.white = Lookup("White", false);
    return table.white;
}

bool Sprites::Exists(std::string_view name) {
    return Lookup(name, false) != nullptr;
}

// Works for a name already recorded as missing too. A null texture makes Exists false and Get fall
// back to white without a warning.
void Sprites::Register(std::string_view name, std::shared_ptr<const Texture> texture) {
    Table().sprites[std::string(name)] = std::move(texture);
}

} // namespace vorn
