#include "app/frame.h"

#include "graphics/image.h"
#include "network/network.h"
#include "network/network_view.h"

namespace {

constexpr Color background = 0x00C0C0C0;

}  // namespace

void drawScene(Canvas& canvas, Network& network, NetworkView& view, int32_t mouseX, int32_t mouseY,
               bool antialias) {
    canvas.fill(background);
    network.mouseMove(mouseX, mouseY);
    // After the panel, so that a node count it changed is laid out before drawing.
    view.mouseMove(mouseX, mouseY);
    network.draw(antialias);
    view.draw(antialias);
}
