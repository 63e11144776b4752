#include "graphics/font.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <climits>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/blend.h"

namespace {

constexpr Color background = 0x00C0C0C0;
constexpr Color black = 0xFF000000;

// The glyph coverage of a text as SDL2_ttf renders it, read row by row at the
// surface's own pitch.
struct Coverage {
    int32_t w = 0;
    int32_t h = 0;
    std::vector<uint8_t> alpha;  // w * h, row after row
    uint8_t at(int32_t k, int32_t i) const { return alpha[static_cast<size_t>(i) * w + k]; }
};

Coverage render(TTF_Font* ttfFont, const char* text) {
    Coverage coverage;
    SDL_Surface* surface = TTF_RenderText_Blended(ttfFont, text, SDL_Color{255, 255, 255, 255});
    if (!surface) return coverage;
    EXPECT_EQ(surface->format->format, SDL_PIXELFORMAT_ARGB8888);
    coverage.w = surface->w;
    coverage.h = surface->h;
    for (int32_t i = 0; i < surface->h; ++i) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            static_cast<ptrdiff_t>(i) * surface->pitch);
        for (int32_t k = 0; k < surface->w; ++k) coverage.alpha.push_back(static_cast<uint8_t>(row[k] >> 24));
    }
    SDL_FreeSurface(surface);
    return coverage;
}

// The shown pixels of an image, row after row, without the spare words.
std::vector<uint32_t> snapshot(const Image& image) {
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < static_cast<int32_t>(image.getHeight()); ++y)
        for (int32_t x = 0; x < static_cast<int32_t>(image.getWidth()); ++x) pixels.push_back(*image.pixelAt(x, y));
    return pixels;
}

struct FontTest : ::testing::Test {
    static constexpr int32_t width = 300;  // not a power of two: rows have spare words
    static constexpr int32_t height = 120;

    Image image{width, height};
    Font font{&image, BRIVOKE_TEST_FONT, 24};

    void SetUp() override {
        ASSERT_NE(font.getTtfFont(), nullptr);
        Canvas(&image).fill(background);
    }
    // A font never closes its face; the test does, to keep leak checks quiet.
    void TearDown() override {
        if (font.getTtfFont()) TTF_CloseFont(font.getTtfFont());
    }

    // The background with the coverage blended in at (left, top), clipped.
    std::vector<uint32_t> expected(const Coverage& coverage, Color color, int32_t left, int32_t top) const {
        return blended(std::vector<uint32_t>(static_cast<size_t>(width) * height, background), coverage, color, left,
                       top);
    }

    // Every pixel of the coverage that lies inside, blended one by one.
    static std::vector<uint32_t> blended(std::vector<uint32_t> pixels, const Coverage& coverage, Color color,
                                         int32_t left, int32_t top) {
        for (int32_t i = 0; i < coverage.h; ++i)
            for (int32_t k = 0; k < coverage.w; ++k) {
                const int32_t x = left + k, y = top + i;
                if (x < 0 || x >= width || y < 0 || y >= height) continue;
                blendPixel(pixels[static_cast<size_t>(y) * width + x], color, coverage.at(k, i) + 1u);
            }
        return pixels;
    }

    void expectImage(const std::vector<uint32_t>& want, const std::string& what) const {
        const std::vector<uint32_t> got = snapshot(image);
        int mismatches = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const size_t index = static_cast<size_t>(y) * width + x;
                if (got[index] == want[index]) continue;
                if (++mismatches <= 3)
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is 0x" << std::hex << got[index]
                                  << ", expected 0x" << want[index] << std::dec;
            }
        EXPECT_EQ(mismatches, 0) << what;
        // Canvas::fill also fills the spare words after every row but the
        // last; a column just past the edge would land in them.
        const int32_t wordsPerRow = image.getPitch() / 4;
        for (int32_t y = 0; y + 1 < height; ++y)
            for (int32_t x = width; x < wordsPerRow; ++x)
                ASSERT_EQ(image.getPixels()[static_cast<size_t>(y) * wordsPerRow + x], background)
                    << what << ": spare word " << x << " of row " << y << " was written";
    }
};

TEST_F(FontTest, BlendsEveryGlyphPixelInTheCallersColour) {
    const char* text = "Hello |l brivoke";
    const Coverage coverage = render(font.getTtfFont(), text);
    ASSERT_GT(coverage.w, 0);
    font.drawText(text, black, 10, 20, TextAlign::left | TextAlign::top);

    expectImage(expected(coverage, black, 10, 20), text);

    // Full coverage gives the colour itself; the text really changed pixels.
    int changed = 0, solid = 0;
    for (uint32_t pixel : snapshot(image)) {
        changed += pixel != background;
        solid += pixel == 0x00000000;
    }
    EXPECT_GT(changed, 100);
    EXPECT_GT(solid, 10);
}

// A vertical stroke must stay in its columns on every row: reading the
// surface with the wrong row distance slants or scatters it.
TEST_F(FontTest, VerticalStrokeStaysInItsColumns) {
    font.drawText("|", black, 50, 10, TextAlign::left | TextAlign::top);
    int32_t strokeLeft = -1, strokeRight = -1, rows = 0;
    for (int32_t y = 0; y < height; ++y) {
        int32_t left = -1, right = -1;
        for (int32_t x = 0; x < width; ++x)
            if (*image.pixelAt(x, y) != background) {
                if (left < 0) left = x;
                right = x;
            }
        if (left < 0) continue;
        ++rows;
        if (strokeLeft < 0) {
            strokeLeft = left;
            strokeRight = right;
        }
        EXPECT_EQ(left, strokeLeft) << "row " << y;
        EXPECT_EQ(right, strokeRight) << "row " << y;
    }
    EXPECT_GT(rows, 15);
    EXPECT_GE(strokeLeft, 50);
}

enum class Place { atEdge, beforeEdge, centred };

int32_t placed(Place place, int32_t position, int32_t size) {
    switch (place) {
        case Place::atEdge: return position;
        case Place::beforeEdge: return position - size;
        case Place::centred: break;
    }
    return position - size / 2;
}

Place placeOn(uint32_t align, uint32_t atEdge, uint32_t beforeEdge) {
    return align & atEdge ? Place::atEdge : align & beforeEdge ? Place::beforeEdge : Place::centred;
}

struct AlignCase {
    uint32_t align;
    Place horizontal;
    Place vertical;
};

TEST_F(FontTest, AlignFlagsPlaceTheText) {
    const AlignCase cases[] = {
        {TextAlign::center, Place::centred, Place::centred},
        {TextAlign::left, Place::atEdge, Place::centred},
        {TextAlign::right, Place::beforeEdge, Place::centred},
        {TextAlign::left | TextAlign::right, Place::atEdge, Place::centred},
        {TextAlign::top, Place::centred, Place::atEdge},
        {TextAlign::bottom, Place::centred, Place::beforeEdge},
        {TextAlign::top | TextAlign::bottom, Place::centred, Place::atEdge},
        {TextAlign::right | TextAlign::bottom, Place::beforeEdge, Place::beforeEdge},
    };
    // An odd width and an odd height, so that rounding the half shows.
    const char* text = "Wxyz1";
    const Coverage coverage = render(font.getTtfFont(), text);
    ASSERT_GT(coverage.w, 0);
    const int32_t x = 150, y = 60;
    for (const AlignCase& c : cases) {
        Canvas(&image).fill(background);
        font.drawText(text, black, x, y, c.align);
        const int32_t left = placed(c.horizontal, x, coverage.w);
        const int32_t top = placed(c.vertical, y, coverage.h);
        expectImage(expected(coverage, black, left, top), "align " + std::to_string(c.align));
    }
}

// The centring halves truncate: a width of 15 puts 7 columns on each side of
// x, a width of 16 puts 8 left of it and 7 right of it.
struct ExtentCase {
    int32_t size;  // the wanted width, or height
    bool vertical;
    uint32_t align;
    int32_t position;  // x, or y
    int32_t first;     // first covered column, or row
};

// A point size and a text of the font file that render at a given width or
// height; the sizes depend on the file, so they are looked for.
struct SizedText {
    int32_t points = 0;
    const char* text = nullptr;
};

SizedText findText(int32_t size, bool vertical) {
    const char* candidates[] = {"1", "o", "n", "x", "l", "11", "oo"};
    for (int32_t points = 6; points <= 48; ++points) {
        TTF_Font* ttfFont = TTF_OpenFont(BRIVOKE_TEST_FONT, points);
        if (!ttfFont) break;
        for (const char* text : candidates) {
            const Coverage coverage = render(ttfFont, text);
            if ((vertical ? coverage.h : coverage.w) == size) {
                TTF_CloseFont(ttfFont);
                return {points, text};
            }
        }
        TTF_CloseFont(ttfFont);
    }
    return {};
}

TEST_F(FontTest, CentringTruncatesTheHalf) {
    const ExtentCase cases[] = {
        {15, false, TextAlign::center, 100, 93}, {15, false, TextAlign::left, 100, 100},
        {15, false, TextAlign::right, 100, 85},  {16, false, TextAlign::center, 100, 92},
        {16, false, TextAlign::right, 100, 84},  {25, true, TextAlign::center, 40, 28},
        {26, true, TextAlign::center, 40, 27},   {25, true, TextAlign::bottom, 40, 15},
    };
    for (const ExtentCase& c : cases) {
        const SizedText sized = findText(c.size, c.vertical);
        if (!sized.text) {
            ADD_FAILURE() << "no text of size " << c.size << " in the font file";
            continue;
        }
        Font sizedFont(&image, BRIVOKE_TEST_FONT, sized.points);
        const Coverage coverage = render(sizedFont.getTtfFont(), sized.text);
        // The other axis is pinned to an edge so that only one centring is tested.
        const uint32_t align = c.align | (c.vertical ? TextAlign::left : TextAlign::top);
        const int32_t x = c.vertical ? 10 : c.position, y = c.vertical ? c.position : 10;
        Canvas(&image).fill(background);
        sizedFont.drawText(sized.text, black, x, y, align);
        const int32_t left = c.vertical ? x : c.first, top = c.vertical ? c.first : y;
        expectImage(expected(coverage, black, left, top),
                    std::string(c.vertical ? "height " : "width ") + std::to_string(c.size) + " align " +
                        std::to_string(c.align));
        TTF_CloseFont(sizedFont.getTtfFont());
    }
}

struct ClipCase {
    const char* name;
    int32_t x;
    int32_t y;
    uint32_t align;
};

constexpr int32_t clipWidth = FontTest::width;
constexpr int32_t clipHeight = FontTest::height;

const ClipCase clipCases[] = {
    {"over the left and top edges", -9, -6, TextAlign::left | TextAlign::top},
    {"over the right and bottom edges", clipWidth + 5, clipHeight + 4, TextAlign::right | TextAlign::bottom},
    {"over the right edge, centred", clipWidth - 3, 60, TextAlign::center},
    {"left of the image", -1000, 60, TextAlign::left},
    {"right of the image", clipWidth, 60, TextAlign::left},
    {"above the image", 100, 0, TextAlign::bottom},
    {"below the image", 100, clipHeight, TextAlign::top},
    {"at the smallest coordinates", INT32_MIN, INT32_MIN, TextAlign::center},
    {"at the largest coordinates", INT32_MAX, INT32_MAX, TextAlign::right | TextAlign::bottom},
};

// The image a clip case leaves, from the plain blend of every pixel inside.
std::vector<uint32_t> clippedText(const Coverage& coverage, const ClipCase& c) {
    // Placed in 64 bits, where the extreme positions cannot wrap.
    const int64_t left = c.align & TextAlign::left    ? int64_t{c.x}
                         : c.align & TextAlign::right ? int64_t{c.x} - coverage.w
                                                      : int64_t{c.x} - coverage.w / 2;
    const int64_t top = c.align & TextAlign::top      ? int64_t{c.y}
                        : c.align & TextAlign::bottom ? int64_t{c.y} - coverage.h
                                                      : int64_t{c.y} - coverage.h / 2;
    std::vector<uint32_t> pixels(static_cast<size_t>(clipWidth) * clipHeight, background);
    const bool outside = left >= clipWidth || left + coverage.w <= 0 || top >= clipHeight || top + coverage.h <= 0;
    if (outside) return pixels;
    return FontTest::blended(pixels, coverage, black, static_cast<int32_t>(left), static_cast<int32_t>(top));
}

// Pixels outside the image are skipped one by one; the rest is drawn where it
// belongs, never moved to fit.
TEST_F(FontTest, ClipsToTheImage) {
    const char* text = "Clip 42";
    const Coverage coverage = render(font.getTtfFont(), text);
    for (const ClipCase& c : clipCases) {
        Canvas(&image).fill(background);
        font.drawText(text, black, c.x, c.y, c.align);
        expectImage(clippedText(coverage, c), c.name);
    }
}

// The image drawn into is a view of a larger one, so every pixel just past
// its edges is memory the test can read: a clip that lets one row or column
// too many through writes there, where a plain image would only have memory
// it does not own (past its last row, or before its first).
struct GuardedFontTest : ::testing::Test {
    static constexpr int32_t guard = 3;  // rows and columns on every side
    // A top byte that every write clears, even one without coverage.
    static constexpr Color guardColour = 0xA55A3CC3;

    Image frame{clipWidth + 2 * guard, clipHeight + 2 * guard};
    Image image;
    Font font{&image, BRIVOKE_TEST_FONT, 24};

    void SetUp() override {
        ASSERT_NE(font.getTtfFont(), nullptr);
        frame.view(&image, guard, guard, guard + clipWidth, guard + clipHeight);
        ASSERT_EQ(image.getWidth(), static_cast<uint32_t>(clipWidth));
        ASSERT_EQ(image.getHeight(), static_cast<uint32_t>(clipHeight));
    }
    void TearDown() override {
        if (font.getTtfFont()) TTF_CloseFont(font.getTtfFont());
    }

    void expectFrame(const std::vector<uint32_t>& inside, const std::string& what) const {
        int mismatches = 0;
        for (int32_t y = 0; y < static_cast<int32_t>(frame.getHeight()); ++y)
            for (int32_t x = 0; x < static_cast<int32_t>(frame.getWidth()); ++x) {
                const int32_t ix = x - guard, iy = y - guard;
                const bool isInside = ix >= 0 && ix < clipWidth && iy >= 0 && iy < clipHeight;
                const uint32_t want = isInside ? inside[static_cast<size_t>(iy) * clipWidth + ix] : guardColour;
                const uint32_t got = *frame.pixelAt(x, y);
                if (got != want && ++mismatches <= 3)
                    ADD_FAILURE() << what << ": " << (isInside ? "pixel (" : "guard pixel (") << ix << ", " << iy
                                  << ") is 0x" << std::hex << got << ", expected 0x" << want << std::dec;
            }
        EXPECT_EQ(mismatches, 0) << what;
    }
};

TEST_F(GuardedFontTest, WritesNoPixelPastAnyEdge) {
    const char* text = "Clip 42";
    const Coverage coverage = render(font.getTtfFont(), text);
    for (const ClipCase& c : clipCases) {
        Canvas(&frame).fill(guardColour);
        Canvas(&image).fill(background);
        font.drawText(text, black, c.x, c.y, c.align);
        expectFrame(clippedText(coverage, c), c.name);
    }
}

// The clipped row walk against the plain pixel-by-pixel blend, from a fixed
// seed, over a background whose pixels differ and carry top bytes (which any
// blend, even one without coverage, clears).
TEST_F(FontTest, MatchesTheBlendOfEveryPixelInside) {
    std::mt19937 random(11);
    std::vector<uint32_t> start;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = static_cast<uint32_t>(random());
            *image.pixelAt(x, y) = pixel;
            start.push_back(pixel);
        }
    const char* texts[] = {"count: 42", "chance:    12.500%", "W", "0.125", "|"};
    const uint32_t aligns[] = {TextAlign::center, TextAlign::left, TextAlign::right | TextAlign::bottom,
                               TextAlign::top};
    std::vector<uint32_t> now = start;
    for (int round = 0; round < 60; ++round) {
        const char* text = texts[random() % std::size(texts)];
        const uint32_t align = aligns[random() % std::size(aligns)];
        const Color color = static_cast<Color>(random());
        const int32_t x = static_cast<int32_t>(random() % (width + 200)) - 100;
        const int32_t y = static_cast<int32_t>(random() % (height + 80)) - 40;
        font.drawText(text, color, x, y, align);
        const Coverage coverage = render(font.getTtfFont(), text);
        const int32_t left = placed(placeOn(align, TextAlign::left, TextAlign::right), x, coverage.w);
        const int32_t top = placed(placeOn(align, TextAlign::top, TextAlign::bottom), y, coverage.h);
        now = blended(now, coverage, color, left, top);
        expectImage(now, "round " + std::to_string(round) + ": \"" + text + "\" at " + std::to_string(x) + ", " +
                             std::to_string(y) + " align " + std::to_string(align));
        if (HasFailure()) break;
    }
}

TEST_F(FontTest, OpacityZeroChangesNothingAndFullOpacityGivesTheColour) {
    const char* text = "Opacity";
    const Coverage coverage = render(font.getTtfFont(), text);

    font.drawText(text, 0x00FF0000, 20, 20, TextAlign::left | TextAlign::top);
    expectImage(std::vector<uint32_t>(static_cast<size_t>(width) * height, background), "opacity 0");

    font.drawText(text, 0xFF123456, 20, 20, TextAlign::left | TextAlign::top);
    int full = 0;
    for (int32_t i = 0; i < coverage.h; ++i)
        for (int32_t k = 0; k < coverage.w; ++k)
            if (coverage.at(k, i) == 255) {
                ++full;
                EXPECT_EQ(*image.pixelAt(20 + k, 20 + i), 0x00123456u) << "pixel (" << 20 + k << ", " << 20 + i << ")";
            }
    EXPECT_GT(full, 0) << "the glyphs have no fully covered pixel";
}

TEST_F(FontTest, NothingToRenderDrawsNothing) {
    font.drawText("", black, 100, 60, TextAlign::center);
    expectImage(std::vector<uint32_t>(static_cast<size_t>(width) * height, background), "empty text");
}

// A released image keeps its size but has no pixels to draw into.
TEST_F(FontTest, ImageWithoutPixelsIsLeftAlone) {
    image.release();
    font.drawText("Hello", black, 10, 20, TextAlign::left | TextAlign::top);
    EXPECT_EQ(image.getPixels(), nullptr);
    EXPECT_EQ(image.getWidth(), static_cast<uint32_t>(width));
}

TEST(FontOpening, MissingFileReportsOncePerFontAndDrawsNothing) {
    Image image(40, 30);
    Canvas(&image).fill(background);
    std::ostringstream captured;
    std::streambuf* standardOutput = std::cout.rdbuf(captured.rdbuf());
    Font first(&image, "no-such-font.ttf", 24);
    Font second(&image, "no-such-font.ttf", 20);
    first.drawText("Hello", black, 20, 15, TextAlign::center);
    second.drawText("Hello", black, 20, 15, TextAlign::center);
    std::cout.rdbuf(standardOutput);

    EXPECT_EQ(first.getTtfFont(), nullptr);
    EXPECT_EQ(second.getTtfFont(), nullptr);
    std::istringstream lines(captured.str());
    std::string line;
    int count = 0;
    const std::string prefix = "TTF_OpenFont(no-such-font.ttf): ";
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        EXPECT_GT(line.size(), prefix.size()) << "the line carries no error text";
    }
    EXPECT_EQ(count, 2) << captured.str();
    EXPECT_EQ(captured.str().back(), '\n');
    for (uint32_t pixel : snapshot(image)) ASSERT_EQ(pixel, background);
}

TEST(FontOpening, OpeningAFontPrintsNothing) {
    Image image(40, 30);
    std::ostringstream captured;
    std::streambuf* standardOutput = std::cout.rdbuf(captured.rdbuf());
    Font font(&image, BRIVOKE_TEST_FONT, 20);
    std::cout.rdbuf(standardOutput);
    EXPECT_NE(font.getTtfFont(), nullptr);
    EXPECT_EQ(captured.str(), "");
    TTF_CloseFont(font.getTtfFont());
}

// SDL2_ttf counts its initialisations; only the first font may make one.
TEST(FontOpening, InitialisesTheLibraryOnce) {
    Image image(40, 30);
    Font first(&image, "no-such-font.ttf", 24);
    Font second(&image, "no-such-font.ttf", 20);
    EXPECT_EQ(TTF_WasInit(), 1);
}

}  // namespace
