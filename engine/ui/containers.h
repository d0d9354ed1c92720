#pragma once
// Containers: controls that place their children themselves, by the children's minimum
// sizes and size flags. Boxes in a row or a column, grids of a fixed number of columns, a
// centred flow that wraps, a panel drawn with a style box, and a vertical scroll area.

#include "engine/ui/control.h"

namespace engine::ui {

// Children one after the other, in a column (vertical) or a row; the room left over goes to
// the children that expand, by their stretch ratios. Theme constant "separation" (px, 4).
class BoxContainer : public Control {
public:
    explicit BoxContainer(bool vertical, std::string name = "Box");
    [[nodiscard]] bool vertical() const { return vertical_; }
    [[nodiscard]] std::string_view theme_type() const override { return vertical_ ? "VBoxContainer" : "HBoxContainer"; }

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override;
    void arrange_children() override;

private:
    bool vertical_;
};

// Places a child in its cell by its size flags.
void fit_in_cell(Control& child, const Rect& cell);

// Children in rows of `columns` cells; a column is as wide as its widest child and shares the
// room left when one of its children expands, a row as tall as its tallest. Theme constants
// "h_separation" and "v_separation" (px, 4).
class GridContainer : public Control {
public:
    explicit GridContainer(int columns = 2, std::string name = "Grid");
    void set_columns(int columns) { columns_ = columns < 1 ? 1 : columns; }
    [[nodiscard]] int columns() const { return columns_; }
    [[nodiscard]] std::string_view theme_type() const override { return "GridContainer"; }

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override;
    void arrange_children() override;

private:
    static constexpr int MAX_COLUMNS = 8;
    void measure(float* widths) const;  // the widest child of each column
    int columns_;
};

// Children at their minimum sizes in rows that wrap at the control's width, each row centred.
class FlowContainer : public Control {
public:
    explicit FlowContainer(std::string name = "Flow");
    [[nodiscard]] std::string_view theme_type() const override { return "FlowContainer"; }

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override;
    void arrange_children() override;
};

// A style box ("panel") under its children, which fill the box's inside.
class PanelContainer : public Control {
public:
    explicit PanelContainer(std::string name = "Panel");
    [[nodiscard]] std::string_view theme_type() const override { return "PanelContainer"; }

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override;
    void arrange_children() override;
    void draw(Canvas& canvas, float opacity) override;
};

// One child, as wide as the area and as tall as it needs, scrolled vertically (never
// horizontally) by the wheel and so that the focused control inside stays in view.
class ScrollContainer : public Control {
public:
    explicit ScrollContainer(std::string name = "Scroll");
    [[nodiscard]] bool is_scroll_area() const override { return true; }
    [[nodiscard]] std::string_view theme_type() const override { return "ScrollContainer"; }
    [[nodiscard]] float scroll() const { return scroll_; }
    void set_scroll(float px) { scroll_ = px; }
    [[nodiscard]] float max_scroll() const { return max_scroll_; }
    bool gui_input(const input::InputEvent& event) override;

    static constexpr float WHEEL_STEP = 48.0f;  // px per wheel step

protected:
    [[nodiscard]] glm::vec2 content_minimum_size() const override;
    void arrange_children() override;

private:
    float scroll_ = 0;
    float max_scroll_ = 0;
    ObjectRef<Control> followed_;  // the focused control last brought into view
};

}  // namespace engine::ui
