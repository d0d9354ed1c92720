#pragma once
// LineEdit: one line of typed text, holding the focus: typed characters are added at the
// end, Backspace takes the last one off, Enter submits. A placeholder shows while it is empty,
// a length limit holds (in characters, 0 for none), a masked field shows dots. Taking the
// focus asks for the platform's on-screen keyboard of the field's kind (none on a desktop).
// Theme: style boxes "normal", "focus"; "font_color", "font_placeholder_color", "font_size".

#include <string>

#include "engine/ui/control.h"

namespace engine::ui {

enum class KeyboardKind { text, number };

// The on-screen keyboard requested by the focused text field (class-level).
class VirtualKeyboard {
public:
    [[nodiscard]] static bool requested() { return requested_; }
    [[nodiscard]] static KeyboardKind kind() { return kind_; }
    // Height of the keyboard over the window, px: always 0 on a desktop.
    [[nodiscard]] static float height() { return 0.0f; }
    static void request(KeyboardKind kind) {
        requested_ = true;
        kind_ = kind;
    }
    static void dismiss() { requested_ = false; }

private:
    static inline bool requested_ = false;
    static inline KeyboardKind kind_ = KeyboardKind::text;
};

class LineEdit : public Control {
public:
    explicit LineEdit(std::string name = "LineEdit");
    ~LineEdit() override;
    // Cut to the length limit.
    void set_text(std::string text);
    [[nodiscard]] const std::string& text() const { return text_; }
    void set_placeholder(std::string text) { placeholder_ = std::move(text); }
    [[nodiscard]] const std::string& placeholder() const { return placeholder_; }
    void set_max_length(int chars);
    [[nodiscard]] int max_length() const { return max_length_; }
    void set_secret(bool on) { secret_ = on; }
    [[nodiscard]] bool secret() const { return secret_; }
    void set_keyboard_kind(KeyboardKind kind) { keyboard_ = kind; }
    [[nodiscard]] KeyboardKind keyboard_kind() const { return keyboard_; }
    // What is drawn: the text, dots for a masked one, or the placeholder.
    [[nodiscard]] const std::string& shown_text() const;
    [[nodiscard]] std::string_view theme_type() const override { return "LineEdit"; }
    bool gui_input(const input::InputEvent& event) override;

    Signal<const std::string&> text_changed;
    Signal<const std::string&> text_submitted;

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override;
    void draw(Canvas& canvas, float opacity) override;

private:
    std::string text_;
    std::string placeholder_;
    int max_length_ = 0;
    bool secret_ = false;
    KeyboardKind keyboard_ = KeyboardKind::text;
    mutable std::string dots_;  // the masked text, as long as the text
};

}  // namespace engine::ui
