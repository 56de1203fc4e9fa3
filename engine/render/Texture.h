#pragma once
// Textures: RGBA8 pixels held on the CPU (uploaded on first use), or GPU-only render targets.
//
// - Pixel rows run bottom to top: row 0 is v = 0, matching the screen's bottom-left origin.
// - Created through the factories, shared by std::shared_ptr; a failure logs one error naming the
//   source and returns null.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace vorn {

enum class TextureFilter { Linear, Point };
enum class TextureWrap { Repeat, Clamp };

class Texture {
public:
    /// `rgba` holds width × height × 4 bytes, rows bottom-up.
    static std::shared_ptr<Texture> FromPixels(int width, int height, std::span<const std::uint8_t> rgba,
                                               std::string name = {});
    /// A width × height texture of one colour.
    static std::shared_ptr<Texture> Solid(int width, int height, glm::vec4 color, std::string name = {});
    /// Reads a PNG (any channel count; converted to RGBA).
    static std::shared_ptr<Texture> LoadPng(const std::string& path);
    /// Decodes PNG bytes (a file's embedded image). Null with `error` set, a phrase such as "is no PNG
    /// image (...)" or "is 20000 x 20000 pixels, more than ...", and nothing logged.
    static std::shared_ptr<Texture> FromPngBytes(std::span<const std::uint8_t> png, std::string name,
                                                 std::string& error, int maxSide = 4096);
    /// A colour target the renderer draws into (with its own depth and stencil); no CPU pixels.
    static std::shared_ptr<Texture> CreateRenderTarget(int width, int height, std::string name = {});

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& Name() const { return name_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsRenderTarget() const { return renderTarget_; }
    /// RGBA8 rows bottom-up; empty for render targets.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    /// Replaces the pixels (and size). False, with an error, when the array does not match the size.
    bool SetPixels(int width, int height, std::span<const std::uint8_t> rgba);
    /// Colour at pixel (x, y), 0..1; transparent black outside or for render targets.
    glm::vec4 GetPixel(int x, int y) const;

    TextureFilter Filter() const { return filter_; }
    void SetFilter(TextureFilter f);
    TextureWrap Wrap() const { return wrap_; }
    void SetWrap(TextureWrap w);

    /// Unique identity (never reused) and a counter bumped by every change, for the GPU copy.
    std::uint64_t Id() const { return id_; }
    std::uint32_t Version() const { return version_; }

private:
    Texture();

    std::string name_;
    int width_ = 0;
    int height_ = 0;
    bool renderTarget_ = false;
    std::vector<std::uint8_t> pixels_;
    TextureFilter filter_ = TextureFilter::Linear;
    TextureWrap wrap_ = TextureWrap::Repeat;
    std::uint64_t id_ = 0;
    std::uint32_t version_ = 1;
};

/// PNG bytes of RGBA8 rows given bottom-up (empty when the size does not match the pixels).
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgbaBottomUp);

/// Writes RGBA8 rows given bottom-up to a PNG file (top row first, as viewers expect).
/// False with a logged error naming the file when it cannot be written.
bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgbaBottomUp);

} // namespace vorn
