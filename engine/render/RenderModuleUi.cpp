// RenderModule: the UI draw list as overlay images and texts, with the stencil state of each widget.

#include "engine/platform/Log.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Sprites.h"
#include "engine/render/detail/RenderModuleImpl.h"
#include "engine/ui/UiDrawList.h"

namespace vorn {
namespace {

// Turns a UI draw list into overlay calls on the renderer. DrawUi walks the commands in list
// order, scales each rectangle from the list's screen size to the renderer's, and submits it as an
// image or a text. The switch functions translate UI enums into the renderer's own, and
// UiMaterialFor supplies one shared material per distinct stencil state. Sprites, stencil
// materials and the font are kept in the module's Impl, so later calls reuse them.
TextAlign Horizontal(TextAnchor a) {
    switch (a) {
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
        return TextAlign::Center;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
        return TextAlign::Right;
    // MiddleLeft and LowerLeft have no case above and get Left here.
    default:
        return TextAlign::Left;
    }
}

TextVerticalAlign Vertical(TextAnchor a) {
    switch (a) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
        return TextVerticalAlign::Middle;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
        return TextVerticalAlign::Bottom;
    default:
        return TextVerticalAlign::Top;
    }
}

FillMethod Fill(ImageFillMethod m) {
    switch (m) {
    case ImageFillMethod::Horizontal:
        return FillMethod::Horizontal;
    case ImageFillMethod::Vertical:
        return FillMethod::Vertical;
    case ImageFillMethod::Radial360:
        return FillMethod::Radial360;
    default:
        return FillMethod::None;
    }
}

} // namespace

/// The "UI" material for a widget's stencil state; null for the default state (no test, no write).
static const std::shared_ptr<const Material>& UiMaterialFor(RenderModule::Impl& im, const UiMaterial& key) {
    static const std::shared_ptr<const Material> none;
    // The null pointer is static because the function returns a reference, which must outlive the
    // call.
    if (key == UiMaterial{}) return none;
    for (const auto& e : im.uiMaterials)
        if (e.key == key) return e.material;
    auto m = std::make_shared<Material>(ShaderNames::UI, "UI stencil");
    m->SetInt("_StencilComp", static_cast<int>(key.stencilComp));
    m->SetInt("_Stencil", key.stencil);
    m->SetInt("_StencilOp", static_cast<int>(key.stencilOp));
    m->SetInt("_ColorMask", key.colorMask);
    // The key is stored beside the material so that the search above finds it next time. The
    // result refers to an element of uiMaterials, so copy it before another call can add an entry;
    // DrawUi assigns it straight into the image or style.
    im.uiMaterials.push_back({key, std::move(m)});
    return im.uiMaterials.back().material;
}

void RenderModule::DrawUi(const UiDrawList& list) {
    if (!renderer_ || list.size() == 0) return;
    Impl& im = *impl_;
    const glm::vec2 target(renderer_->ScreenSize());
    const Vector2 from = list.screenSize();
    // A list laid out at 800 x 600 on a 1600 x 900 target gives a scale of 2 and 1.5. An axis with
    // no size keeps a scale of 1, which avoids dividing by zero.
    const glm::vec2 scale(from.x > 0 ? target.x / from.x : 1.0f, from.y > 0 ? target.y / from.y : 1.0f);
    auto toTarget = [&](const Rect& r) {
        return Rect{r.x * scale.x, r.y * scale.y, r.width * scale.x, r.height * scale.y};
    };

    // The cache is indexed by the list's sprite number and only grows here, so a number must keep
    // naming the same sprite from one list to the next.
    if (static_cast<int>(im.uiSprites.size()) < list.spriteCount())
        im.uiSprites.resize(static_cast<std::size_t>(list.spriteCount()));
    for (const UiDrawCommand& cmd : list.commands()) {
        if (cmd.kind == UiDrawKind::Image) {
            OverlayImage image;
            image.rect = toTarget(cmd.rect);
            image.color = cmd.color;
            // A sprite number out of range leaves the texture unset, and the image is still
            // submitted with its colour.
            if (cmd.sprite >= 0 && cmd.sprite < list.spriteCount()) {
                auto& sprite = im.uiSprites[static_cast<std::size_t>(cmd.sprite)];
                if (!sprite) sprite = Sprites::Get(list.spriteName(cmd.sprite));
                image.texture = sprite;
            }
            image.uv = cmd.uv;
            image.fill = {Fill(cmd.fillMethod), cmd.fillAmount, cmd.fillOrigin, cmd.fillClockwise};
            image.material = UiMaterialFor(im, cmd.material);
            renderer_->DrawImage(image);
            continue;
        }
        // The font is looked up at the first text command. fontMissing remembers a failure, so the
        // lookup is not repeated for every later text.
        if (!im.font && !im.fontMissing) {
            im.font = Font::Default();
            im.fontMissing = !im.font;
        }
        // Without a font only the texts are skipped; image commands after this one are still
        // drawn.
        if (!im.font) continue;
        TextStyle style;
        // The size follows the vertical scale alone, so glyphs are not stretched: with scales of 2
        // and 1.5, size 20 becomes 30.
        style.size = cmd.fontSize * scale.y;
        style.color = cmd.color;
        style.align = Horizontal(cmd.alignment);
        style.verticalAlign = Vertical(cmd.alignment);
        style.material = UiMaterialFor(im, cmd.material);
        renderer_->DrawText(*im.font, list.text(cmd), toTarget(cmd.rect), style);
    }
}

} // namespace vorn
