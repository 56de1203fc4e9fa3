// The draw list and how the module fills it from the widget trees.

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/detail/Layout.h"

namespace vorn {

// --- UiDrawList ---

void UiDrawList::Clear() {
    // The sprite table is left alone, so an index handed out in an earlier frame still names the
    // same sprite.
    commands_.clear();
    texts_.clear();
}

std::string_view UiDrawList::text(const UiDrawCommand& command) const {
    if (command.kind != UiDrawKind::Text || command.textOffset + command.textLength > texts_.size())
        return {};
    // The view points into texts_, so it holds only until the next Clear() or Add().
    return std::string_view(texts_).substr(command.textOffset, command.textLength);
}

const std::string& UiDrawList::spriteName(int sprite) const {
    // Gives the out-of-range case an object that outlives the call for the returned reference.
    static const std::string none;
    if (sprite < 0 || sprite >= static_cast<int>(spriteNames_.size())) return none;
    return spriteNames_[static_cast<size_t>(sprite)];
}

// Names are only ever appended, so an index is the name's position in spriteNames_ and stays
// fixed. Both containers must grow together, or a later lookup would miss the name and add it
// twice.
int UiDrawList::InternSprite(std::string_view name) {
    if (name.empty()) return -1;
    if (auto it = spriteIndex_.find(name); it != spriteIndex_.end()) return it->second;
    const int index = static_cast<int>(spriteNames_.size());
    spriteNames_.emplace_back(name);
    spriteIndex_.emplace(std::string(name), index);
    return index;
}

void UiDrawList::Add(const UiDrawCommand& command, std::string_view text) {
    commands_.push_back(command);
    if (command.kind == UiDrawKind::Text) {
        UiDrawCommand& added = commands_.back();
        // The offset is read before the append, so it marks where this text starts: with "Hello"
        // in the buffer, "Hi" gets offset 5 and length 2.
        added.textOffset = static_cast<std::uint32_t>(texts_.size());
        added.textLength = static_cast<std::uint32_t>(text.size());
        texts_.append(text);
    }
}

// --- building ---

namespace {
Color WithAlpha(Color c, float alpha) {
    c.a *= alpha;
    return c;
}

} // namespace

void UiModule::BuildDrawList(UiDrawList& out) const {
    out.Clear();
    out.SetScreenSize(screen_);
    detail::CollectRootCanvases(engine_.world(), canvases_);
    detail::ForEachGraphic(
        canvases_, screen_,
        [&](const Graphic& g, const detail::UiNode& node, const detail::UiGroupState& state) {
            UiDrawCommand cmd;
            cmd.rect = detail::ScreenRectOf(node);
            cmd.color = WithAlpha(g.color, state.alpha);
            cmd.material = g.materialForRendering();
            // materialForRendering() can be overridden and the material's fields are public, so
            // the ranges are enforced here, on the command's copy.
            cmd.material.stencil = Clamp(cmd.material.stencil, 0, 255);
            cmd.material.colorMask = Clamp(cmd.material.colorMask, 0, 15);
            cmd.source = g.id();
            const unsigned kind = detail::UiKindOf(g);
            if (kind & detail::kUiImage) {
                const auto* image = static_cast<const Image*>(&g);
                cmd.kind = UiDrawKind::Image;
                cmd.sprite = out.InternSprite(image->sprite);
                // A mirrored widget shows its sprite mirrored.
                if (node.scale.x < 0) cmd.uv.x = 1.0f, cmd.uv.width = -1.0f;
                // ScreenRectOf sorts the corners and so loses the flip; a uv running from 1 back
                // to 0 carries it instead.
                if (node.scale.y < 0) cmd.uv.y = 1.0f, cmd.uv.height = -1.0f;
                cmd.fillMethod = image->fillMethod;
                cmd.fillAmount =
                    image->fillMethod == ImageFillMethod::None ? 1.0f : detail::ClampFill(image->fillAmount);
                cmd.fillOrigin = image->fillOrigin;
                cmd.fillClockwise = image->fillClockwise;
                out.Add(cmd);
            } else if (kind & detail::kUiText) {
                const auto* text = static_cast<const Text*>(&g);
                if (text->text.empty()) return;
                cmd.kind = UiDrawKind::Text;
                // Font size 14 at scale 1.5 gives 21 pixels; fabs keeps the size positive for a
                // widget mirrored by a negative scale.
                cmd.fontSize = static_cast<float>(text->fontSize) * std::fabs(node.scale.y);
                cmd.alignment = text->alignment;
                out.Add(cmd, text->text);
            }
        });
}

void UiModule::Render(Engine&) {
    BuildDrawList(drawList_);
}

} // namespace vorn
