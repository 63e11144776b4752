/*
 * Keeps the graph and its per-node arrays at one common size and finds neighbours in the matrix.
 * Nodes index the vectors without bounds checks, so a change of nodeCount must be matched in the
 * matrix, parameters and node state, as setGraph does. Edits belong below the diagonal, because
 * symmetrize overwrites the upper half.
 */
#include "network/network.h"

Network::Network(Canvas& canvas, Font& bigFont, Font& smallFont)
    : canvas(canvas),
      bigFont(bigFont),
      smallFont(smallFont),
      nodeCount(4),
      adjacency(4, std::vector<uint32_t>(4, 0)),
      pointer(4, -1),
      target(4, -1),
      moved(4, false),
      moveCount(4, 0),
      stepCount(0),
      parameters{std::vector<double>(4, 1.0), std::vector<double>(4, 1.0), std::vector<double>(4, 1.0)},
      resizeDrag(false),
      mouseX(0.0),
      mouseY(0.0),
      sliderDrag(false),
      sliderRow(-1),
      sliderColumn(0),
      speed(0.0),
      stepAccumulator(0.0),
      speedDrag(false) {
    resetCounters();
}

Network::~Network() = default;

// Needs at least n specs with n links each. Links are copied as given, without symmetrize, and
// surviving nodes keep their move counts.
void Network::setGraph(int32_t n, const std::vector<NodeSpec>& specs) {
    nodeCount = n;
    adjacency.assign(n, std::vector<uint32_t>(n, 0));
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < n; ++k) adjacency[i][k] = specs[i].links[k];

    resizeNodeState(n);

    for (auto& column : parameters) column.resize(n);
    for (int32_t i = 0; i < n; ++i) {
        parameters[Parameter::alpha][i] = specs[i].alpha;
        parameters[Parameter::beta][i] = specs[i].beta;
        parameters[Parameter::gamma][i] = specs[i].gamma;
    }
}

void Network::resizeNodeState(int32_t n) {
    pointer.resize(n, -1);
    target.resize(n, -1);
    moved.resize(n, false);
    moveCount.resize(n, 0);
    // A pointer or target naming a removed node would index past the matrix.
    for (int32_t i = 0; i < n; ++i) {
        if (pointer[i] >= n) pointer[i] = -1;
        if (target[i] >= n) target[i] = -1;
    }
}

void Network::resetCounters() {
    stepCount = 0;
    for (int32_t i = 0; i < nodeCount; ++i) moveCount[i] = 0;
}

void Network::symmetrize() {
    if (nodeCount <= 1) return;
    for (int32_t i = 1; i < nodeCount; ++i) {
        for (int32_t j = 0; j < i; ++j) adjacency[j][i] = adjacency[i][j];
        adjacency[i][i] = 0;  // entry (0, 0) is never written
    }
}

// Searches circularly and tries `from` itself last: with 4 nodes and from 2 the order is 3, 0, 1,
// 2. Passing -1 starts at column 0; `from` must be below nodeCount, or the wrap test never
// matches.
int32_t Network::nextNeighbour(int32_t node, int32_t from) const {
    int32_t c = from;
    for (int32_t tries = 0; tries < nodeCount; ++tries) {
        if (++c == nodeCount) c = 0;
        if (adjacency[node][c] != 0) return c;
    }
    return -1;
}
