/*
 * Offers each input event to the early handlers, then to the interface layers, then to the late
 * handlers, stopping at the first that takes it. Both kinds of handler share one list, told apart
 * by `last_stage`, in a single state created on first use. Handlers may add or remove others while
 * an event is under way: such changes are only noted, and `tidy` applies them once no dispatch is
 * running.
 */
#include "engine/ui/ui_input.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "engine/input/input.h"
#include "engine/ui/control.h"
#include "engine/ui/focus.h"
#include "engine/ui/ui_layer.h"

namespace engine::ui {

namespace {

struct Entry {
    int id = 0;
    bool last_stage = false;
    UiInput::Handler fn;
    bool removed = false;
};

struct Stages {
    std::vector<Entry> list;
    std::vector<Entry> added;  // during a dispatch: joins the list after it
    std::vector<UiLayer*> layers;
    int next_id = 1;
    // A depth rather than a flag, since a handler may itself call `dispatch`; only the outermost
    // one may tidy.
    int dispatching = 0;
    bool installed = false;
};

Stages& stages() {
    static Stages s;
    return s;
}

void install(Stages& s) {
    if (s.installed) return;
    s.installed = true;
    (void)input::Input::add_event_handler([](const input::InputEvent& e) { UiInput::dispatch(e); });
}

void tidy(Stages& s) {
    // Growing or erasing the list now could move or destroy the function being called.
    if (s.dispatching > 0) return;
    for (Entry& e : s.added) s.list.push_back(std::move(e));
    s.added.clear();
    std::erase_if(s.list, [](const Entry& e) { return e.removed; });
}

int add(UiInput::Handler handler, bool last_stage) {
    Stages& s = stages();
    install(s);
    const int id = s.next_id++;
    // An empty handler is not stored, as calling it would throw, but it still uses up an id.
    if (handler) (s.dispatching > 0 ? s.added : s.list).push_back({id, last_stage, std::move(handler), false});
    return id;
}

bool run_stage(Stages& s, bool last_stage, const input::InputEvent& event) {
    // Indexes, not iterators: the list does not grow during a dispatch, but stays put.
    for (size_t i = 0; i < s.list.size(); ++i) {
        Entry& e = s.list[i];
        if (e.removed || e.last_stage != last_stage) continue;
        if (e.fn(event)) return true;
    }
    return false;
}

// The mouse goes to the topmost control under it, whichever layer holds it; keys and pads to
// the layer of the focused control.
bool gui_stage(Stages& s, const input::InputEvent& event) {
    const bool mouse = event.kind == input::EventKind::mouse_button || event.kind == input::EventKind::mouse_motion;
    if (!mouse) {
        Control* f = Focus::owner();
        UiLayer* l = f ? f->layer() : nullptr;
        return l && l->is_visible() && std::find(s.layers.begin(), s.layers.end(), l) != s.layers.end() &&
               l->gui_input(event);
    }
    // The upper draw orders first; among equal ones, the layer added last.
    int below = std::numeric_limits<int>::max();
    // Each turn picks the highest order below the last one. With orders 0, 5 and 5, it visits the
    // later-added 5, the other 5, then 0.
    for (;;) {
        int order = std::numeric_limits<int>::min();
        bool any = false;
        for (const UiLayer* l : s.layers) {
            if (l->layer() < below && l->layer() >= order) {
                order = l->layer();
                any = true;
            }
        }
        if (!any) return false;
        below = order;
        for (size_t i = s.layers.size(); i-- > 0;) {
            UiLayer* l = s.layers[i];
            if (l->layer() != order || !l->is_visible() || !l->is_inside_tree()) continue;
            // The first layer hit settles the matter even if it declines: lower layers are not
            // asked, and the event goes on to the late handlers.
            if (l->hit(event.position)) return l->gui_input(event);
            l->gui_input(event);  // nothing under the pointer here: the layer forgets its hover
        }
    }
}

}  // namespace

int UiInput::add_input_handler(Handler handler) { return add(std::move(handler), false); }

int UiInput::add_unhandled_handler(Handler handler) { return add(std::move(handler), true); }

void UiInput::remove_handler(int id) {
    Stages& s = stages();
    // A handler added during this dispatch may be removed before it has joined the list, so both
    // are searched.
    for (std::vector<Entry>* v : {&s.list, &s.added}) {
        for (Entry& e : *v) {
            if (e.id == id) e.removed = true;
        }
    }
    tidy(s);
}

void UiInput::add_layer(UiLayer* layer) {
    Stages& s = stages();
    install(s);
    if (std::find(s.layers.begin(), s.layers.end(), layer) == s.layers.end()) s.layers.push_back(layer);
}

void UiInput::remove_layer(UiLayer* layer) { std::erase(stages().layers, layer); }

bool UiInput::dispatch(const input::InputEvent& event) {
    Stages& s = stages();
    ++s.dispatching;
    bool handled = run_stage(s, false, event);
    if (!handled) handled = gui_stage(s, event);
    if (!handled) handled = run_stage(s, true, event);
    // Has to precede `tidy`, which does nothing while the count is above zero.
    --s.dispatching;
    tidy(s);
    return handled;
}

}  // namespace engine::ui
