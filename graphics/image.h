// Image: the 32-bit frame buffer everything is drawn into, and Canvas, the
// drawing target that wraps one image.
//
// Rows lie a power-of-two pitch apart, so the address of row y is a shift.
// An image owns its pixels unless it is a view; a move hands the pixels over
// and leaves the source as a view, so exactly one image frees a block.
#pragma once

#include <cstdint>

using Color = uint32_t;  // 0xAARRGGBB; AA is the opacity when blending

class Image {
public:
    Image();
    Image(uint32_t width, uint32_t height);
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    uint32_t getWidth() const { return width; }
    uint32_t getHeight() const { return height; }
    int32_t getPitch() const { return pitch; }
    int32_t getShift() const { return shift; }
    uint32_t* getPixels() const { return pixels; }
    bool getIsView() const { return isView; }

    // No bounds check: callers clip to 0 <= x < width, 0 <= y < height first.
    uint32_t* pixelAt(int32_t x, int32_t y) const {
        return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + 4 * x +
                                           (static_cast<intptr_t>(y) << shift));
    }

    // Bytes from the first pixel to the end of the last one.
    uint32_t dataSize() const;
    // Bytes of pixel memory, height x pitch.
    uint32_t allocatedSize() const;

    void resize(uint32_t width, uint32_t height);
    void release();

    Image* copy(Image* destination) const;
    // A destination that owns the block being viewed (image.view(&image, ...))
    // keeps it allocated: it becomes a view, and the block is no longer freed
    // by any image.
    Image* view(Image* destination, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) const;
    Image* copyRegion(Image* destination, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) const;
    bool clipRect(double& x1, double& y1, double& x2, double& y2) const;

    // Pitch and shift 0 for a width above 2^28, whose pitch has no signed
    // 32-bit value; such an image is refused like one of more than 4 GiB.
    static void computePitch(uint32_t width, int32_t& pitch, int32_t& shift);

private:
    bool allocate();
    bool ownsBlockHolding(const uint32_t* pixel) const;

    uint32_t* pixels;
    uint32_t width;
    uint32_t height;
    int32_t pitch;
    int32_t shift;
    bool isView;
};

class Canvas {
public:
    explicit Canvas(Image* image) : image(image) {}

    Image* getImage() const { return image; }

    void fill(Color color);
    void fillRect(double x1, double y1, double x2, double y2, Color color);
    void drawRect(double x1, double y1, double x2, double y2, Color color);

private:
    Image* image;
};
