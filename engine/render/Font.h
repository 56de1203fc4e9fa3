#pragma once
// Fonts for overlay text: a TrueType file baked once into a glyph atlas (Latin-1), measured and laid out
// on the CPU. Drawn through Renderer::DrawText.
//
// - `size` is in pixels from the lowest descender to the highest ascender; text at sizes other than the
//   bake size is scaled from the atlas.
// - Text is UTF-8; '\n' starts a new line; characters outside Latin-1 show as '?'.

#include "engine/render/Overlay.h"
#include "engine/render/RenderTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class Material;
class Texture;

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

struct TextStyle {
    float size = 24.0f; ///< pixels (see above)
    Color color = ColorWhite();
    TextAlign align = TextAlign::Left;                        ///< within the rect, per line
    TextVerticalAlign verticalAlign = TextVerticalAlign::Top; ///< of the whole block within the rect
    float lineSpacing = 1.0f;                                 ///< multiple of the font's line height
    std::shared_ptr<const Material> material;                 ///< "UI" shader for stencil tests; null = plain
};

class Font {
public:
    static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    /// Bakes the font at `bakeSize` pixels. Null, with an error naming the file, when it cannot be read.
    static std::shared_ptr<Font> Load(const std::string& path, float bakeSize = 48.0f);
    /// DejaVu Sans, loaded once and shared; null (with one error) when the file is missing.
    static std::shared_ptr<Font> Default();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Width of the widest line and height of all lines, pixels.
    glm::vec2 Measure(std::string_view text, float size) const;
    /// Distance between baselines at `size`, pixels (without the style's line spacing).
    float LineHeight(float size) const;
    /// Appends two triangles per visible glyph, laid out in `rect` by the style's alignment. Text wider
    /// than the rect overflows it (no wrapping).
    void AppendText(std::string_view text, const Rect& rect, const TextStyle& style,
                    std::vector<OverlayVertex>& out) const;

    /// Glyph coverage in alpha, white colour.
    const std::shared_ptr<Texture>& Atlas() const { return atlas_; }
    const std::string& Path() const { return path_; }

private:
    Font() = default;

    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // atlas UVs (v up)
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // quad relative to the pen at the bake size, y down
        float advance = 0;
    };
    const Glyph& GlyphFor(unsigned codepoint) const;
    float LineWidth(std::string_view line, float scale) const;

    std::string path_;
    float bakeSize_ = 48.0f;
    float ascent_ = 0.0f;  // at the bake size, pixels above the baseline
    float descent_ = 0.0f; // at the bake size, pixels below the baseline (positive)
    float lineGap_ = 0.0f;
    std::vector<Glyph> glyphs_; // codepoints 32..255
    std::shared_ptr<Texture> atlas_;
};

} // namespace vorn
