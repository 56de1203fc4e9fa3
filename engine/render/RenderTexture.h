#pragma once
// RenderTexture: an image the GPU draws into (what image effects read and write), and Graphics::Blit.
//
// - Without a window (headless) a render texture has its size but no GPU storage, and Blit only
//   counts the pass: nothing is drawn.
// - Image effects receive the camera's source and destination; an effect must write the destination
//   (Graphics::Blit), or the destination shows whatever it held.

#include <memory>
#include <string>

namespace vorn {

class Material;
class Texture;

class RenderTexture {
public:
    /// A width x height colour target (with depth and stencil); sizes below 1 count as 1.
    RenderTexture(int width, int height, std::string name = {});
    /// Wraps an existing texture (the renderer's own targets).
    explicit RenderTexture(std::shared_ptr<const Texture> texture);
    ~RenderTexture();

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    /// The GPU texture; null headless.
    const std::shared_ptr<const Texture>& texture() const { return texture_; }

private:
    friend class RenderModule;
    std::shared_ptr<const Texture> texture_;
    std::string name_;
    int width_ = 1;
    int height_ = 1;
};

class Graphics {
public:
    Graphics() = delete;
    /// Draws `source` into `destination` through `material` (an "Effects/..." shader; the source is its
    /// _MainTex). A null material is a plain copy. Headless: counted, nothing drawn.
    static void Blit(RenderTexture& source, RenderTexture& destination, const Material* material = nullptr);
    static void Blit(RenderTexture& source, RenderTexture& destination,
                     const std::shared_ptr<Material>& material) {
        Blit(source, destination, material.get());
    }
    /// Passes run by Blit since start (for tests and statistics; headless too).
    static long long blitCount();
    /// Passes of those that were plain copies (null material).
    static long long copyCount();
};

} // namespace vorn
