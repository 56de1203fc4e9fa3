// RenderTexture and Graphics::Blit.

#include "engine/render/RenderTexture.h"

#include "engine/render/RenderModule.h"
#include "engine/render/Texture.h"

#include <algorithm>

namespace vorn {
namespace {
// Wraps a texture, created here or owned elsewhere, for use as the source or destination of an
// image pass, and runs and counts those passes in Graphics::Blit. The counters are shared by the
// whole process and updated without locking, so Blit belongs on one thread.
long long g_blits = 0;
long long g_copies = 0;
} // namespace

// Sizes are clamped before the texture is created, so 0 x 20000 becomes 1 x 16384.
RenderTexture::RenderTexture(int width, int height, std::string name)
    : width_(std::clamp(width, 1, 16384)), height_(std::clamp(height, 1, 16384)) {
    owned_ = Texture::CreateRenderTarget(width_, height_, std::move(name));
    texture_ = owned_.get();
}

// owned_ stays empty here, so the caller must keep the texture alive for as long as this view is
// used.
RenderTexture::RenderTexture(const Texture& texture)
    : texture_(&texture), width_(texture.Width()), height_(texture.Height()) {}

RenderTexture::~RenderTexture() = default;

const std::string& RenderTexture::name() const {
    return texture_->Name();
}

void Graphics::Blit(RenderTexture& source, RenderTexture& destination, const Material* material) {
    ++g_blits;
    if (!material) ++g_copies;
    // Counting and marking come before the renderer check, so a pass has the same bookkeeping when
    // there is no renderer.
    destination.written_ = true;
    RenderModule* module = RenderModule::Current();
    Renderer* renderer = module ? module->renderer() : nullptr;
    // A pass onto its own source is not drawn, as a texture cannot reliably be read and written in
    // one pass.
    if (renderer && &source != &destination)
        renderer->Blit(*source.texture_, *destination.texture_, material);
}

long long Graphics::blitCount() {
    return g_blits;
}
long long Graphics::copyCount() {
    return g_copies;
}

} // namespace vorn
