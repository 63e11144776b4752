// Whole frames of the panel and the view, pinned by a hash of every pixel.
//
// The fonts are opened from a file that does not exist, so no text and no
// font version enters a frame: what is left is the geometry of the grid, the
// sliders, the rings, the edges, the arrows and the nodes, to the pixel.
// A frame that differs is written out as a PPM image for a look.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/frame.h"
#include "graphics/image.h"
#include "network/network.h"
#include "network/network_view.h"
#include "tests/test_font.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* noFont = "no-such-font-for-frame-hashes.ttf";

// FNV-1a over the visible bytes of each row, not the padding of the pitch.
uint64_t hashOf(const Image& image) {
    uint64_t hash = 14695981039346656037ull;
    for (uint32_t y = 0; y < image.getHeight(); ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(image.pixelAt(0, static_cast<int32_t>(y)));
        for (uint32_t i = 0; i < image.getWidth() * 4; ++i) {
            hash ^= row[i];
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

fs::path writePpm(const Image& image, const std::string& name) {
    const fs::path path = fs::temp_directory_path() / ("brivoke-frame-" + name + ".ppm");
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.getWidth() << " " << image.getHeight() << "\n255\n";
    for (uint32_t y = 0; y < image.getHeight(); ++y) {
        for (uint32_t x = 0; x < image.getWidth(); ++x) {
            const uint32_t pixel = *image.pixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
            const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8),
                                 static_cast<char>(pixel)};
            out.write(rgb, 3);
        }
    }
    return path;
}

// One frame's own image, fonts, model and view, as at start-up.
struct Frame {
    Image image{1024, 768};
    Canvas canvas{&image};
    TestFont bigFont{&image, noFont, 24};
    TestFont smallFont{&image, noFont, 20};
    Network network{canvas, bigFont, smallFont};
    NetworkView view{network};

    // As the program draws a frame, with the mouse at (0, 0).
    void drawFrame(bool antialias) { drawScene(canvas, network, view, 0, 0, antialias); }

    void load(const std::vector<std::string>& rows, const std::vector<std::array<double, 3>>& parameters) {
        std::vector<NodeSpec> specs;
        for (size_t i = 0; i < rows.size(); ++i) {
            NodeSpec spec{{}, parameters[i][0], parameters[i][1], parameters[i][2]};
            for (char c : rows[i]) spec.links.push_back(c == '1' ? 1u : 0u);
            specs.push_back(spec);
        }
        network.setGraph(static_cast<int32_t>(rows.size()), specs);
    }

    // Six nodes, unequal parameters, pointers and targets set by hand: rings
    // in both colour pairs, and one node without any.
    void gridOfSixWithRings() {
        load({"010101", "101000", "010100", "101010", "000101", "100010"},
             {{{1.0, 0.25, 0.5}}, {{0.75, 1.0, 0.0}}, {{0.5, 0.5, 1.0}},
              {{0.0, 0.125, 0.875}}, {{1.0, 1.0, 1.0}}, {{0.3, 0.6, 0.9}}});
        network.pointer = {1, 2, 3, 4, 5, -1};
        network.target = {3, 0, 1, 0, 3, -1};
        network.moved = {true, false, true, false, false, false};
    }

    // Five nodes after steps of a fixed draw sequence, the automatic run at
    // speed 4 half-way to its next step, which it does not reach in the frame.
    void runningNetwork() {
        load({"01101", "10110", "11011", "01101", "10110"},
             {{{1.0, 1.0, 1.0}}, {{0.5, 0.75, 0.25}}, {{0.9, 0.8, 0.7}}, {{1.0, 0.5, 0.0}}, {{0.6, 1.0, 0.4}}});
        uint32_t state = 12345;
        const DrawSource draws = [&state]() -> int32_t {
            state = state * 1103515245u + 12345u;
            return static_cast<int32_t>((state >> 16) % 32768u);
        };
        for (int32_t i = 0; i < 23; ++i) network.step(draws);
        network.speed = 4.0;
        network.stepAccumulator = 0.5;
    }
};

TEST(FrameHashes, WholeFramesDrawnWithoutTextKeepTheirPixels) {
    const struct {
        const char* name;
        void (Frame::*prepare)();
        bool antialias;
        uint64_t expected;
    } cases[] = {
        {"start-up", nullptr, true, 0xA686E4EE42A814DEull},
        {"grid-of-six-with-rings", &Frame::gridOfSixWithRings, true, 0xA3E354E0778B6AFDull},
        {"running-aa-off", &Frame::runningNetwork, false, 0xFE3EDB33CF5EF151ull},
        {"running-aa-on", &Frame::runningNetwork, true, 0x5F62CD88E37A3734ull},
    };
    for (const auto& c : cases) {
        Frame frame;
        ASSERT_EQ(frame.bigFont.getTtfFont(), nullptr) << noFont << " opened; the frames would hold text";
        if (c.prepare != nullptr) (frame.*c.prepare)();
        frame.drawFrame(c.antialias);
        const uint64_t actual = hashOf(frame.image);
        if (actual != c.expected) {
            char text[32];
            std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(actual));
            ADD_FAILURE() << "frame \"" << c.name << "\" hashes to " << text << "; the frame is in "
                          << writePpm(frame.image, c.name).string()
                          << " (if the new picture is meant, put its hash in this table)";
        }
    }
}

}  // namespace
