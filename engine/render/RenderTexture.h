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
    /// A view of a texture owned elsewhere (the renderer's own targets in an image effect).
    explicit RenderTexture(const Texture& texture);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const;
    /// The texture drawn into (a render target; GPU storage only with a window).
    const Texture& texture() const { return *texture_; }
    /// Whether a Blit wrote it since MarkUnwritten (image-effect chains skip behaviours that write nothing).
    bool written() const { return written_; }
    void MarkUnwritten() { written_ = false; }

private:
    friend class Graphics;
    std::shared_ptr<Texture> owned_;
    const Texture* texture_ = nullptr;
    bool written_ = false;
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
