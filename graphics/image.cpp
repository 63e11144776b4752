#include "graphics/image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The pixel memory's size is a 32-bit quantity; a larger one would be cut and
// the image would own less memory than its rows address. A pitch of 0 is
// computePitch's word for a width whose pitch has no signed 32-bit value.
bool fitsIn32Bits(uint32_t height, int32_t pitch) {
    return pitch > 0 && static_cast<uint64_t>(height) * static_cast<uint64_t>(pitch) <= UINT32_MAX;
}

}  // namespace

Image::Image() : pixels(nullptr), width(0), height(0), pitch(0), shift(0), isView(false) {}

Image::Image(uint32_t width, uint32_t height) : Image() {
    if (width == 0 || height == 0) return;
    int32_t newPitch = 0, newShift = 0;
    computePitch(width, newPitch, newShift);
    if (!fitsIn32Bits(height, newPitch)) return;
    this->width = width;
    this->height = height;
    pitch = newPitch;
    shift = newShift;
    if (!allocate()) *this = Image();
}

Image::Image(Image&& other) noexcept
    : pixels(other.pixels),
      width(other.width),
      height(other.height),
      pitch(other.pitch),
      shift(other.shift),
      isView(other.isView) {
    other.isView = true;
}

Image& Image::operator=(Image&& other) noexcept {
    if (this == &other) return *this;
    if (pixels && !isView) std::free(pixels);
    pixels = other.pixels;
    width = other.width;
    height = other.height;
    pitch = other.pitch;
    shift = other.shift;
    isView = other.isView;
    other.isView = true;
    return *this;
}

Image::~Image() {
    if (pixels && !isView) std::free(pixels);
}

bool Image::allocate() {
    pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(height) * static_cast<size_t>(pitch)));
    return pixels != nullptr;
}

// Whether pixel lies in the block this image owns and would free.
bool Image::ownsBlockHolding(const uint32_t* pixel) const {
    if (!pixels || isView || !pixel) return false;
    const uintptr_t first = reinterpret_cast<uintptr_t>(pixels);
    const uintptr_t at = reinterpret_cast<uintptr_t>(pixel);
    // An image resized to zero keeps its block but has no size to compare with.
    return at == first || (at > first && at - first < allocatedSize());
}

uint32_t Image::dataSize() const {
    if (!pixels || width == 0 || height == 0) return 0;
    return (height - 1) * static_cast<uint32_t>(pitch) + 4 * width;
}

uint32_t Image::allocatedSize() const { return height * static_cast<uint32_t>(pitch); }

void Image::computePitch(uint32_t width, int32_t& pitch, int32_t& shift) {
    // In 64 bits, so that widths above 2^31 end the loop instead of wrapping.
    int32_t log2 = 0;
    while ((uint64_t{1} << log2) < width) ++log2;
    // 4 << 28 is the largest power of two a signed 32-bit pitch can hold.
    if (log2 > 28) {
        pitch = shift = 0;
        return;
    }
    pitch = int32_t{4} << log2;
    shift = 2 + log2;
}

void Image::resize(uint32_t newWidth, uint32_t newHeight) {
    if (isView) return;
    if (newWidth == width && newHeight == height) return;
    if (newWidth == 0 || newHeight == 0) {
        // The memory stays until the next resize that allocates, or the destructor.
        width = height = 0;
        pitch = shift = 0;
        return;
    }
    int32_t newPitch = 0, newShift = 0;
    computePitch(newWidth, newPitch, newShift);
    if (!fitsIn32Bits(newHeight, newPitch)) return;
    const int32_t oldPitch = pitch;
    pitch = newPitch;
    shift = newShift;
    width = newWidth;
    if (newPitch == oldPitch && newHeight == height) return;
    height = newHeight;
    if (pixels) std::free(pixels);
    if (!allocate()) {
        width = height = 0;
        pitch = shift = 0;
    }
}

void Image::release() {
    if (pixels && !isView) {
        std::free(pixels);
        pixels = nullptr;
    }
}

Image* Image::copy(Image* destination) const {
    if (!destination) destination = new Image();
    destination->width = width;
    destination->height = height;
    computePitch(width, destination->pitch, destination->shift);
    destination->isView = false;
    destination->pixels = nullptr;
    // A released or empty image has nothing to copy from.
    if (!pixels) {
        destination->pitch = destination->shift = 0;
        if (width == 0 || height == 0) destination->width = destination->height = 0;
        return destination;
    }
    destination->pixels = static_cast<uint32_t*>(
        std::malloc(static_cast<size_t>(pitch) * static_cast<size_t>(height)));
    if (!destination->pixels) return destination;
    if (destination->pitch == pitch) {
        std::memcpy(destination->pixels, pixels, dataSize());
    } else {
        const uint8_t* from = reinterpret_cast<const uint8_t*>(pixels);
        uint8_t* to = reinterpret_cast<uint8_t*>(destination->pixels);
        for (uint32_t row = 0; row < height; ++row) {
            std::memcpy(to, from, 4 * static_cast<size_t>(width));
            from += pitch;
            to += destination->pitch;
        }
    }
    return destination;
}

Image* Image::view(Image* destination, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) const {
    if (!destination) destination = new Image();
    x1 = std::min(x1, width);
    x2 = std::min(x2, width);
    y1 = std::min(y1, height);
    y2 = std::min(y2, height);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (destination->pixels && !destination->isView && !destination->ownsBlockHolding(pixels))
        std::free(destination->pixels);
    destination->pixels = pixels ? pixelAt(static_cast<int32_t>(x1), static_cast<int32_t>(y1)) : nullptr;
    destination->width = x2 - x1;
    destination->height = y2 - y1;
    destination->pitch = pitch;
    destination->shift = shift;
    destination->isView = true;
    return destination;
}

Image* Image::copyRegion(Image* destination, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) const {
    Image region;
    view(&region, x1, y1, x2, y2);
    return region.copy(destination);
}

bool Image::clipRect(double& x1, double& y1, double& x2, double& y2) const {
    // fmax/fmin rather than std::clamp: a NaN comes out as a bound, never as a
    // NaN that the callers' floor and ceil would turn into an integer.
    const double w = width, h = height;
    x1 = std::fmax(0.0, std::fmin(x1, w));
    x2 = std::fmax(0.0, std::fmin(x2, w));
    y1 = std::fmax(0.0, std::fmin(y1, h));
    y2 = std::fmax(0.0, std::fmin(y2, h));
    if (x1 > x2) {
        const double moved = x1;
        x1 = x2;
        x2 = std::trunc(moved);
        return true;
    }
    if (y1 > y2) {
        const double moved = y1;
        y1 = y2;
        y2 = std::trunc(moved);
        return true;
    }
    return x1 != x2 && y1 != y2;
}

void Canvas::fill(Color color) {
    if (!image || !image->getPixels()) return;
    if (image->getIsView()) {
        // The words between a view's rows are its parent's pixels.
        const uint32_t width = image->getWidth();
        for (int32_t y = 0; y < static_cast<int32_t>(image->getHeight()); ++y) {
            uint32_t* row = image->pixelAt(0, y);
            std::fill(row, row + width, color);
        }
        return;
    }
    // One pass over consecutive words: rows and their spare words alike.
    uint32_t* word = image->getPixels();
    const uint32_t count = image->dataSize() / 4;
    std::fill(word, word + count, color);
}

void Canvas::fillRect(double x1, double y1, double x2, double y2, Color color) {
    if (!image || !image->getPixels() || !image->clipRect(x1, y1, x2, y2)) return;
    const int32_t left = static_cast<int32_t>(std::floor(x1)), right = static_cast<int32_t>(std::ceil(x2));
    const int32_t top = static_cast<int32_t>(std::floor(y1)), bottom = static_cast<int32_t>(std::ceil(y2));
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) *image->pixelAt(x, y) = color;
}

void Canvas::drawRect(double x1, double y1, double x2, double y2, Color color) {
    if (!image || !image->getPixels() || !image->clipRect(x1, y1, x2, y2)) return;
    const int32_t left = static_cast<int32_t>(std::floor(x1)), right = static_cast<int32_t>(std::ceil(x2));
    const int32_t top = static_cast<int32_t>(std::floor(y1)), bottom = static_cast<int32_t>(std::ceil(y2));
    if (left >= right || top >= bottom) return;
    for (int32_t x = left; x < right; ++x) {
        *image->pixelAt(x, top) = color;
        *image->pixelAt(x, bottom - 1) = color;
    }
    for (int32_t y = top; y < bottom; ++y) {
        *image->pixelAt(left, y) = color;
        *image->pixelAt(right - 1, y) = color;
    }
}
