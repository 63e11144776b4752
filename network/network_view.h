// NetworkView: the circle view of the network below the editor panel.
//
// It places the nodes on a circle, lets the user drag single nodes with the
// left button, and draws edges, pointer and target arrows, the animation of
// the coming automatic step, and the nodes. It only reads the network, which
// it does not own. A change of node count is noticed in mouseMove and lays
// every node out again, discarding dragged positions.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/point.h"

class Network;

class NetworkView {
public:
    explicit NetworkView(Network& network);

    void layout();
    void mouseMove(int32_t x, int32_t y);
    bool mouseDown(int32_t x, int32_t y);
    void mouseUp(int32_t x, int32_t y);
    void draw(bool antialias);

    int32_t laidOutCount;          // node count at the last layout
    Network* network;              // not owned
    std::vector<Point> positions;  // centre of node i, image pixels
    bool dragging;
    int32_t dragIndex;  // meaningful only while dragging
};
