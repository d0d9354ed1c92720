/*
 * Owns the SDL video subsystem, one window and its OpenGL context as a single lifetime. Opening
 * runs in a fixed order, from driver hint through video start, context attributes and window to
 * context, and gives up with a warning at the first failure. Afterwards the owner pumps events and
 * swaps buffers, while a quit event is remembered in a flag.
 */
#include "engine/render/window.h"

#include <SDL2/SDL.h>

#include "engine/core/format.h"
#include "engine/core/log.h"

namespace engine::render {
namespace {

// SDL reads these attributes when the window and context are created, so they must be set before
// both.
void ask_for_core_context() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Every frame is drawn into our own framebuffers; the window's needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

}  // namespace

std::unique_ptr<Window> Window::open(const WindowSettings& settings) {
    // The video driver is chosen during initialisation, so the hint has to come first; override
    // priority beats an environment variable.
    if (settings.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log::warning("Window", format("SDL ne démarre pas la vidéo : %s", SDL_GetError()));
        return nullptr;
    }
    ask_for_core_context();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    // From here the destructor cleans up: an early return releases whatever was made and balances
    // the SDL_InitSubSystem above.
    std::unique_ptr<Window> window(new Window());
    window->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       std::max(settings.width, 1), std::max(settings.height, 1), flags);
    if (!window->window_) {
        log::warning("Window", format("fenêtre impossible à créer : %s", SDL_GetError()));
        return nullptr;
    }
    window->context_ = SDL_GL_CreateContext(window->window_);
    if (!window->context_) {
        log::warning("Window", format("contexte OpenGL 3.3 indisponible : %s", SDL_GetError()));
        return nullptr;
    }
    SDL_GL_MakeCurrent(window->window_, window->context_);
    // The swap interval applies to the current context, hence after SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(settings.vsync && !settings.offscreen ? 1 : 0);
    const char* driver = SDL_GetCurrentVideoDriver();
    window->driver_ = driver ? driver : "";
    return window;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(context_);
    // The context goes before the window it was made for, and the video subsystem last.
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // At least 1 by 1, so that an aspect ratio can be computed from it.
    return {std::max(w, 1), std::max(h, 1)};
}

void Window::set_title(std::string_view title) {
    // A string_view need not end in a null character, which SDL expects.
    const std::string text(title);
    SDL_SetWindowTitle(window_, text.c_str());
}

void Window::pump_events(const EventCallback& callback) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Set before the callback runs and never reset, so one quit event is enough.
        if (event.type == SDL_QUIT) quit_requested_ = true;
        if (callback) callback(event);
    }
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace engine::render
