#pragma once
// LoadingView: what the world's builders ask of the loading screen (node "LoadingScreen"):
// whether it is up, hiding the world they build, so that they may spend more of a frame on it.

namespace game {

class LoadingView {
public:
    static constexpr const char* NODE_NAME = "LoadingScreen";

    virtual ~LoadingView() = default;

    // True while the loading screen hides the world.
    [[nodiscard]] virtual bool hides_world() const = 0;
};

}  // namespace game
