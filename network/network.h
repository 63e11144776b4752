// Network: the model of the random pointer network, and the keeper of its
// editor panel's state.
//
// One instance lives for the whole run. It holds the graph (node count and a
// symmetric 0/1 adjacency matrix whose lower triangle is the master copy), per
// node a pointer, a target, a moved flag, a move counter and the parameters
// alpha, beta and gamma, the step counter, and the panel's drag and speed
// state. It draws into a canvas with two fonts that it refers to but does not
// own. Its members are defined in four sources: network.cpp the model,
// step.cpp the random step, report.cpp the analysis and the dump, panel.cpp
// the panel's drawing and mouse operations.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

#include "graphics/image.h"

class Canvas;
class Font;

// One node of a graph handed whole to Network::setGraph.
struct NodeSpec {
    std::vector<uint32_t> links;  // the node's adjacency row, 0 or 1 per node
    double alpha = 1.0;
    double beta = 1.0;
    double gamma = 1.0;
};

// The bits of the options integer of Network::analyze; other bits are ignored.
namespace ReportOption {
constexpr int32_t progress = 1;  // progress lines on standard output
constexpr int32_t matrix = 2;    // the one-step matrix
constexpr int32_t table = 4;     // the per-state table
constexpr int32_t summary = 8;   // the summary line
constexpr int32_t data = 16;     // the "DATA:" block first
}  // namespace ReportOption

// The indices of Network::parameters.
namespace Parameter {
constexpr int32_t alpha = 0;
constexpr int32_t beta = 1;
constexpr int32_t gamma = 2;
}  // namespace Parameter

// The colours of a node's pointer and target, in the panel's rings and the
// view's arrows alike; a node that moved in the last step shows another pair.
namespace NodeColor {
constexpr Color pointer(bool moved) { return moved ? 0xC0008000 : 0x60000080; }
constexpr Color target(bool moved) { return moved ? 0xC0808000 : 0xC0800000; }
}  // namespace NodeColor

// A source of draws from 0 to 32767, as the platform's generator gives them.
using DrawSource = std::function<int32_t()>;

class Network {
public:
    Network(Canvas& canvas, Font& bigFont, Font& smallFont);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    void setGraph(int32_t n, const std::vector<NodeSpec>& specs);
    // Gives pointers, targets, moved flags and move counters n entries; new
    // nodes get none, and names of removed nodes become none.
    void resizeNodeState(int32_t n);
    void resetCounters();
    void symmetrize();
    int32_t nextNeighbour(int32_t node, int32_t from) const;

    // One random step with the process's generator, or with the given draws.
    void step();
    void step(const DrawSource& draw);

    void analyze(std::ostream& out, const int32_t& options, int32_t horizon, int32_t blockColumns);
    std::ostream& dump(std::ostream& out) const;

    void draw(bool antialias);
    bool mouseDown(int32_t x, int32_t y);
    bool mouseDownRight(int32_t x, int32_t y);
    void mouseUp(int32_t x, int32_t y);
    void mouseMove(int32_t x, int32_t y);

    Canvas& canvas;
    Font& bigFont;    // 24 point: grid headers, cell digits, the view's labels
    Font& smallFont;  // 20 point: labels, values, counters

    int32_t nodeCount;
    std::vector<std::vector<uint32_t>> adjacency;  // [row][column]
    std::vector<int32_t> pointer;                  // a node, or -1
    std::vector<int32_t> target;                   // a node, or -1
    std::vector<bool> moved;
    std::vector<uint32_t> moveCount;
    uint32_t stepCount;
    std::array<std::vector<double>, 3> parameters;  // per node, indexed by Parameter

    bool resizeDrag;
    double mouseX;
    double mouseY;
    bool sliderDrag;
    int32_t sliderRow;     // -1 for the row that sets every node
    int32_t sliderColumn;  // a Parameter index
    double speed;
    double stepAccumulator;
    bool speedDrag;
};
