/*
 * Bakes the glyphs of a TrueType file into one texture atlas and turns UTF-8 text into textured
 * triangles that sample it. Load packs the atlas and keeps glyph boxes and metrics in pixels at
 * the bake size; measuring and layout later scale them by size / bakeSize_. Measuring and drawing
 * share the same line splitting, decoding and glyph lookup, so line widths agree between them.
 * Glyph boxes have y down while layout has y up, which is why vertical offsets are subtracted from
 * the baseline.
 */
#include "engine/render/Font.h"

#include "engine/platform/Log.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

namespace vorn {
namespace {

constexpr unsigned kFirst = 32;
constexpr unsigned kLast = 255;
// 224 glyphs. The glyph table is indexed by codepoint - kFirst, so baking and lookup must use the
// same range.
constexpr unsigned kCount = kLast - kFirst + 1;

/// Next code point of UTF-8 text (invalid bytes give '?'); advances `i`.
unsigned NextCodepoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = byte(i++);
    if (c < 0x80) return c;
    // The lead byte tells how many continuation bytes follow. For 0xC3 0xA9, extra is 1, the mask
    // 0x1F leaves 3, and (3 << 6) | 0x29 gives 233.
    int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
    // A stray continuation byte (0x80..0xBF) is already consumed here, so the caller's loop still
    // moves forward.
    if (extra < 0) return '?';
    unsigned cp = c & (0x3Fu >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed: decoding resumes at it, so a valid character after a
        // cut-off sequence is kept. The size test stops a read past the end.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return '?';
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

/// Calls fn(line) for each '\n'-separated line.
template <class Fn> void ForEachLine(std::string_view text, Fn&& fn) {
    // Empty text still gives one call with an empty line, and "a\n" gives two: "a" and "".
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        fn(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

} // namespace

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path, float bakeSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Font: cannot open '" + path + "': " + std::strerror(errno));
        return nullptr;
    }
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    // stb_truetype keeps a pointer into the file data instead of copying it, so ttf must stay
    // alive as long as info is used.
    stbtt_fontinfo info;
    // The empty test has to come first, because the stb calls read the header bytes without
    // knowing the buffer's size.
    if (ttf.empty() || stbtt_GetNumberOfFonts(ttf.data()) < 1 ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        Log::Error("Font: '" + path + "' is not a TrueType font");
        return nullptr;
    }
    bakeSize = std::clamp(bakeSize, 8.0f, 128.0f);

    // Pack the glyphs, doubling the atlas height until they fit.
    std::vector<stbtt_packedchar> packed(kCount);
    std::vector<unsigned char> bitmap;
    int width = 1024, height = 256;
    // Tries heights 256, 512, 1024, 2048 and 4096. Success leaves through the break, which skips
    // the doubling, so height still matches the bitmap that was filled.
    for (bool done = false; !done; height *= 2) {
        if (height > 4096) {
            Log::Error("Font: '" + path + "' does not fit a 1024 x 4096 atlas at " +
                       std::to_string(bakeSize) + " px");
            return nullptr;
        }
        // Resized and cleared on each try, because a failed try may already have drawn some
        // glyphs.
        bitmap.assign(static_cast<std::size_t>(width) * height, 0);
        stbtt_pack_context pack;
        // Stride 0 means tightly packed rows; the padding of 1 keeps a texel between glyphs so
        // that filtering does not pick up a neighbour.
        if (!stbtt_PackBegin(&pack, bitmap.data(), width, height, 0, 1, nullptr)) continue;
        done = stbtt_PackFontRange(&pack, ttf.data(), 0, bakeSize, static_cast<int>(kFirst),
                                   static_cast<int>(kCount), packed.data()) != 0;
        stbtt_PackEnd(&pack);
        if (done) break;
    }

    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<Font> font(new Font());
    font->path_ = path;
    font->bakeSize_ = bakeSize;
    const float scale = stbtt_ScaleForPixelHeight(&info, bakeSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    font->ascent_ = static_cast<float>(ascent) * scale;
    // Font files normally give the descent as a negative number; the sign is turned so that line
    // heights are plain sums.
    font->descent_ = -static_cast<float>(descent) * scale;
    font->lineGap_ = static_cast<float>(gap) * scale;

    const float w = static_cast<float>(width), h = static_cast<float>(height);
    font->glyphs_.resize(kCount);
    for (unsigned i = 0; i < kCount; ++i) {
        const stbtt_packedchar& p = packed[i];
        Glyph& g = font->glyphs_[i];
        // The atlas is stored bottom-up, so flip v.
        g.u0 = p.x0 / w;
        g.u1 = p.x1 / w;
        // In an atlas 512 high, a glyph in rows 128 to 192 gets v0 = 0.75 and v1 = 0.625, so v0 is
        // the upper edge.
        g.v0 = 1.0f - p.y0 / h;
        g.v1 = 1.0f - p.y1 / h;
        g.x0 = p.xoff;
        g.y0 = p.yoff;
        g.x1 = p.xoff2;
        g.y1 = p.yoff2;
        g.advance = p.xadvance;
    }

    // Starts as opaque white; the loop then replaces only alpha with the coverage, writing bitmap
    // row y to row height - 1 - y.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4 + 3] =
                bitmap[static_cast<std::size_t>(y) * width + x];
    font->atlas_ = Texture::FromPixels(width, height, rgba, path + " atlas");
    if (!font->atlas_) return nullptr;
    font->atlas_->SetWrap(TextureWrap::Clamp);
    return font;
}

std::shared_ptr<Font> Font::Default() {
    // Load runs on the first call only. A null result is kept as well, so a failed load is not
    // tried again.
    static const std::shared_ptr<Font> font = Load(kDefaultPath);
    return font;
}

const Font::Glyph& Font::GlyphFor(unsigned codepoint) const {
    if (codepoint == '\t') codepoint = ' ';
    // Controls and anything outside the table become '?', which keeps the index within 0..223. A
    // '\r' therefore shows as '?' too.
    if (codepoint < kFirst || codepoint > kLast || (codepoint >= 127 && codepoint < 160)) codepoint = '?';
    return glyphs_[codepoint - kFirst];
}

float Font::LineWidth(std::string_view line, float scale) const {
    float width = 0.0f;
    for (std::size_t i = 0; i < line.size();)
        width += GlyphFor(NextCodepoint(line, i)).advance * scale;
    return width;
}

float Font::LineHeight(float size) const {
    return (ascent_ + descent_ + lineGap_) * (size / bakeSize_);
}

glm::vec2 Font::Measure(std::string_view text, float size) const {
    // Empty text counts as one line, so its height is ascent plus descent. The style's lineSpacing
    // plays no part here.
    const float scale = size / bakeSize_;
    float widest = 0.0f;
    int lines = 0;
    ForEachLine(text, [&](std::string_view line) {
        widest = std::max(widest, LineWidth(line, scale));
        ++lines;
    });
    // The last line needs no gap below it.
    return {widest, static_cast<float>(lines) * LineHeight(size) - lineGap_ * scale};
}

void Font::AppendText(std::string_view text, const Rect& rect, const TextStyle& style,
                      std::vector<OverlayVertex>& out) const {
    if (text.empty() || style.size <= 0.0f) return;
    const float scale = style.size / bakeSize_;
    const float advanceY = LineHeight(style.size) * style.lineSpacing;
    int lines = 0;
    ForEachLine(text, [&](std::string_view) { ++lines; });
    // Only the steps between lines use the spacing: 3 lines with a step of 28 and ascent plus
    // descent of 24 make 2 * 28 + 24 = 80.
    const float blockHeight = static_cast<float>(lines - 1) * advanceY + (ascent_ + descent_) * scale;

    // y grows upward, so rect.y is the bottom edge. With rect.y 100, height 100 and a block of 80,
    // the block's top is 200 for Top, 190 for Middle and 180 for Bottom.
    const float top = rect.y + rect.height;
    float blockTop = top;
    if (style.verticalAlign == TextVerticalAlign::Middle) blockTop = top - (rect.height - blockHeight) * 0.5f;
    if (style.verticalAlign == TextVerticalAlign::Bottom) blockTop = rect.y + blockHeight;
    float baseline = blockTop - ascent_ * scale;

    ForEachLine(text, [&](std::string_view line) {
        const float width = LineWidth(line, scale);
        float pen = rect.x;
        if (style.align == TextAlign::Center) pen = rect.x + (rect.width - width) * 0.5f;
        if (style.align == TextAlign::Right) pen = rect.x + rect.width - width;
        for (std::size_t i = 0; i < line.size();) {
            const Glyph& g = GlyphFor(NextCodepoint(line, i));
            // Glyphs without area, such as the space, add no vertices but still move the pen.
            if (g.x1 > g.x0 && g.y1 > g.y0) {
                const float l = pen + g.x0 * scale, r = pen + g.x1 * scale;
                const float t = baseline - g.y0 * scale, b = baseline - g.y1 * scale;
                const OverlayVertex bl{{l, b}, {g.u0, g.v1}, style.color},
                    br{{r, b}, {g.u1, g.v1}, style.color}, tr{{r, t}, {g.u1, g.v0}, style.color},
                    tl{{l, t}, {g.u0, g.v0}, style.color};
                // Both triangles run counter-clockwise with y up. Vertices are appended and out is
                // not cleared, so several texts can share one buffer.
                out.insert(out.end(), {bl, br, tr, bl, tr, tl});
            }
            pen += g.advance * scale;
        }
        baseline -= advanceY;
    });
}

} // namespace vorn
