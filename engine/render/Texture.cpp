/*
 * Holds RGBA images, 8 bits per channel with the bottom row first, and converts them from and to
 * PNG. SetPixels is the checked way in for raw pixels, and FromPixels, Solid and LoadPng all end
 * there; decoded PNG bytes and render targets fill the fields directly. Each texture has an id
 * whose release is announced on destruction. Changes to pixels, filter or wrap raise version_, so
 * a holder of a copy can tell that it is out of date.
 */
#include "engine/render/Texture.h"

#include "engine/platform/Log.h"
#include "engine/render/detail/ResourceTracker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNINGS
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace vorn {
namespace {

// Also keeps the arithmetic in range: 16384 * 16384 * 4 is 1 GiB, and a row is at most 65536
// bytes, which fits the int that stb takes as stride.
constexpr int kMaxSize = 16384;

bool SizeOk(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxSize && height <= kMaxSize;
}

// The cast cuts off the fraction, so adding 0.5 rounds to nearest: 0.5 gives 128, and 1.0 gives
// 255.5 and so 255.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

Texture::Texture() : id_(detail::NewResourceId()) {}

Texture::~Texture() {
    detail::NotifyResourceReleased(id_);
}

std::shared_ptr<Texture> Texture::FromPixels(int width, int height, std::span<const std::uint8_t> rgba,
                                             std::string name) {
    std::shared_ptr<Texture> t(new Texture());
    t->name_ = std::move(name);
    // On failure SetPixels has logged the reason; the unfinished texture is dropped and its
    // destructor announces the id as released.
    if (!t->SetPixels(width, height, rgba)) return nullptr;
    return t;
}

std::shared_ptr<Texture> Texture::Solid(int width, int height, glm::vec4 color, std::string name) {
    // Checked before the buffer is allocated, since a negative size cast to size_t would ask for a
    // huge one.
    if (!SizeOk(width, height)) {
        Log::Error("Texture '" + name + "': size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is out of range");
        return nullptr;
    }
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const std::uint8_t c[4] = {ToByte(color.x), ToByte(color.y), ToByte(color.z), ToByte(color.w)};
    for (std::size_t i = 0; i < px.size(); i += 4)
        std::memcpy(&px[i], c, 4);
    return FromPixels(width, height, px, std::move(name));
}

// Logs its failures and returns null, unlike FromPngBytes, which hands the reason back to the
// caller.
std::shared_ptr<Texture> Texture::LoadPng(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load_thread(1); // rows bottom-up
    // The final 4 makes stb convert every image to RGBA; `channels` receives the file's own count
    // and is not used.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error("Texture: cannot load PNG '" + path + "': " + stbi_failure_reason());
        return nullptr;
    }
    std::shared_ptr<Texture> t;
    if (SizeOk(w, h)) {
        t = FromPixels(w, h, std::span<const std::uint8_t>(data, static_cast<std::size_t>(w) * h * 4), path);
    } else {
        Log::Error("Texture: PNG '" + path + "' is " + std::to_string(w) + " x " + std::to_string(h) +
                   ", larger than supported");
    }
    // stb owns the decoded buffer. FromPixels has copied it by now, and the size error comes
    // through here too, so both ways free it.
    stbi_image_free(data);
    return t;
}

// Logs nothing: `error` is a phrase the caller can put after a name of its own. Both sides must be
// within `maxSide`, which can lower kMaxSize but not raise it.
std::shared_ptr<Texture> Texture::FromPngBytes(std::span<const std::uint8_t> png, std::string name,
                                               std::string& error, int maxSide) {
    // stb takes the length as an int, so a size that would not survive the cast below is refused
    // here.
    if (png.empty() || png.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "is an empty image";
        return nullptr;
    }
    const auto size = static_cast<int>(png.size());
    int w = 0, h = 0, channels = 0;
    // The size first, so a damaged header cannot make the decoder allocate without bound.
    if (!stbi_info_from_memory(png.data(), size, &w, &h, &channels)) {
        error = std::string("is no PNG image (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > std::min(maxSide, kMaxSize) || h > std::min(maxSide, kMaxSize)) {
        error = "is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
                std::to_string(std::min(maxSide, kMaxSize)) + " on a side";
        return nullptr;
    }
    // The flip setting belongs to the calling thread, so it is set before each load instead of
    // once at startup.
    stbi_set_flip_vertically_on_load_thread(1); // rows bottom-up
    stbi_uc* data = stbi_load_from_memory(png.data(), size, &w, &h, &channels, 4);
    if (!data) {
        error = std::string("is a damaged PNG image (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    std::shared_ptr<Texture> t(new Texture());
    t->name_ = std::move(name);
    t->width_ = w;
    t->height_ = h;
    t->pixels_.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return t;
}

// Returns an empty vector when the size does not fit the data or the encoder fails, and logs
// neither.
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgbaBottomUp) {
    std::vector<std::uint8_t> out;
    if (!SizeOk(width, height) || rgbaBottomUp.size() != static_cast<std::size_t>(width) * height * 4)
        return out;
    // stb may deliver the PNG in several pieces, so each is added at the end. The lambda captures
    // nothing, as stb wants a plain function pointer, and reaches `out` through the context.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                      static_cast<std::uint8_t*>(data) + size);
    };
    stbi_flip_vertically_on_write(1);
    // Clears what was already appended, so a caller never gets half a PNG.
    if (!stbi_write_png_to_func(append, &out, width, height, 4, rgbaBottomUp.data(), width * 4)) out.clear();
    // The write flip is a global setting of stb, so it is put back for other users.
    stbi_flip_vertically_on_write(0);
    return out;
}

// Has a size but no CPU pixels: GetPixel gives zeros for it and SetPixels refuses it.
std::shared_ptr<Texture> Texture::CreateRenderTarget(int width, int height, std::string name) {
    if (!SizeOk(width, height)) {
        Log::Error("Texture '" + name + "': render target size " + std::to_string(width) + " x " +
                   std::to_string(height) + " is out of range");
        return nullptr;
    }
    std::shared_ptr<Texture> t(new Texture());
    t->name_ = std::move(name);
    t->width_ = width;
    t->height_ = height;
    t->renderTarget_ = true;
    t->wrap_ = TextureWrap::Clamp;
    return t;
}

// Every check comes before the first change, so a refused call leaves the old image and version_
// as they were. The size may differ from the previous one.
bool Texture::SetPixels(int width, int height, std::span<const std::uint8_t> rgba) {
    if (renderTarget_) {
        Log::Error("Texture '" + name_ + "': a render target has no CPU pixels to set");
        return false;
    }
    if (!SizeOk(width, height)) {
        Log::Error("Texture '" + name_ + "': size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is out of range");
        return false;
    }
    const std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (rgba.size() != need) {
        Log::Error("Texture '" + name_ + "': " + std::to_string(rgba.size()) + " bytes given for " +
                   std::to_string(width) + " x " + std::to_string(height) + " RGBA pixels (" +
                   std::to_string(need) + " needed)");
        return false;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(rgba.begin(), rgba.end());
    ++version_;
    return true;
}

glm::vec4 Texture::GetPixel(int x, int y) const {
    // Coordinates outside the image give transparent black rather than the nearest edge pixel.
    if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return glm::vec4(0.0f);
    // Four bytes per pixel, row by row: at width 4, pixel (1, 2) starts at (2 * 4 + 1) * 4 = 36.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + x) * 4;
    return glm::vec4(pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]) / 255.0f;
}

void Texture::SetFilter(TextureFilter f) {
    filter_ = f;
    // Raised even if the filter is the same as before, so needless calls still count as a change.
    ++version_;
}

void Texture::SetWrap(TextureWrap w) {
    wrap_ = w;
    ++version_;
}

bool WritePng(const std::string& path, int width, int height, std::span<const std::uint8_t> rgbaBottomUp) {
    // Negative sides count as 0 here, since casting them to size_t would wrap to a huge number.
    const std::size_t need = static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 4;
    if (width <= 0 || height <= 0 || rgbaBottomUp.size() != need) {
        Log::Error("Screenshot: cannot write '" + path + "': " + std::to_string(rgbaBottomUp.size()) +
                   " bytes for " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        return false;
    }
    // Cleared first so that an error left by some earlier call is not reported as the cause of
    // this one; if it is still 0 after a failure, the message gives no reason.
    errno = 0;
    stbi_flip_vertically_on_write(1); // our rows are bottom-up; PNG stores the top row first
    const int ok = stbi_write_png(path.c_str(), width, height, 4, rgbaBottomUp.data(), width * 4);
    stbi_flip_vertically_on_write(0);
    if (!ok) {
        Log::Error("Screenshot: cannot write '" + path + "'" +
                   (errno ? std::string(": ") + std::strerror(errno) : std::string()));
        return false;
    }
    return true;
}

} // namespace vorn
