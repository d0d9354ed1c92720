#pragma once
// MobileLayer: what the menus ask of the touch layer: whether this device wants keyboard
// options, and the builder of the options page's touch rows. There is no touch layer in the
// game yet, so the touch rows builder adds no row.

#include <memory>

namespace engine::ui {
class BoxContainer;
}

namespace game {

class PauseMenu;

// The options page's touch rows, built and refreshed like the page's other row builders.
class TouchOptionRows {
public:
    void build(PauseMenu& menu, engine::ui::BoxContainer& body);
    // Nothing before the build.
    void refresh();
    [[nodiscard]] bool built() const { return menu_ != nullptr; }

private:
    PauseMenu* menu_ = nullptr;
};

class MobileLayer {
public:
    // Keyboard options are wanted everywhere but on a handheld.
    [[nodiscard]] static bool keyboard_options(bool handheld) { return !handheld; }
    [[nodiscard]] static std::unique_ptr<TouchOptionRows> option_rows();
};

}  // namespace game
