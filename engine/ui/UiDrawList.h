#pragma once
// UiDrawList: what the UI draws this frame, for the renderer's 2D overlay.
//
// - Commands are in draw order (first = bottom) and in screen pixels, origin bottom-left; canvas
//   scaling, localScale and canvas-group alpha are already applied.
// - Texts and sprite names are not owned by the commands: a text is a slice of the list's text
//   buffer (text()), a sprite an index into the list's sprite-name table (spriteName()).
// - Clear() keeps every buffer's capacity and the sprite table, so a frame of a running level
//   allocates nothing; a sprite name seen for the first time is added once.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/ui/Ui.h"

namespace vorn {

enum class UiDrawKind { Image, Text };

/// One quad or one text.
struct UiDrawCommand {
    UiDrawKind kind = UiDrawKind::Image;
    Rect rect;                  ///< screen pixels, bottom-left origin
    Color color = ColorWhite(); ///< graphic colour with the canvas-group alpha applied
    UiMaterial material;        ///< stencil test and write, colour mask
    ObjectId source;            ///< the Graphic drawn

    // --- images ---
    int sprite = -1;                 ///< index for UiDrawList::spriteName; -1 = plain colour
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f}; ///< part of the sprite; negative width/height = mirrored
    ImageFillMethod fillMethod = ImageFillMethod::None;
    float fillAmount = 1.0f; ///< 0..1 (1 when fillMethod is None)
    int fillOrigin = 0;      ///< see Image::fillOrigin
    bool fillClockwise = true;

    // --- texts ---
    std::uint32_t textOffset = 0; ///< into the list's text buffer
    std::uint32_t textLength = 0; ///< bytes
    float fontSize = 0.0f;        ///< screen pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
};

class UiDrawList {
public:
    /// Forgets the commands and texts (capacity and sprite table are kept).
    void Clear();

    const std::vector<UiDrawCommand>& commands() const { return commands_; }
    size_t size() const { return commands_.size(); }
    /// Screen the list was built for (pixels).
    Vector2 screenSize() const { return screenSize_; }
    void SetScreenSize(Vector2 size) { screenSize_ = size; }

    /// The text of a Text command (empty for images).
    std::string_view text(const UiDrawCommand& command) const;
    /// The name behind a sprite index; empty for -1 or an unknown index.
    const std::string& spriteName(int sprite) const;
    /// The index of a sprite name, added when new; -1 for an empty name.
    int InternSprite(std::string_view name);
    /// Distinct sprite names seen so far.
    int spriteCount() const { return static_cast<int>(spriteNames_.size()); }

    /// Appends a command; a Text command's text is copied into the text buffer.
    void Add(const UiDrawCommand& command, std::string_view text = {});

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<UiDrawCommand> commands_;
    std::string texts_;
    std::vector<std::string> spriteNames_;
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> spriteIndex_;
    Vector2 screenSize_{0.0f};
};

} // namespace vorn
