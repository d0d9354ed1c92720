#pragma once
// Slider: a horizontal value from `min` to `max` in steps of `step` (0: any value), changed
// by a click or drag along it and, holding the focus, by Left and Right (one step, or a
// twentieth of the range without a step). Theme: style boxes "slider" (the track) and
// "grabber_area" (the part up to the value), colour "grabber".

#include "engine/ui/control.h"

namespace engine::ui {

class Slider : public Control {
public:
    explicit Slider(std::string name = "Slider");
    void set_range(double min, double max, double step);
    [[nodiscard]] double min() const { return min_; }
    [[nodiscard]] double max() const { return max_; }
    [[nodiscard]] double step() const { return step_; }
    [[nodiscard]] double value() const { return value_; }
    // Snaps to the step and limits to the range; signals a change.
    void set_value(double v);
    void set_value_no_signal(double v);
    [[nodiscard]] std::string_view theme_type() const override { return "HSlider"; }
    bool gui_input(const input::InputEvent& event) override;

    Signal<double> value_changed;

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override { return {48.0f, 20.0f}; }
    void draw(Canvas& canvas, float opacity) override;

private:
    [[nodiscard]] double snapped(double v) const;
    void set_from_x(float x);

    double min_ = 0, max_ = 1, step_ = 0, value_ = 0;
    bool dragging_ = false;
};

}  // namespace engine::ui
