#include "graphics/image.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t untouched = 0xDEADBEEF;

// Pixel memory is not cleared on allocation; a known pattern shows what a
// later operation wrote.
void paintAllocation(const Image& image, uint32_t value) {
    uint32_t* word = image.getPixels();
    for (uint32_t i = 0; i < image.allocatedSize() / 4; ++i) word[i] = value;
}

// The four fields that the pitch rule ties together.
void expectGeometry(const Image& image, uint32_t width, uint32_t height, int32_t pitch, int32_t shift) {
    EXPECT_EQ(image.getWidth(), width);
    EXPECT_EQ(image.getHeight(), height);
    EXPECT_EQ(image.getPitch(), pitch);
    EXPECT_EQ(image.getShift(), shift);
}

void expectEmpty(const Image& image) {
    EXPECT_EQ(image.getPixels(), nullptr);
    expectGeometry(image, 0, 0, 0, 0);
    EXPECT_FALSE(image.getIsView());
    EXPECT_EQ(image.dataSize(), 0u);
}

struct PitchCase {
    uint32_t width;
    int32_t pitch;
    int32_t shift;
};

TEST(ImagePitch, IsFourTimesTheNextPowerOfTwo) {
    const PitchCase cases[] = {
        {0, 4, 2},       {1, 4, 2},         {2, 8, 3},          {3, 16, 4},           {4, 16, 4},
        {5, 32, 5},      {800, 4096, 12},   {1000, 4096, 12},   {1024, 4096, 12},     {1025, 8192, 13},
        {2048, 8192, 13}, {2049, 16384, 14}, {1u << 28, 1 << 30, 30},
    };
    for (const PitchCase& c : cases) {
        int32_t pitch = -1, shift = -1;
        Image::computePitch(c.width, pitch, shift);
        EXPECT_EQ(pitch, c.pitch) << "width " << c.width;
        EXPECT_EQ(shift, c.shift) << "width " << c.width;
    }
}

TEST(ImagePitch, WidthsWhosePitchHasNoSigned32BitValueGiveZero) {
    // A pitch computed in 32 bits would wrap here, to a negative value or 0,
    // and above 2^31 a 32-bit search for the power of two would never end.
    for (uint32_t width : {(1u << 28) + 1, 1u << 30, (1u << 31) + 1, UINT32_MAX}) {
        int32_t pitch = -1, shift = -1;
        Image::computePitch(width, pitch, shift);
        EXPECT_EQ(pitch, 0) << "width " << width;
        EXPECT_EQ(shift, 0) << "width " << width;
    }
}

TEST(ImageConstruction, SizedImageOwnsHeightTimesPitchBytes) {
    Image image(1024, 768);
    ASSERT_NE(image.getPixels(), nullptr);
    expectGeometry(image, 1024, 768, 4096, 12);
    EXPECT_FALSE(image.getIsView());
    EXPECT_EQ(image.allocatedSize(), 3145728u);
    EXPECT_EQ(image.dataSize(), 767u * 4096 + 4 * 1024);
}

TEST(ImageConstruction, ZeroWidthOrHeightIsEmpty) {
    expectEmpty(Image());
    expectEmpty(Image(0, 768));
    expectEmpty(Image(1024, 0));
}

TEST(ImageConstruction, SizesBeyond32BitsAreRefused) {
    // height x pitch must fit the 32-bit size; otherwise the rows would
    // address more memory than was allocated.
    const std::pair<uint32_t, uint32_t> sizes[] = {
        {1024, 1u << 20},          // 4096 x 2^20 = 2^32
        {1, 1u << 30},             // 4 x 2^30 = 2^32
        {1u << 28, 4},             // pitch 2^30, four rows
        {(1u << 28) + 1, 1},       // no signed 32-bit pitch
        {UINT32_MAX, UINT32_MAX},
    };
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        expectEmpty(Image(width, height));
    }
}

TEST(ImageResize, RefusedSizeKeepsTheImage) {
    Image image(16, 16);
    uint32_t* pixels = image.getPixels();
    image.resize(1024, 1u << 20);
    EXPECT_EQ(image.getPixels(), pixels);
    EXPECT_EQ(image.getWidth(), 16u);
    EXPECT_EQ(image.getHeight(), 16u);
    EXPECT_EQ(image.getPitch(), 64);
}

TEST(ImageResize, SameSizeChangesNothing) {
    Image image(1024, 768);
    uint32_t* pixels = image.getPixels();
    image.resize(1024, 768);
    EXPECT_EQ(image.getPixels(), pixels);
    EXPECT_EQ(image.getWidth(), 1024u);
    EXPECT_EQ(image.getPitch(), 4096);
}

TEST(ImageResize, NarrowerWithinThePitchKeepsMemoryAndContents) {
    Image image(1024, 768);
    paintAllocation(image, 0x00123456);
    uint32_t* pixels = image.getPixels();
    image.resize(1000, 768);
    EXPECT_EQ(image.getPixels(), pixels);
    expectGeometry(image, 1000, 768, 4096, 12);
    EXPECT_EQ(*image.pixelAt(999, 767), 0x00123456u);
}

// The block must hold every row of the new size. A resize that kept the old
// block when only the height grows would write past its end; the allocator's
// own record of the block's size shows that in every build.
TEST(ImageResize, OtherHeightOrPitchAllocatesAnew) {
    const struct {
        uint32_t fromWidth, fromHeight;
        uint32_t width, height;
        int32_t pitch;
    } cases[] = {
        {1024, 768, 1024, 700, 4096},  // shorter
        {1024, 700, 1024, 768, 4096},  // taller within the pitch band
        {1000, 700, 1024, 768, 4096},  // taller and wider within the band
        {16, 1, 9, 64, 64},            // from one row to many
        {1024, 768, 1025, 768, 8192},
        {1024, 768, 512, 768, 2048},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromWidth << " x " << c.fromHeight << " to " << c.width << " x "
                                        << c.height);
        Image image(c.fromWidth, c.fromHeight);
        image.resize(c.width, c.height);
        ASSERT_NE(image.getPixels(), nullptr);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.getPitch(), c.pitch);
        EXPECT_EQ(image.allocatedSize(), c.height * static_cast<uint32_t>(c.pitch));
        ASSERT_GE(malloc_usable_size(image.getPixels()), image.allocatedSize());
        paintAllocation(image, 1);
    }
}

TEST(ImageResize, ToZeroKeepsMemoryUntilTheNextAllocation) {
    Image image(1024, 768);
    uint32_t* pixels = image.getPixels();
    image.resize(0, 768);
    EXPECT_EQ(image.getPixels(), pixels);
    expectGeometry(image, 0, 0, 0, 0);
    EXPECT_EQ(image.dataSize(), 0u);
    Canvas canvas(&image);
    canvas.fill(0x00C0C0C0);  // writes nothing into the kept block

    image.resize(800, 600);
    ASSERT_NE(image.getPixels(), nullptr);
    EXPECT_EQ(image.getPitch(), 4096);
    EXPECT_EQ(image.allocatedSize(), 600u * 4096);
    paintAllocation(image, 1);
}

TEST(ImageResize, ViewIsNotResized) {
    Image image(64, 64);
    Image view;
    image.view(&view, 8, 8, 24, 40);
    view.resize(100, 100);
    EXPECT_EQ(view.getWidth(), 16u);
    EXPECT_EQ(view.getHeight(), 32u);
    EXPECT_EQ(view.getPixels(), image.pixelAt(8, 8));
}

TEST(ImageOwnership, MoveHandsThePixelsOverAndLeavesAView) {
    Image source(32, 8);
    uint32_t* pixels = source.getPixels();
    Image moved(std::move(source));
    EXPECT_EQ(moved.getPixels(), pixels);
    EXPECT_FALSE(moved.getIsView());
    EXPECT_TRUE(source.getIsView());
    EXPECT_EQ(source.getWidth(), 32u);

    Image assigned(4, 4);
    assigned = std::move(moved);  // frees its own block; the sanitizer build sees leaks and double frees
    EXPECT_EQ(assigned.getPixels(), pixels);
    EXPECT_FALSE(assigned.getIsView());
    EXPECT_TRUE(moved.getIsView());
}

TEST(ImageOwnership, ReleaseFreesOnlyOwnedMemory) {
    Image image(8, 8);
    Image view;
    image.view(&view, 0, 0, 4, 4);
    view.release();
    EXPECT_NE(view.getPixels(), nullptr);
    image.release();
    EXPECT_EQ(image.getPixels(), nullptr);
    EXPECT_EQ(image.getWidth(), 8u);
}

// A destination that owns the viewed block must keep it: freeing it would leave
// the new view on freed memory. The block is big enough to be given back to
// the system when freed, so that reading it then faults in every build.
TEST(ImageOwnership, ViewIntoTheDestinationsOwnBlockKeepsTheBlock) {
    const struct {
        const char* name;
        bool throughAView;  // the source is a view onto the destination's block
    } cases[] = {{"image.view(&image, ...)", false}, {"a view of the image viewed back into it", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image(1024, 768);
        for (int32_t y = 0; y < 768; ++y)
            for (int32_t x = 0; x < 1024; ++x) *image.pixelAt(x, y) = static_cast<uint32_t>(x + 1024 * y);
        uint32_t* block = image.getPixels();
        Image between;
        const Image* source = &image;
        if (c.throughAView) source = image.view(&between, 0, 0, 1024, 768);
        source->view(&image, 100, 200, 300, 400);

        EXPECT_TRUE(image.getIsView());
        EXPECT_EQ(image.getPixels(), block + 100 + 1024 * 200);
        EXPECT_EQ(*image.pixelAt(0, 0), 100u + 1024 * 200);
        EXPECT_EQ(*image.pixelAt(199, 199), 299u + 1024 * 399);
        // No image owns the block any more.
        std::free(block);
    }
}

TEST(ImageRegions, ViewSharesPixelsAndCopyTakesThePitchRule) {
    Image image(64, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 64; ++x) *image.pixelAt(x, y) = static_cast<uint32_t>(x + 100 * y);

    Image view;
    image.view(&view, 40, 10, 10, 2);  // swapped pairs
    EXPECT_TRUE(view.getIsView());
    EXPECT_EQ(view.getWidth(), 30u);
    EXPECT_EQ(view.getHeight(), 8u);
    EXPECT_EQ(view.getPitch(), 256);
    EXPECT_EQ(view.getPixels(), image.pixelAt(10, 2));

    Image region;
    image.copyRegion(&region, 10, 2, 40, 10);
    EXPECT_FALSE(region.getIsView());
    EXPECT_EQ(region.getPitch(), 128);
    EXPECT_EQ(region.getShift(), 7);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 30; ++x)
            ASSERT_EQ(*region.pixelAt(x, y), static_cast<uint32_t>(x + 10 + 100 * (y + 2))) << x << ", " << y;

    Image clamped;
    image.view(&clamped, 60, 0, 999, 999);
    EXPECT_EQ(clamped.getWidth(), 4u);
    EXPECT_EQ(clamped.getHeight(), 16u);
}

TEST(ImageRegions, CopyOfAnAreaWithoutRowsOrColumnsKeepsItsSize) {
    Image image(64, 16);
    const struct {
        uint32_t x1, y1, x2, y2;
        uint32_t width, height;
        int32_t pitch, shift;
    } cases[] = {
        {10, 2, 10, 10, 0, 8, 4, 2},     // no columns: the pitch rule's one-word pitch
        {10, 5, 40, 5, 30, 0, 128, 7},   // no rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2);
        Image region;
        image.copyRegion(&region, c.x1, c.y1, c.x2, c.y2);
        EXPECT_FALSE(region.getIsView());
        expectGeometry(region, c.width, c.height, c.pitch, c.shift);
        EXPECT_EQ(region.dataSize(), 0u);
        Canvas(&region).fill(1);  // writes nothing; the sanitizer build checks it
    }
}

TEST(CanvasFill, WritesEveryWordFromFirstToLastPixel) {
    const struct {
        uint32_t width, height, words;
    } cases[] = {{1024, 768, 786432}, {1000, 768, 786408}, {1, 1, 1}, {3, 2, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Image image(c.width, c.height);
        paintAllocation(image, untouched);
        Canvas(&image).fill(0x00C0C0C0);
        const uint32_t* word = image.getPixels();
        const uint32_t total = image.allocatedSize() / 4;
        uint32_t filled = 0;
        while (filled < total && word[filled] == 0x00C0C0C0) ++filled;
        EXPECT_EQ(filled, c.words);
        for (uint32_t i = filled; i < total; ++i) ASSERT_EQ(word[i], untouched) << "word " << i;
    }
}

// A view's rows lie inside its parent's; the words between them are the
// parent's pixels and spare words, which a fill of the view must not touch.
TEST(CanvasFill, ViewIsFilledRowByRow) {
    const struct {
        uint32_t x1, y1, x2, y2;
    } cases[] = {{10, 5, 26, 13}, {34, 12, 50, 20}, {0, 0, 50, 1}, {7, 3, 7, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.x1 << ", " << c.y1 << " to " << c.x2 << ", " << c.y2);
        Image parent(50, 20);  // 64 words a row: 14 spare words after each
        paintAllocation(parent, untouched);
        Image view;
        parent.view(&view, c.x1, c.y1, c.x2, c.y2);
        Canvas(&view).fill(0x00C0C0C0);
        const int32_t wordsPerRow = parent.getPitch() / 4;
        for (int32_t y = 0; y < static_cast<int32_t>(parent.getHeight()); ++y)
            for (int32_t x = 0; x < wordsPerRow; ++x) {
                const bool inside = x >= static_cast<int32_t>(c.x1) && x < static_cast<int32_t>(c.x2) &&
                                    y >= static_cast<int32_t>(c.y1) && y < static_cast<int32_t>(c.y2);
                ASSERT_EQ(parent.getPixels()[y * wordsPerRow + x], inside ? 0x00C0C0C0u : untouched)
                    << "word " << x << " of row " << y;
            }
    }
}

TEST(CanvasFill, KeepsTheTopByteAndIgnoresMissingPixels) {
    Image image(4, 4);
    Canvas(&image).fill(0xFF102030);
    EXPECT_EQ(*image.pixelAt(3, 3), 0xFF102030u);

    Image empty;
    Canvas(&empty).fill(1);
    Canvas(nullptr).fill(1);
}

struct ClipCase {
    double x1, y1, x2, y2;
    bool result;
    double ex1, ey1, ex2, ey2;
};

TEST(ImageClipRect, ClampsAndReordersOnePair) {
    // Image of 100 x 50.
    const ClipCase cases[] = {
        {10.7, 5, 3.2, 20, true, 3.2, 5, 10, 20},       // x exchanged, moved value cut
        {3, 20.9, 10, 5.5, true, 3, 5.5, 10, 20},        // y exchanged
        {10.7, 20.9, 3.2, 5.5, true, 3.2, 20.9, 10, 5.5},  // only x is exchanged
        {-5, -5, 200, 80, true, 0, 0, 100, 50},           // clamped to the image
        {120, 5, 150, 20, false, 100, 5, 100, 20},         // clamped x1 equals x2
        {3, 7, 9, 7, false, 3, 7, 9, 7},
        {1.5, 2.5, 3.5, 4.5, true, 1.5, 2.5, 3.5, 4.5},
    };
    Image image(100, 50);
    for (const ClipCase& c : cases) {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2);
        EXPECT_EQ(image.clipRect(x1, y1, x2, y2), c.result);
        EXPECT_DOUBLE_EQ(x1, c.ex1);
        EXPECT_DOUBLE_EQ(y1, c.ey1);
        EXPECT_DOUBLE_EQ(x2, c.ex2);
        EXPECT_DOUBLE_EQ(y2, c.ey2);
    }
}

TEST(ImageClipRect, NaNBecomesABoundOfTheImage) {
    Image image(100, 50);
    double x1 = NAN, y1 = 0, x2 = 10, y2 = NAN;
    image.clipRect(x1, y1, x2, y2);
    EXPECT_TRUE(x1 >= 0 && x1 <= 100);
    EXPECT_TRUE(y2 >= 0 && y2 <= 50);
    Canvas canvas(&image);
    canvas.fillRect(NAN, NAN, NAN, NAN, 1);  // the sanitizer build checks the conversions
    canvas.drawRect(NAN, 2, 5, NAN, 1);
}

TEST(CanvasRect, FillAndOutlineCoverTheRoundedOutArea) {
    Image image(16, 16);
    Canvas canvas(&image);
    canvas.fill(0);
    canvas.fillRect(2.5, 3.2, 5.1, 4.9, 7);
    canvas.drawRect(8.2, 8.7, 12.5, 13, 9);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool filled = x >= 2 && x < 6 && y >= 3 && y < 5;
            const bool outline = (x >= 8 && x < 13 && (y == 8 || y == 12)) || (y >= 8 && y < 13 && (x == 8 || x == 12));
            ASSERT_EQ(*image.pixelAt(x, y), filled ? 7u : outline ? 9u : 0u) << x << ", " << y;
        }
    canvas.fillRect(-10, -10, 100, 100, 3);  // clipped to the image
    EXPECT_EQ(*image.pixelAt(15, 15), 3u);
}

}  // namespace
