// The headless backend: accepts every frame and draws nothing.

#include "engine/render/detail/Backend.h"

namespace vorn::detail {
namespace {

// Frame calls have empty bodies and keep no state, so they can come in any order or number; the
// size given at construction is all it holds, and it never changes.
class NullBackend final : public Backend {
public:
    explicit NullBackend(glm::ivec2 size) : size_(size) {}
    bool IsHeadless() const override { return true; }
    glm::ivec2 ScreenSize() const override { return size_; }
    void BeginFrame() override {}
    void ClearTarget(const Texture&) override {}
    void RenderShadowMap(const ShadowPass&, std::span<const glm::mat4>) override {}
    void RenderCamera(const CameraPass&, const Texture&) override {}
    void Blit(const Texture&, const Texture&, const Material*) override {}
    void PresentScene(const Texture&) override {}
    void RenderOverlay(std::span<const OverlayVertex>, std::span<const OverlayBatch>) override {}
    void EndFrame() override {}
    // False tells the caller that nothing was written: the span keeps its earlier bytes and must
    // not be taken for an image.
    bool ReadPixels(int, int, int, int, std::span<std::uint8_t>) override { return false; }
    void WaitIdle() override {}
    void Present() override {}

private:
    glm::ivec2 size_;
};

} // namespace

std::unique_ptr<Backend> CreateNullBackend(glm::ivec2 screenSize) {
    return std::make_unique<NullBackend>(screenSize);
}

} // namespace vorn::detail
