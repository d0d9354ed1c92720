#pragma once
// The game's own input configuration: every action the game reads, with its default key, as the
// project declares them before the settings service adds presets, remaps and pad bindings.

namespace game {

class ProjectActions {
public:
    // Adds the declared actions the input map lacks; an action already there keeps its bindings.
    static void declare();
};

}  // namespace game
