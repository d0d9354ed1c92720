#pragma once
// The SDL window with its GL 3.3 core context. Engine-internal: game code never sees SDL.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

union SDL_Event;
struct SDL_Window;

namespace engine::render {

// Receives every SDL event the window pumps (the input module feeds on it).
using EventCallback = std::function<void(const SDL_Event& event)>;

struct WindowSettings {
    std::string title = "Brumaline";
    int width = 1280;        // pixels
    int height = 720;        // pixels
    bool resizable = true;
    bool vsync = true;       // ignored off screen
    bool offscreen = false;  // SDL's off-screen driver (EGL, no display server)
};

class Window {
public:
    // Opens the window and makes its context current; nullptr (with a warning) when SDL or GL
    // cannot start.
    [[nodiscard]] static std::unique_ptr<Window> open(const WindowSettings& settings);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    [[nodiscard]] glm::ivec2 drawable_size() const;  // pixels
    [[nodiscard]] std::string_view driver_name() const { return driver_; }
    [[nodiscard]] bool quit_requested() const { return quit_requested_; }

    void set_title(std::string_view title);
    void pump_events(const EventCallback& callback);
    void swap();

private:
    Window() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string driver_;
    bool quit_requested_ = false;
};

}  // namespace engine::render
