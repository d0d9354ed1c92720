#pragma once
// Focus: the one control that takes keys and pad buttons (class-level, like the input).
// Moving it by arrows, D-pad or Tab picks the nearest focusable control in that direction
// within the same layer; Tab and Shift+Tab follow the tree order.

#include "engine/core/object.h"

namespace engine::ui {

class Control;

enum class FocusDirection { up, down, left, right, next, previous };

class Focus {
public:
    // The control holding the focus, or null (also once it has been freed or hidden).
    [[nodiscard]] static Control* owner();
    // Null clears the focus. Emits focus_exited on the old owner, focus_entered on the new.
    static void set(Control* control);
    // Accepts the focus from keys, pads and code: focus mode all, visible in the tree.
    [[nodiscard]] static bool takes_focus(const Control& control);
    // Depth-first over `root`'s descendants, hidden branches skipped: the first control taking
    // the focus that is not a scroll area; null when none.
    [[nodiscard]] static Control* first_focusable(Control* root);
    // The control the focus goes to from `from` in `direction`, null when none.
    [[nodiscard]] static Control* neighbour(Control* from, FocusDirection direction);
    // Moves the focus from its owner; false when nothing moved.
    static bool move(FocusDirection direction);
};

}  // namespace engine::ui
