#pragma once
// UiLayer: a full-screen layer of controls at one draw order (the touch layer 10, the HUD,
// the pause menu 20, the profile chooser 25, the cab fade 90, the run banner 128). Its child
// controls are laid out against the window each frame and drawn on its canvas layer; upper
// layers take the mouse first.

#include <memory>

#include "engine/input/input_event.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/ui/theme.h"

namespace engine::ui {

class Control;

class UiLayer : public CanvasItem {
public:
    explicit UiLayer(std::string name = "UiLayer", int layer = 0);
    ~UiLayer() override;

    void set_theme(std::shared_ptr<const Theme> theme) { theme_ = std::move(theme); }
    [[nodiscard]] const Theme* theme() const { return theme_.get(); }
    [[nodiscard]] Control* child_control(size_t i) const;

    // Lays the child controls out over a window of `size` px (drawing does it too).
    void layout(glm::vec2 size);
    [[nodiscard]] glm::vec2 size() const { return size_; }
    void _draw(ui::Canvas& canvas, glm::vec2 screen_size) override;

    // The GUI stage of the input for this layer: a mouse event to the control under the
    // pointer (up its parents while they let it pass), any other event to the focused control
    // of this layer, then focus moves on arrows, D-pad and Tab. True when handled.
    bool gui_input(const input::InputEvent& event);
    // The topmost control of this layer under `p` that does not ignore the mouse, or null.
    [[nodiscard]] Control* hit(glm::vec2 p) const;
    // The control the mouse is over (last mouse event), or null.
    [[nodiscard]] Control* hovered() const;

    void _enter_tree() override;
    void _exit_tree() override;

private:
    bool mouse_input(const input::InputEvent& event);
    bool focus_input(const input::InputEvent& event);

    std::shared_ptr<const Theme> theme_;
    glm::vec2 size_{0.0f};
    ObjectRef<Control> hovered_;
};

}  // namespace engine::ui
