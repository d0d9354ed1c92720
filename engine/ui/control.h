#pragma once
// Control: a rectangle of the interface, a node of the tree drawn on the 2D canvas under a
// `UiLayer`. Outside a container a control is placed by anchors (fractions of its parent's
// rectangle) and offsets (px from those anchors), and never smaller than its minimum size; a
// container places its children itself, reading their minimum sizes and size flags.
//
// Layout runs top down once per frame (UiLayer::layout); minimum sizes are asked of the
// children as the containers need them. Nothing here allocates once the tree is built.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <glm/common.hpp>
#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/ui/canvas.h"
#include "engine/ui/theme.h"

namespace engine::ui {

// What a control does with the mouse over it: handles it and stops it there; handles it and
// lets the controls under it see it too; or is not there for the mouse at all.
enum class MouseFilter { stop, pass, ignore };
// Which sources may give a control the focus: none, a click, or any (click, keys, pad, code).
enum class FocusMode { none, click, all };

// Size flags: how a container shares the room left over.
inline constexpr unsigned SIZE_SHRINK_BEGIN = 0;  // at its minimum size, at the start
inline constexpr unsigned SIZE_FILL = 1;          // over the whole cell
inline constexpr unsigned SIZE_EXPAND = 2;        // the cell takes a share of the room left
inline constexpr unsigned SIZE_EXPAND_FILL = SIZE_FILL | SIZE_EXPAND;
inline constexpr unsigned SIZE_SHRINK_CENTER = 4; // at its minimum size, in the middle of the cell
inline constexpr unsigned SIZE_SHRINK_END = 8;    // at its minimum size, at the end of the cell

class UiLayer;

class Control : public Node {
public:
    explicit Control(std::string name = "Control");
    ~Control() override;

    // --- placement (outside containers)
    void set_anchors(float left, float top, float right, float bottom);
    void set_offsets(float left, float top, float right, float bottom);
    // Anchors 0, 0, 1, 1 and offsets 0: over the whole parent.
    void set_full_rect();
    // The rectangle the last layout gave, in window px.
    [[nodiscard]] const Rect& rect() const { return rect_; }
    [[nodiscard]] bool has_point(glm::vec2 p) const;

    // --- sizes
    void set_custom_minimum_size(glm::vec2 size) { custom_min_ = size; }
    [[nodiscard]] glm::vec2 custom_minimum_size() const { return custom_min_; }
    // The larger of the custom minimum and what the content needs. Within one layout pass it
    // is measured once per control.
    [[nodiscard]] glm::vec2 minimum_size() const;
    // A layer's layout runs between these two: minimum sizes measured in it are kept for it.
    static void begin_layout_pass() { ++layout_pass_; }
    static void end_layout_pass() { ++layout_pass_; }
    void set_h_size_flags(unsigned flags) { h_flags_ = flags; }
    void set_v_size_flags(unsigned flags) { v_flags_ = flags; }
    [[nodiscard]] unsigned h_size_flags() const { return h_flags_; }
    [[nodiscard]] unsigned v_size_flags() const { return v_flags_; }
    void set_stretch_ratio(float ratio) { stretch_ratio_ = ratio > 0 ? ratio : 1.0f; }
    [[nodiscard]] float stretch_ratio() const { return stretch_ratio_; }

    // --- visibility, mouse and focus
    void set_visible(bool visible);
    [[nodiscard]] bool is_visible() const { return visible_; }
    // Visible, and every control above it too.
    [[nodiscard]] bool is_visible_in_tree() const;
    void set_mouse_filter(MouseFilter filter) { mouse_filter_ = filter; }
    [[nodiscard]] MouseFilter mouse_filter() const { return mouse_filter_; }
    void set_focus_mode(FocusMode mode);
    [[nodiscard]] FocusMode focus_mode() const { return focus_mode_; }
    // Takes the focus when the control accepts it (focus mode not none, visible in the tree).
    void grab_focus();
    void release_focus();
    [[nodiscard]] bool has_focus() const;
    // Scroll areas are skipped by the first-focusable walk.
    [[nodiscard]] virtual bool is_scroll_area() const { return false; }
    // Disabled controls take no clicks nor presses; buttons redefine it.
    [[nodiscard]] virtual bool is_disabled() const { return false; }

    // --- theme
    // The theme used by this control and, unless they have their own, its descendants.
    void set_theme(std::shared_ptr<const Theme> theme) { theme_ = std::move(theme); }
    [[nodiscard]] const Theme* theme() const;
    // A named variation of the theme ("NavButton"); "" for the control's base type.
    void set_theme_type_variation(std::string variation) { variation_ = std::move(variation); }
    [[nodiscard]] const std::string& theme_type_variation() const { return variation_; }
    // The base type the theme knows this kind of control by.
    [[nodiscard]] virtual std::string_view theme_type() const { return "Control"; }
    [[nodiscard]] Color theme_color(std::string_view key, Color fallback) const;
    [[nodiscard]] float theme_constant(std::string_view key, float fallback) const;
    [[nodiscard]] const StyleBox* theme_style_box(std::string_view key) const;

    // --- tree helpers
    // The nearest control above, or null.
    [[nodiscard]] Control* parent_control() const;
    [[nodiscard]] UiLayer* layer() const;
    // The control child at `i`, or null when that child is another kind of node.
    [[nodiscard]] Control* child_control(size_t i) const;

    // --- layout, drawing, input (called by the layer)
    // Places this control in `parent` by its anchors and offsets, then its children.
    void layout_in(const Rect& parent);
    // Gives this control its rectangle (a container does it for its children), then lays out
    // its children.
    void set_rect(const Rect& rect);
    void draw_tree(Canvas& canvas, float opacity);
    // The event handed to the control under the mouse or holding the focus; true when handled.
    virtual bool gui_input(const input::InputEvent& /*event*/) { return false; }
    // The topmost visible control under `p` that does not ignore the mouse, in this subtree.
    [[nodiscard]] Control* control_at(glm::vec2 p);

    void set_modulate_alpha(float alpha) { alpha_ = alpha; }
    [[nodiscard]] float modulate_alpha() const { return alpha_; }
    // Drawing outside the control's rectangle is cut.
    void set_clip_contents(bool clip) { clip_contents_ = clip; }

    Signal<> focus_entered;
    Signal<> focus_exited;

protected:
    // What the content needs, without the custom minimum.
    [[nodiscard]] virtual glm::vec2 content_minimum_size() const;
    // Places the children once the control has its rectangle: by default each by its anchors.
    virtual void arrange_children();
    virtual void draw(Canvas& /*canvas*/, float /*opacity*/) {}
    // The font of the theme's text at `size` px: the interface face.
    [[nodiscard]] static const Font& font();
    void _exit_tree() override;

    friend class Focus;

private:
    Rect rect_;
    float anchors_[4] = {0, 0, 0, 0};
    float offsets_[4] = {0, 0, 0, 0};
    glm::vec2 custom_min_{0.0f};
    unsigned h_flags_ = SIZE_FILL;
    unsigned v_flags_ = SIZE_FILL;
    float stretch_ratio_ = 1.0f;
    bool visible_ = true;
    bool clip_contents_ = false;
    float alpha_ = 1.0f;
    MouseFilter mouse_filter_ = MouseFilter::stop;
    FocusMode focus_mode_ = FocusMode::none;
    std::shared_ptr<const Theme> theme_;
    std::string variation_;
    mutable glm::vec2 min_cache_{0.0f};
    mutable uint64_t min_pass_ = 0;
    static inline uint64_t layout_pass_ = 1;  // odd outside a pass: nothing is kept
};

// Draws a style box over `r`.
void draw_style_box(Canvas& canvas, const StyleBox& box, const Rect& r, float opacity);
// `r` less the box's padding.
[[nodiscard]] Rect inside_padding(const StyleBox* box, const Rect& r);

}  // namespace engine::ui
