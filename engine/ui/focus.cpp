/*
 * Holds one focus reference for the whole program and works out which control it should pass to.
 * move() reads the current holder through owner(), asks neighbour() for a target and calls that
 * control's grab_focus(), while set() is what changes the reference and emits the signals.
 * neighbour() gathers candidates from the layer of the starting control, or from its topmost
 * ancestor when it has no layer. It then picks by tree order for next and previous, or by
 * comparing rectangles for the four directions.
 */
#include "engine/ui/focus.h"

#include <cmath>
#include <limits>

#include "engine/ui/control.h"
#include "engine/ui/ui_layer.h"

namespace engine::ui {

namespace {

// Built on the first call, so it does not depend on the initialisation order of other globals.
ObjectRef<Control>& owner_ref() {
    static ObjectRef<Control> ref;
    return ref;
}

glm::vec2 centre(const Rect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

// Calls fn on every focus-taking control under `root`, depth first, hidden branches skipped.
template <class F>
bool walk(Control* root, F&& fn) {
    // `root` itself is never offered to fn, so callers that want it considered must test it
    // themselves.
    for (size_t i = 0; i < root->child_count(); ++i) {
        Control* c = root->child_control(i);
        if (!c || !c->is_visible()) continue;
        // A scroll area is passed over as a target, but its children are still walked below. True
        // from fn ends the whole walk, through every level of recursion.
        if (Focus::takes_focus(*c) && !c->is_scroll_area() && fn(c)) return true;
        if (walk(c, fn)) return true;
    }
    return false;
}

// The root of the walk for `from`: its layer, else the topmost control above it.
Control* walk_root(Control* from, UiLayer*& layer) {
    layer = from->layer();
    Control* top = from;
    while (Control* p = top->parent_control()) top = p;
    return top;
}

}  // namespace

Control* Focus::owner() {
    Control* c = owner_ref().get();
    // The reference is tested on each read and not cleared, so a hidden holder is reported as null
    // while the reference still points at it.
    return c && c->is_inside_tree() && c->is_visible_in_tree() ? c : nullptr;
}

void Focus::set(Control* control) {
    Control* old = owner_ref().get();
    if (old == control) return;
    // Replaced before either signal goes out, so a handler that reads the focus already finds the
    // new control.
    owner_ref() = ObjectRef<Control>(control);
    if (old) old->focus_exited.emit();
    if (control) control->focus_entered.emit();
}

bool Focus::takes_focus(const Control& control) {
    return control.focus_mode() == FocusMode::all && !control.is_disabled() && control.is_visible_in_tree();
}

Control* Focus::first_focusable(Control* root) {
    if (!root) return nullptr;
    Control* found = nullptr;
    walk(root, [&](Control* c) {
        found = c;
        return true;
    });
    return found;
}

Control* Focus::neighbour(Control* from, FocusDirection direction) {
    if (!from) return nullptr;
    UiLayer* layer = nullptr;
    Control* top = walk_root(from, layer);
    // Offers each root before its descendants, because walk() skips the root it is given. In a
    // layer the candidates run on from one visible child to the next, as one sequence.
    const auto for_each_candidate = [&](auto&& fn) {
        if (layer) {
            for (size_t i = 0; i < layer->child_count(); ++i) {
                Control* root = layer->child_control(i);
                if (!root || !root->is_visible()) continue;
                if (takes_focus(*root) && fn(root)) return;
                if (walk(root, fn)) return;
            }
        } else {
            if (takes_focus(*top) && fn(top)) return;
            walk(top, fn);
        }
    };
    if (direction == FocusDirection::next || direction == FocusDirection::previous) {
        // Tree order, wrapping round.
        Control* first = nullptr;
        Control* last = nullptr;
        Control* before = nullptr;
        Control* after = nullptr;
        bool seen = false;
        // One pass finds both neighbours and both ends. With candidates A, B, C and `from` = C,
        // `after` stays null and next wraps to `first`, A. If `from` is the only candidate, both
        // directions give null.
        for_each_candidate([&](Control* c) {
            if (!first) first = c;
            if (c == from) {
                seen = true;
            } else if (!seen) {
                before = c;
            } else if (!after) {
                after = c;
            }
            last = c;
            return false;
        });
        if (direction == FocusDirection::next) return after ? after : (first != from ? first : nullptr);
        return before ? before : (last != from ? last : nullptr);
    }
    const glm::vec2 axis = direction == FocusDirection::up     ? glm::vec2(0, -1)
                           : direction == FocusDirection::down ? glm::vec2(0, 1)
                           : direction == FocusDirection::left ? glm::vec2(-1, 0)
                                                               : glm::vec2(1, 0);
    const Rect& fr = from->rect();
    const glm::vec2 origin = centre(fr);
    Control* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for_each_candidate([&](Control* c) {
        if (c == from) return false;
        const Rect& r = c->rect();
        // Only controls wholly past the edge of `from` that faces the direction.
        const bool past = axis.y < 0 ? r.y + r.height <= fr.y + 0.5f
                        : axis.y > 0 ? r.y >= fr.y + fr.height - 0.5f
                        : axis.x < 0 ? r.x + r.width <= fr.x + 0.5f
                                     : r.x >= fr.x + fr.width - 0.5f;
        // The half pixel absorbs rounding between touching controls: going down from y 100, height
        // 20, a control at y 119.5 qualifies and one at 119 does not.
        if (!past) return false;
        const glm::vec2 d = centre(r) - origin;
        const float along = d.x * axis.x + d.y * axis.y;
        const float across = std::fabs(d.x * axis.y - d.y * axis.x);
        // Sideways distance costs double, which favours aligned controls. Going right, a centre
        // 100 px along and 10 px across scores 120 and beats one 60 along and 40 across, at 140.
        const float score = along + 2.0f * across;
        // Strictly less, so on a tie the control met first in tree order wins.
        if (score < best_score) {
            best_score = score;
            best = c;
        }
        return false;
    });
    return best;
}

bool Focus::move(FocusDirection direction) {
    // Without an owner neighbour() gets null and returns null, so nothing moves.
    Control* to = neighbour(owner(), direction);
    if (!to) return false;
    to->grab_focus();
    return true;
}

}  // namespace engine::ui
