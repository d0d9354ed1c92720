/*
 * Lays out the children of the box, grid, flow, panel and scroll containers and reports how much
 * room each container needs. Control::set_rect stores a container's rectangle and calls
 * arrange_children, which reads the children's minimum sizes and gives each visible child its own
 * rectangle, and that in turn lays out the child's subtree. content_minimum_size answers the level
 * above through Control::minimum_size. In a box, grid, flow or panel the two methods must agree on
 * separators, padding, wrapping and the skipping of hidden children, or the reported size will not
 * match the layout. The scroll container also keeps its offset between layouts: input changes it
 * and the next arrange_children clamps and applies it.
 */
#include "engine/ui/containers.h"

#include <algorithm>

#include "engine/ui/focus.h"

namespace engine::ui {

namespace {

// The box code is written once for both directions: along is the axis the children follow each
// other on, across is the other one.
float along(glm::vec2 v, bool vertical) { return vertical ? v.y : v.x; }
float across(glm::vec2 v, bool vertical) { return vertical ? v.x : v.y; }

// Where a control of minimum `min` and flags `flags` sits in a span [start, start + room).
void place(unsigned flags, float min, float start, float room, float& at, float& size) {
    // Fill is tested first, so it wins over a shrink flag set with it. SIZE_EXPAND is not read
    // here because it widens the cell, not the child in it. With min 40, start 10 and room 100,
    // the child sits at 10 when shrunk to the beginning, 40 at the centre and 70 at the end.
    if (flags & SIZE_FILL) {
        at = start;
        // A child is not squeezed below its minimum: in a smaller cell it runs past the cell's
        // end.
        size = std::max(room, min);
    } else if (flags & SIZE_SHRINK_CENTER) {
        size = min;
        // When the child is larger than the room, the clamp to 0 keeps it at the start of the cell
        // instead of moving it before it.
        at = start + std::max(0.0f, room - min) * 0.5f;
    } else if (flags & SIZE_SHRINK_END) {
        size = min;
        at = start + std::max(0.0f, room - min);
    } else {
        size = min;
        at = start;
    }
}

}  // namespace

void fit_in_cell(Control& child, const Rect& cell) {
    const glm::vec2 min = child.minimum_size();
    Rect r;
    place(child.h_size_flags(), min.x, cell.x, cell.width, r.x, r.width);
    place(child.v_size_flags(), min.y, cell.y, cell.height, r.y, r.height);
    // The child's rectangle is final only once both axes are placed, since set_rect lays out its
    // whole subtree.
    child.set_rect(r);
}

// ---------------------------------------------------------------- BoxContainer

BoxContainer::BoxContainer(bool vertical, std::string name) : Control(std::move(name)), vertical_(vertical) {
    // Control starts with MouseFilter::stop, which would keep the mouse from whatever lies under
    // the gaps between the children.
    set_mouse_filter(MouseFilter::pass);
}

glm::vec2 BoxContainer::content_minimum_size() const {
    const float sep = theme_constant("separation", 4);
    float main = 0, cross = 0;
    int n = 0;
    for (size_t i = 0; i < child_count(); ++i) {
        const Control* c = child_control(i);
        if (!c || !c->is_visible()) continue;
        const glm::vec2 m = c->minimum_size();
        // The separator is counted before each visible child but the first, so hidden children
        // leave no gap. Sizes add up along the box, while across it the largest child decides.
        main += along(m, vertical_) + (n++ > 0 ? sep : 0);
        cross = std::max(cross, across(m, vertical_));
    }
    return vertical_ ? glm::vec2(cross, main) : glm::vec2(main, cross);
}

void BoxContainer::arrange_children() {
    const float sep = theme_constant("separation", 4);
    const glm::vec2 size(rect().width, rect().height);
    float needed = 0, ratios = 0;
    int n = 0;
    for (size_t i = 0; i < child_count(); ++i) {
        const Control* c = child_control(i);
        if (!c || !c->is_visible()) continue;
        needed += along(c->minimum_size(), vertical_) + (n++ > 0 ? sep : 0);
        if ((vertical_ ? c->v_size_flags() : c->h_size_flags()) & SIZE_EXPAND) ratios += c->stretch_ratio();
    }
    // Too small a box gives no negative share: the cells keep their minimum sizes and run past the
    // box's end.
    const float spare = std::max(0.0f, along(size, vertical_) - needed);
    float pos = vertical_ ? rect().y : rect().x;
    for (size_t i = 0; i < child_count(); ++i) {
        Control* c = child_control(i);
        if (!c || !c->is_visible()) continue;
        const glm::vec2 m = c->minimum_size();
        const unsigned flags = vertical_ ? c->v_size_flags() : c->h_size_flags();
        // Expanding children get their minimum plus a share of the spare room, so equal ratios do
        // not mean equal cells. In a 300 px row with separation 4, two children of minimum 50
        // leave 196 spare; ratios 1 and 3 give cells of 99 and 197, and 99 + 4 + 197 fills the
        // row.
        const float cell = along(m, vertical_) + ((flags & SIZE_EXPAND) && ratios > 0 ? spare * c->stretch_ratio() / ratios : 0.0f);
        const Rect r = vertical_ ? Rect{rect().x, pos, rect().width, cell} : Rect{pos, rect().y, cell, rect().height};
        fit_in_cell(*c, r);
        pos += cell + sep;
    }
}

// ---------------------------------------------------------------- GridContainer

GridContainer::GridContainer(int columns, std::string name) : Control(std::move(name)) {
    // Goes through the setter because it raises the count to at least 1; the layout takes
    // remainders by it.
    set_columns(columns);
    set_mouse_filter(MouseFilter::pass);
}

void GridContainer::measure(float* widths) const {
    // The width arrays hold MAX_COLUMNS entries, so a larger column count is laid out as
    // MAX_COLUMNS. The other two methods apply the same limit and must keep doing so for the
    // column indices to agree.
    const int cols = std::min(columns_, MAX_COLUMNS);
    // Clears the full MAX_COLUMNS entries, not just the columns in use, so the caller's array must
    // be that long.
    std::fill(widths, widths + MAX_COLUMNS, 0.0f);
    int k = 0;
    for (size_t i = 0; i < child_count(); ++i) {
        const Control* c = child_control(i);
        if (!c || !c->is_visible()) continue;
        // k counts visible controls only, so a hidden child gives up its cell and those after it
        // move up by one.
        widths[k % cols] = std::max(widths[k % cols], c->minimum_size().x);
        ++k;
    }
}

glm::vec2 GridContainer::content_minimum_size() const {
    float widths[MAX_COLUMNS];
    measure(widths);
    const int cols = std::min(columns_, MAX_COLUMNS);
    const float hs = theme_constant("h_separation", 4), vs = theme_constant("v_separation", 4);
    float w = 0;
    for (int c = 0; c < cols; ++c) w += widths[c] + (c > 0 ? hs : 0);
    float h = 0, row_height = 0;
    int k = 0;
    for (size_t i = 0; i < child_count(); ++i) {
        const Control* c = child_control(i);
        if (!c || !c->is_visible()) continue;
        row_height = std::max(row_height, c->minimum_size().y);
        // A row is closed when its last cell is filled, and each row but the first adds a
        // separator. With 3 columns and 7 children, rows close at k = 3 and 6 and the check after
        // the loop adds the partial third row, for two separators in all.
        if (++k % cols == 0) {
            h += row_height + (k > cols ? vs : 0);
            row_height = 0;
        }
    }
    if (k % cols != 0) h += row_height + (k > cols ? vs : 0);
    return {w, h};
}

void GridContainer::arrange_children() {
    const int cols = std::min(columns_, MAX_COLUMNS);
    float widths[MAX_COLUMNS];
    measure(widths);
    const float hs = theme_constant("h_separation", 4), vs = theme_constant("v_separation", 4);
    // Columns where a child expands share the spare width evenly.
    bool expands[MAX_COLUMNS] = {};
    int k = 0;
    for (size_t i = 0; i < child_count(); ++i) {
        const Control* c = child_control(i);
        if (!c || !c->is_visible()) continue;
        // One expanding child is enough to widen its whole column; stretch ratios play no part in
        // a grid.
        if (c->h_size_flags() & SIZE_EXPAND) expands[k % cols] = true;
        ++k;
    }
    float used = 0;
    int expanding = 0;
    for (int c = 0; c < cols; ++c) {
        used += widths[c] + (c > 0 ? hs : 0);
        expanding += expands[c] ? 1 : 0;
    }
    const float spare = std::max(0.0f, rect().width - used);
    for (int c = 0; c < cols; ++c) {
        // The division is reached only for an expanding column, so the count is at least 1.
        if (expands[c]) widths[c] += spare / static_cast<float>(expanding);
    }
    // Rows one after the other: each row's height is measured as it is reached.
    float y = rect().y;
    size_t row_start = 0;
    while (row_start < child_count()) {
        float row_height = 0;
        size_t i = row_start;
        int in_row = 0;
        for (; i < child_count() && in_row < cols; ++i) {
            const Control* c = child_control(i);
            if (!c || !c->is_visible()) continue;
            row_height = std::max(row_height, c->minimum_size().y);
            ++in_row;
        }
        // Only hidden children or other kinds of node were left, so there is no further row to
        // place.
        if (in_row == 0) break;
        float x = rect().x;
        int col = 0;
        for (size_t j = row_start; j < i; ++j) {
            Control* c = child_control(j);
            if (!c || !c->is_visible()) continue;
            fit_in_cell(*c, {x, y, widths[col], row_height});
            x += widths[col] + hs;
            ++col;
        }
        y += row_height + vs;
        // i stopped just past the row's last child, so the next row starts there.
        row_start = i;
    }
}

// ---------------------------------------------------------------- FlowContainer

FlowContainer::FlowContainer(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::pass); }

glm::vec2 FlowContainer::content_minimum_size() const {
    // At least the widest child; the height follows from the width of the last layout.
    const float hs = theme_constant("h_separation", 4), vs = theme_constant("v_separation", 4);
    // Before the first layout this width is 0, so children that have a width each count as a row
    // of their own.
    const float width = rect().width;
    float widest = 0, x = 0, row_h = 0, h = 0;
    bool any = false;
    for (size_t i = 0; i < child_count(); ++i) {
        const Control* c = child_control(i);
        if (!c || !c->is_visible()) continue;
        const glm::vec2 m = c->minimum_size();
        widest = std::max(widest, m.x);
        // The test must match the one in arrange_children for both to break rows at the same
        // child. The first child of a row is accepted even when it is wider than the container, so
        // a row is not left empty.
        if (any && x + hs + m.x > width) {
            h += row_h + vs;
            x = 0;
            row_h = 0;
            any = false;
        }
        x += (any ? hs : 0) + m.x;
        row_h = std::max(row_h, m.y);
        any = true;
    }
    return {widest, h + row_h};
}

void FlowContainer::arrange_children() {
    const float hs = theme_constant("h_separation", 4), vs = theme_constant("v_separation", 4);
    float y = rect().y;
    size_t row_start = 0;
    while (row_start < child_count()) {
        // The row: as many children as fit.
        float row_w = 0, row_h = 0;
        size_t i = row_start;
        int n = 0;
        for (; i < child_count(); ++i) {
            const Control* c = child_control(i);
            if (!c || !c->is_visible()) continue;
            const glm::vec2 m = c->minimum_size();
            // In a 100 px row with separation 4, children 40 and 50 wide fit (94), and a third of
            // 10 would need 108, so it starts the next row.
            if (n > 0 && row_w + hs + m.x > rect().width) break;
            row_w += (n > 0 ? hs : 0) + m.x;
            row_h = std::max(row_h, m.y);
            ++n;
        }
        if (n == 0) break;
        // A row wider than the container starts at its left edge instead of being centred.
        float x = rect().x + std::max(0.0f, rect().width - row_w) * 0.5f;
        for (size_t j = row_start; j < i; ++j) {
            Control* c = child_control(j);
            if (!c || !c->is_visible()) continue;
            const glm::vec2 m = c->minimum_size();
            // The cell is exactly the child's minimum width, so only the vertical size flags have
            // an effect here.
            fit_in_cell(*c, {x, y, m.x, row_h});
            x += m.x + hs;
        }
        y += row_h + vs;
        row_start = i;
    }
}

// ---------------------------------------------------------------- PanelContainer

PanelContainer::PanelContainer(std::string name) : Control(std::move(name)) {}

glm::vec2 PanelContainer::content_minimum_size() const {
    const StyleBox* box = theme_style_box("panel");
    glm::vec2 m(0.0f);
    for (size_t i = 0; i < child_count(); ++i) {
        if (const Control* c = child_control(i); c && c->is_visible()) m = glm::max(m, c->minimum_size());
    }
    // Padding is ordered left, top, right, bottom, as in inside_padding. Without a style box the
    // panel needs only what its largest child needs.
    if (box) m += glm::vec2(box->padding[0] + box->padding[2], box->padding[1] + box->padding[3]);
    return m;
}

void PanelContainer::arrange_children() {
    const Rect inner = inside_padding(theme_style_box("panel"), rect());
    for (size_t i = 0; i < child_count(); ++i) {
        // Each visible child gets the same inner rectangle, so several children overlap, later
        // ones on top.
        if (Control* c = child_control(i); c && c->is_visible()) fit_in_cell(*c, inner);
    }
}

void PanelContainer::draw(Canvas& canvas, float opacity) {
    if (const StyleBox* box = theme_style_box("panel")) draw_style_box(canvas, *box, rect(), opacity);
}

// ---------------------------------------------------------------- ScrollContainer

ScrollContainer::ScrollContainer(std::string name) : Control(std::move(name)) {
    // Scrolled content is placed partly outside the area; clipping cuts its drawing and also keeps
    // control_at from finding it there.
    set_clip_contents(true);
    set_mouse_filter(MouseFilter::pass);
}

glm::vec2 ScrollContainer::content_minimum_size() const {
    float w = 0;
    for (size_t i = 0; i < child_count(); ++i) {
        if (const Control* c = child_control(i); c && c->is_visible()) w = std::max(w, c->minimum_size().x);
    }
    // The height is reported as 0 so that tall content does not force the area to grow; scrolling
    // makes up the difference.
    return {w, 0.0f};
}

void ScrollContainer::arrange_children() {
    Control* content = nullptr;
    for (size_t i = 0; i < child_count() && !content; ++i) {
        if (Control* c = child_control(i); c && c->is_visible()) content = c;
    }
    if (!content) {
        max_scroll_ = 0;
        scroll_ = 0;
        return;
    }
    // Content shorter than the area is stretched to it, which makes max_scroll_ 0.
    const float h = std::max(rect().height, content->minimum_size().y);
    max_scroll_ = h - rect().height;
    // The focused control inside stays in view: laid out once unscrolled to know where it is.
    Control* f = Focus::owner();
    // Runs only when the focus reaches a different control from the one last followed; doing it at
    // each layout would undo the wheel as soon as it moved that control out of view.
    if (f && is_ancestor_of(f) && ObjectRef<Control>(f) != followed_) {
        followed_ = ObjectRef<Control>(f);
        content->set_rect({rect().x, rect().y, rect().width, h});
        const float top = f->rect().y - rect().y;
        const float bottom = top + f->rect().height;
        if (top < scroll_) scroll_ = top;
        // With an area 100 px high and scroll 0, a control from 150 to 180 gives scroll 80, its
        // bottom on the area's lower edge. This runs after the top test, so for a control taller
        // than the area the bottom edge wins.
        if (bottom > scroll_ + rect().height) scroll_ = bottom - rect().height;
    }
    // The content may have shrunk or set_scroll may have stored a value out of range, so the
    // offset is limited before use.
    scroll_ = std::clamp(scroll_, 0.0f, max_scroll_);
    content->set_rect({rect().x, rect().y - scroll_, rect().width, h});
}

bool ScrollContainer::gui_input(const input::InputEvent& event) {
    if (event.kind != input::EventKind::mouse_button || !event.pressed) return false;
    if (event.mouse_button == input::MouseButton::wheel_up) {
        // Only the offset changes here; the content moves at the next layout. A wheel step counts
        // as handled even when the scroll is already at its limit.
        scroll_ = std::max(0.0f, scroll_ - WHEEL_STEP);
    } else if (event.mouse_button == input::MouseButton::wheel_down) {
        scroll_ = std::min(max_scroll_, scroll_ + WHEEL_STEP);
    } else {
        return false;
    }
    return true;
}

}  // namespace engine::ui
