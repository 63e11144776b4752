// A network over a real canvas and font, for the tests of the model, its
// step and its analysis, none of which draws.
#pragma once

#include "graphics/image.h"
#include "network/network.h"
#include "tests/test_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Adjacency rows of the graphs the tests reach for most: a ring (each node
// joined to both neighbours), a path and a complete graph of n nodes.
inline std::vector<std::string> ringRows(int n) {
    std::vector<std::string> rows(n, std::string(n, '0'));
    for (int i = 0; i < n; ++i) {
        rows[i][(i + 1) % n] = '1';
        rows[i][(i + n - 1) % n] = '1';
    }
    return rows;
}

inline std::vector<std::string> pathRows(int n) {
    std::vector<std::string> rows(n, std::string(n, '0'));
    for (int i = 0; i + 1 < n; ++i) rows[i][i + 1] = rows[i + 1][i] = '1';
    return rows;
}

inline std::vector<std::string> completeRows(int n) {
    std::vector<std::string> rows(n, std::string(n, '1'));
    for (int i = 0; i < n; ++i) rows[i][i] = '0';
    return rows;
}

struct NetworkFixture : ::testing::Test {
    // Loads n nodes from rows of links, every parameter 1.0.
    void load(const std::vector<std::vector<uint32_t>>& rows) {
        std::vector<NodeSpec> specs;
        for (const auto& row : rows) specs.push_back(NodeSpec{row, 1.0, 1.0, 1.0});
        network.setGraph(static_cast<int32_t>(rows.size()), specs);
    }

    // Rows of '0' and '1', every parameter 1.0.
    void loadDigits(const std::vector<std::string>& rows) {
        std::vector<std::vector<uint32_t>> links(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            for (char c : rows[i]) links[i].push_back(c == '1' ? 1u : 0u);
        load(links);
    }

    Image image{8, 8};
    Canvas canvas{&image};
    TestFont font{&image, BRIVOKE_TEST_FONT, 20};
    Network network{canvas, font, font};
};
