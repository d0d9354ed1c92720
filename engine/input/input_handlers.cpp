#include <vector>

#include "engine/input/input.h"

namespace engine::input {

namespace {

struct Handler {
    int id = 0;
    Input::EventHandler fn;
    bool removed = false;  // kept until no dispatch runs: it may be the one running
};

struct Handlers {
    std::vector<Handler> list;
    std::vector<Handler> added;  // during a dispatch: joins the list after it
    int next_id = 1;
    int dispatching = 0;
};

Handlers& handlers() {
    static Handlers h;
    return h;
}

void tidy(Handlers& h) {
    if (h.dispatching > 0) return;
    for (Handler& e : h.added) h.list.push_back(std::move(e));
    h.added.clear();
    std::erase_if(h.list, [](const Handler& e) { return e.removed; });
}

}  // namespace

int Input::add_event_handler(EventHandler handler) {
    Handlers& h = handlers();
    const int id = h.next_id++;
    // The list does not grow while one of its handlers runs.
    if (handler) (h.dispatching > 0 ? h.added : h.list).push_back({id, std::move(handler), false});
    return id;
}

void Input::remove_event_handler(int id) {
    Handlers& h = handlers();
    for (std::vector<Handler>* v : {&h.list, &h.added}) {
        for (Handler& e : *v) {
            if (e.id == id) e.removed = true;
        }
    }
    tidy(h);
}

void Input::dispatch(const InputEvent& event) {
    Handlers& h = handlers();
    ++h.dispatching;
    for (Handler& e : h.list) {
        if (!e.removed) e.fn(event);
    }
    --h.dispatching;
    tidy(h);
}

}  // namespace engine::input
