#pragma once
// ProgressBar: a value from `min` to `max` drawn as a filled part of a bar, with or without
// its percentage. Theme: style boxes "background" and "fill", "font_color", "font_size".

#include "engine/ui/control.h"

namespace engine::ui {

class ProgressBar : public Control {
public:
    explicit ProgressBar(std::string name = "ProgressBar");
    void set_range(double min, double max);
    void set_value(double v);
    [[nodiscard]] double value() const { return value_; }
    // 0..1 of the range.
    [[nodiscard]] double ratio() const;
    void set_show_percentage(bool on) { show_percentage_ = on; }
    [[nodiscard]] std::string_view theme_type() const override { return "ProgressBar"; }

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override { return {16.0f, 4.0f}; }
    void draw(Canvas& canvas, float opacity) override;

private:
    double min_ = 0, max_ = 1, value_ = 0;
    bool show_percentage_ = true;
    char percent_[8] = {};
};

}  // namespace engine::ui
