/*
 * Places, measures, draws and hit-tests the tree of controls. A layout pass comes down through
 * layout_in or a container into set_rect, which stores the rectangle and has arrange_children pass
 * the layout on to the children, while minimum sizes are gathered from the children upwards.
 * Drawing and hit-testing then use the stored rectangles, so they reflect the last layout. Focus
 * is shared by all controls through Focus, and a control gives it up when it is hidden, leaves the
 * tree or is destroyed.
 */
#include "engine/ui/control.h"

#include <algorithm>

#include "engine/scene2d/canvas_item.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui_layer.h"

namespace engine::ui {

Control::Control(std::string name) : Node(std::move(name)) {}

Control::~Control() {
    if (Focus::owner() == this) Focus::set(nullptr);
}

void Control::_exit_tree() {
    // A control taken out of the tree can live on, so the destructor's check alone would leave it
    // holding the focus.
    if (Focus::owner() == this) Focus::set(nullptr);
    Node::_exit_tree();
}

void Control::set_anchors(float left, float top, float right, float bottom) {
    anchors_[0] = left;
    anchors_[1] = top;
    anchors_[2] = right;
    anchors_[3] = bottom;
}

void Control::set_offsets(float left, float top, float right, float bottom) {
    offsets_[0] = left;
    offsets_[1] = top;
    offsets_[2] = right;
    offsets_[3] = bottom;
}

void Control::set_full_rect() {
    set_anchors(0, 0, 1, 1);
    set_offsets(0, 0, 0, 0);
}

bool Control::has_point(glm::vec2 p) const {
    // The right and bottom edges are excluded, so a point on the border of two touching controls
    // belongs to one of them.
    return p.x >= rect_.x && p.y >= rect_.y && p.x < rect_.x + rect_.width && p.y < rect_.y + rect_.height;
}

glm::vec2 Control::minimum_size() const {
    // layout_pass_ is even between begin_layout_pass and end_layout_pass, which must therefore
    // alternate. It starts at 1, so the first pass is 2 and a fresh min_pass_ of 0 does not match
    // it. Outside a pass each call measures again, and within one a change made after the first
    // measure is not seen.
    const bool in_pass = layout_pass_ % 2 == 0;
    if (in_pass && min_pass_ == layout_pass_) return min_cache_;
    const glm::vec2 m = glm::max(custom_min_, content_minimum_size());
    if (in_pass) {
        min_cache_ = m;
        min_pass_ = layout_pass_;
    }
    return m;
}

glm::vec2 Control::content_minimum_size() const {
    // A plain control needs what its anchored children need, at their offsets.
    glm::vec2 size(0.0f);
    for (size_t i = 0; i < child_count(); ++i) {
        const Control* c = child_control(i);
        // The children share this control's rectangle instead of following one another, so each
        // axis takes the largest and not the sum.
        if (c && c->visible_) size = glm::max(size, c->minimum_size());
    }
    return size;
}

void Control::set_visible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (!visible) {
        Control* f = Focus::owner();
        // The focus may be on a descendant, which becomes hidden along with this control. Showing
        // the control again does not restore it.
        if (f && (f == this || is_ancestor_of(f))) Focus::set(nullptr);
    }
}

bool Control::is_visible_in_tree() const {
    for (const Node* n = this; n; n = n->parent()) {
        if (const auto* c = dynamic_cast<const Control*>(n)) {
            if (!c->visible_) return false;
        } else if (const auto* l = dynamic_cast<const UiLayer*>(n)) {
            // The layer ends the walk, and nodes of other kinds on the way are passed over. A tree
            // without a layer counts as visible if its controls are.
            return l->is_visible();
        }
    }
    return true;
}

void Control::set_focus_mode(FocusMode mode) {
    focus_mode_ = mode;
    if (mode == FocusMode::none && has_focus()) Focus::set(nullptr);
}

void Control::grab_focus() {
    if (focus_mode_ == FocusMode::none || !is_visible_in_tree()) return;
    Focus::set(this);
}

void Control::release_focus() {
    if (has_focus()) Focus::set(nullptr);
}

bool Control::has_focus() const { return Focus::owner() == this; }

const Theme* Control::theme() const {
    // The nearest theme wins as a whole and is not merged with themes further up; at the same node
    // a control's own theme is found first.
    for (const Node* n = this; n; n = n->parent()) {
        if (const auto* c = dynamic_cast<const Control*>(n); c && c->theme_) return c->theme_.get();
        if (const auto* l = dynamic_cast<const UiLayer*>(n); l && l->theme()) return l->theme();
    }
    return nullptr;
}

Color Control::theme_color(std::string_view key, Color fallback) const {
    const Theme* t = theme();
    // The variation's name is passed ahead of the base type; without a variation both arguments
    // are the base type.
    return t ? t->color(variation_.empty() ? theme_type() : std::string_view(variation_), theme_type(), key, fallback)
             : fallback;
}

float Control::theme_constant(std::string_view key, float fallback) const {
    const Theme* t = theme();
    return t ? t->constant(variation_.empty() ? theme_type() : std::string_view(variation_), theme_type(), key, fallback)
             : fallback;
}

const StyleBox* Control::theme_style_box(std::string_view key) const {
    const Theme* t = theme();
    return t ? t->style_box(variation_.empty() ? theme_type() : std::string_view(variation_), theme_type(), key) : nullptr;
}

Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

UiLayer* Control::layer() const {
    for (Node* n = parent(); n; n = n->parent()) {
        if (auto* l = dynamic_cast<UiLayer*>(n)) return l;
    }
    return nullptr;
}

Control* Control::child_control(size_t i) const { return dynamic_cast<Control*>(child(i)); }

void Control::layout_in(const Rect& parent) {
    const float left = parent.x + parent.width * anchors_[0] + offsets_[0];
    const float top = parent.y + parent.height * anchors_[1] + offsets_[1];
    const float right = parent.x + parent.width * anchors_[2] + offsets_[2];
    const float bottom = parent.y + parent.height * anchors_[3] + offsets_[3];
    const glm::vec2 min = minimum_size();
    // The minimum size extends the control to the right and down, its top left corner staying put.
    // In a parent 800 px wide, left and right anchors of 0.5 with offsets -100 and 100 give 300 to
    // 500; a minimum width of 250 makes it 300 to 550.
    set_rect({left, top, std::max(right - left, min.x), std::max(bottom - top, min.y)});
}

void Control::set_rect(const Rect& rect) {
    rect_ = rect;
    // Runs even when the rectangle is unchanged, since children may have changed their sizes or
    // visibility.
    arrange_children();
}

void Control::arrange_children() {
    for (size_t i = 0; i < child_count(); ++i) {
        if (Control* c = child_control(i); c && c->visible_) c->layout_in(rect_);
    }
}

void Control::draw_tree(Canvas& canvas, float opacity) {
    if (!visible_) return;
    // Opacity multiplies down the tree: 0.5 on a parent and 0.5 on its child draw the child at
    // 0.25. At 0 the whole subtree is skipped.
    const float a = opacity * alpha_;
    if (a <= 0.0f) return;
    draw(canvas, a);
    // The clip is pushed after the control's own drawing, so it applies to the children only; each
    // push needs the pop below.
    if (clip_contents_) canvas.push_clip(rect_);
    for (size_t i = 0; i < child_count(); ++i) {
        if (Control* c = child_control(i)) c->draw_tree(canvas, a);
    }
    if (clip_contents_) canvas.pop_clip();
}

Control* Control::control_at(glm::vec2 p) {
    if (!visible_) return nullptr;
    if (clip_contents_ && !has_point(p)) return nullptr;
    // Goes backwards through the drawing order, so the child drawn last, on top, is found first.
    // Children are tried even outside this rectangle unless it clips, and even when this control
    // ignores the mouse.
    for (size_t i = child_count(); i-- > 0;) {
        if (Control* c = child_control(i)) {
            if (Control* hit = c->control_at(p)) return hit;
        }
    }
    return mouse_filter_ != MouseFilter::ignore && has_point(p) ? this : nullptr;
}

const Font& Control::font() { return CanvasItem::default_font(); }

void draw_style_box(Canvas& canvas, const StyleBox& box, const Rect& r, float opacity) {
    if (!box.draws()) return;
    canvas.rect(r, {.fill = box.bg.with_alpha(box.bg.a * opacity),
                    .border = box.border.with_alpha(box.border.a * opacity),
                    .border_width = box.border_width,
                    .radius = box.radius});
}

Rect inside_padding(const StyleBox* box, const Rect& r) {
    if (!box) return r;
    // The corner moves by the full padding even when the size is held at 0. A 100 by 50 rectangle
    // at the origin with padding 8, 4, 8, 4 becomes 84 by 42 at (8, 4).
    return {r.x + box->padding[0], r.y + box->padding[1], std::max(0.0f, r.width - box->padding[0] - box->padding[2]),
            std::max(0.0f, r.height - box->padding[1] - box->padding[3])};
}

}  // namespace engine::ui
