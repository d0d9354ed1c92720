#pragma once
// Label: a text in the theme's colour and size ("font_color", "font_size"), with an optional
// outline ("outline_size", "font_outline_color"), wrapped at the label's width when asked, cut
// to a number of lines, optionally in capitals.

#include <string>

#include "engine/ui/control.h"

namespace engine::ui {

class Label : public Control {
public:
    explicit Label(std::string text = "", std::string name = "Label");
    void set_text(std::string text);
    [[nodiscard]] const std::string& text() const { return text_; }
    void set_wrap(bool wrap) { wrap_ = wrap; }
    // At most `lines` lines are shown and counted in the height; 0 for all.
    void set_max_lines(int lines) { max_lines_ = lines < 0 ? 0 : lines; }
    void set_uppercase(bool on);
    void set_align(TextAlign align) { align_ = align; }
    [[nodiscard]] std::string_view theme_type() const override { return "Label"; }
    // The text as drawn (in capitals when asked).
    [[nodiscard]] const std::string& shown_text() const { return shown_; }
    // The lines the last layout broke the text into, after the cut.
    [[nodiscard]] int line_count() const;

    static constexpr float DEFAULT_SIZE = 18.0f;

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override;
    void draw(Canvas& canvas, float opacity) override;

private:
    [[nodiscard]] float size_px() const { return theme_constant("font_size", DEFAULT_SIZE); }
    // Measures again only when the text, size or width changed.
    void measure(float width) const;

    std::string text_;
    std::string shown_;
    bool wrap_ = false;
    bool uppercase_ = false;
    int max_lines_ = 0;
    TextAlign align_ = TextAlign::left;
    mutable float measured_width_ = -1;
    mutable float measured_size_ = -1;
    mutable bool dirty_ = true;
    mutable TextMetrics metrics_;
    mutable int lines_ = 0;
    mutable float line_height_ = 0;
};

}  // namespace engine::ui
