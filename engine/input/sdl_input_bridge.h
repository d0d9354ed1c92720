#pragma once
// Engine-internal: the SDL side of Input. The main loop includes it (the game never does):
// it starts the bridge once SDL is up, then hands it every SDL event of each frame after
// Input::begin_frame().

// SDL's own event type; the bridge's source includes SDL.
union SDL_Event;

namespace engine::input::sdl {

// Opens the game controller subsystem, installs the platform side of Input and connects
// the pads already plugged in. A subsystem that fails to open is a warning; keyboard, mouse
// and touch still work.
void start();
// Closes the pads and removes the platform side.
void stop();
// Turns one SDL event into Input events; events of other kinds are ignored.
void feed_sdl_event(const SDL_Event& event);

}  // namespace engine::input::sdl
