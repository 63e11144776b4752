// brivoke: the program's entry, its event loop and its key and mouse bindings.
//
// Every long-lived object is a local of main, built in dependency order and
// destroyed in reverse. One event is handled per pass of the loop; a frame is
// drawn only once the queue is empty, so every queued input takes effect
// before the next picture. Only the window's close event ends the program.
// Without a window it ends at once with status 1 and SDL's reason.
#include <SDL.h>
#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iostream>

#include "app/batch_experiments.h"
#include "app/frame.h"
#include "app/statistics_file.h"
#include "graphics/font.h"
#include "graphics/image.h"
#include "graphics/window.h"
#include "network/network.h"
#include "network/network_view.h"

namespace {

constexpr int32_t returnSteps = 10000;

// Keys act on the press alone and by position: repeats and modifiers are not
// looked at, so a held key repeats its action and SHIFT+A analyses like A.
void handleKey(SDL_Scancode scancode, Network& network, bool& antialias) {
    switch (scancode) {
        case SDL_SCANCODE_SPACE:
            network.step();
            break;
        case SDL_SCANCODE_RETURN:
            for (int32_t i = 0; i < returnSteps; ++i) {
                network.step();
            }
            break;
        case SDL_SCANCODE_BACKSPACE:
            network.resetCounters();
            break;
        case SDL_SCANCODE_TAB:
            antialias = !antialias;
            break;
        case SDL_SCANCODE_A: {
            const int32_t everything = ReportOption::progress | ReportOption::matrix |
                                       ReportOption::table | ReportOption::summary |
                                       ReportOption::data;
            network.analyze(std::cout, everything, 16, 16);
            break;
        }
        case SDL_SCANCODE_1:
            runStat1(network);
            break;
        case SDL_SCANCODE_2:
            runStat2(network);
            break;
        case SDL_SCANCODE_3:
            runStat3(network);
            break;
        default:
            break;
    }
}

void handleEvent(const SDL_Event& event, Window& window, Image& image, Network& network,
                 NetworkView& view, bool& antialias, bool& closeRequested) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_RESIZED) {
                // The size at handling time: later resizes may already be queued.
                int32_t width = 0;
                int32_t height = 0;
                window.getSize(&width, &height);
                image.resize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
            } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                closeRequested = true;
            }
            break;
        case SDL_KEYDOWN:
            handleKey(event.key.keysym.scancode, network, antialias);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // A grabbed node hides the press from the panel beneath it.
                if (!view.mouseDown(event.button.x, event.button.y)) {
                    network.mouseDown(event.button.x, event.button.y);
                }
            } else if (event.button.button == SDL_BUTTON_RIGHT) {
                network.mouseDownRight(event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                network.mouseUp(event.button.x, event.button.y);
                view.mouseUp(event.button.x, event.button.y);
            }
            break;
        default:
            // SDL_QUIT among them: closing the window is the only way out.
            break;
    }
}

void drawFrame(Canvas& canvas, Network& network, NetworkView& view, Window& window,
               bool antialias) {
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    SDL_GetMouseState(&mouseX, &mouseY);
    drawScene(canvas, network, view, mouseX, mouseY, antialias);
    window.present();
}

// A standard descriptor closed at start would be taken by the next file
// opened, the connection to the X server among them, and key A's report would
// then go into the X protocol stream.
void openMissingStandardDescriptors() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            // The lowest free descriptor is the one found closed.
            open("/dev/null", O_RDWR);
        }
    }
}

// SDL's handlers for Ctrl+C and SIGTERM only queue SDL_QUIT, but without
// SA_RESTART they make a write that waits for a slow reader fail, and
// standard output then stays failed for the rest of the run.
void restartWritesAfterQuitSignals() {
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action = {};
        if (sigaction(signal, nullptr, &action) != 0) continue;
        if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) continue;
        action.sa_flags |= SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    (void)argc;
    (void)argv;
    StatisticsFile::readUmask();
    openMissingStandardDescriptors();
    // A reader of standard output that goes away makes writes fail, not the program.
    std::signal(SIGPIPE, SIG_IGN);

    Image image(1024, 768);
    Window window(&image, "brivoke app", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, -1, -1);
    if (window.getSdlWindow() == nullptr) {
        // No close request could ever come, so the loop would spin unseen.
        std::cout << "cannot open the window: " << SDL_GetError() << std::endl;
        return 1;
    }
    restartWritesAfterQuitSignals();
    Canvas canvas(&image);
    Font bigFont(&image, "Ubuntu-R.ttf", 24);
    Font smallFont(&image, "Ubuntu-R.ttf", 20);
    Network network(canvas, bigFont, smallFont);
    NetworkView view(network);
    bool antialias = true;
    bool closeRequested = false;

    SDL_Event event;
    for (;;) {
        if (SDL_PollEvent(&event)) {
            handleEvent(event, window, image, network, view, antialias, closeRequested);
            continue;
        }
        // The frame after the close request is still drawn.
        drawFrame(canvas, network, view, window, antialias);
        if (closeRequested) {
            break;
        }
    }
    return 0;
}
