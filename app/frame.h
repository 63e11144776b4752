// The picture of one frame: the cleared image, the panel and the view, after
// both have seen where the mouse is. The event loop draws it before it
// presents the image; tests and benchmarks draw the very same picture.
#pragma once

#include <cstdint>

class Canvas;
class Network;
class NetworkView;

void drawScene(Canvas& canvas, Network& network, NetworkView& view, int32_t mouseX, int32_t mouseY,
               bool antialias);
