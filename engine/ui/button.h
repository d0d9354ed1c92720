#pragma once
// Button: a push button, or a toggle button that keeps its state; toggle buttons sharing a
// `ButtonGroup` are mutually exclusive (pressing one releases the others). Pressed by a click
// (released over it), or, holding the focus, by Enter, Space or the pad's A.
// Theme: style boxes "normal", "hover", "pressed", "focus", "disabled"; "font_color",
// "font_size"; text alignment by `set_align`.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace engine::ui {

class Button;

class ButtonGroup {
public:
    // The pressed button of the group, or null.
    [[nodiscard]] Button* pressed_button() const;
    [[nodiscard]] const std::vector<ObjectRef<Button>>& buttons() const { return buttons_; }

private:
    friend class Button;
    std::vector<ObjectRef<Button>> buttons_;
};

class Button : public Control {
public:
    explicit Button(std::string text = "", std::string name = "Button");
    void set_text(std::string text) { text_ = std::move(text); }
    [[nodiscard]] const std::string& text() const { return text_; }
    void set_align(TextAlign align) { align_ = align; }
    void set_toggle_mode(bool on) { toggle_mode_ = on; }
    [[nodiscard]] bool toggle_mode() const { return toggle_mode_; }
    // Joins `group` (toggle mode on); null leaves it.
    void set_button_group(std::shared_ptr<ButtonGroup> group);
    [[nodiscard]] const std::shared_ptr<ButtonGroup>& button_group() const { return group_; }
    void set_disabled(bool disabled) { disabled_ = disabled; }
    [[nodiscard]] bool is_disabled() const override { return disabled_; }
    // Toggle state.
    [[nodiscard]] bool is_pressed() const { return pressed_; }
    // Sets the state as a press would (signals, the group released) ...
    void set_pressed(bool on);
    // ... or without any signal; in a group, pressing one this way releases the others the
    // same way.
    void set_pressed_no_signal(bool on);
    // Presses it as a click or an accept key would.
    void press();
    [[nodiscard]] std::string_view theme_type() const override { return "Button"; }
    bool gui_input(const input::InputEvent& event) override;

    Signal<> pressed;         // every press
    Signal<bool> toggled;     // a toggle button's new state

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override;
    void draw(Canvas& canvas, float opacity) override;

private:
    void release_others();
    [[nodiscard]] const StyleBox* current_box() const;

    std::string text_;
    TextAlign align_ = TextAlign::centre;
    bool toggle_mode_ = false;
    bool pressed_ = false;
    bool disabled_ = false;
    bool held_ = false;  // the mouse went down on it
    std::shared_ptr<ButtonGroup> group_;
};

// Whether the event presses the focused control: Enter, Space or the pad's A, not a repeat.
[[nodiscard]] bool is_accept_press(const input::InputEvent& event);

}  // namespace engine::ui
