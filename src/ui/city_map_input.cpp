/*
 * Every event enters through handle, which turns it away while the map is closed or its tree is
 * paused, then passes it by kind to the mouse, key or pad branch. Keys and pad buttons those
 * branches leave over are tested against the phone action, which closes the map. Nothing is stored
 * here: the branches read the map's selection and layout and call its operations. The result tells
 * the caller whether the event is used up, which pointer motion never is.
 */
#include "src/ui/city_map_input.h"

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "src/ui/city_map.h"

namespace game {
namespace {

using engine::input::EventKind;
using engine::input::InputEvent;
using engine::input::JoyButton;
using engine::input::MouseButton;
using engine::input::Scancode;

// Half-open: the right and bottom edges are outside, so where two rectangles touch, a point on the
// shared edge hits only one of them.
bool inside(const engine::ui::Rect& r, glm::dvec2 p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// Repeats are refused, so a phone key still held down from opening the map cannot close it again.
bool phone_pressed(const InputEvent& event) {
    return !event.echo && engine::input::Input::map().event_is_action_pressed(event, CityMapInput::PHONE_ACTION);
}

}  // namespace

bool CityMapInput::handle(CityMap& map, const InputEvent& event) {
    // A map outside any tree counts as not paused.
    if (!map.is_open() || (map.tree() && map.tree()->is_paused())) return false;
    switch (event.kind) {
    case EventKind::mouse_motion: {
        // The pan comes first, so that the hover point_at recomputes belongs to the moved view.
        if (map.dragging()) map.drag_by(glm::dvec2(event.relative));
        // Small jitter keeps the list selection: a motion of (1, 1) is 1.4 px long and keeps it,
        // (2, 1) is 2.2 px and drops it.
        map.point_at(glm::dvec2(event.position), glm::length(event.relative) > 2.0f);
        return false;  // the pointer stays the pointer of everyone
    }
    case EventKind::mouse_button: return mouse_button(map, event);
    case EventKind::key:
        // The map's own keys win over the phone action, which sees only what key() refuses.
        if (key(map, event)) return true;
        break;
    case EventKind::joy_button:
        if (pad(map, event)) return true;
        break;
    default: break;
    }
    if (!phone_pressed(event)) return false;
    map.close();
    return true;
}

bool CityMapInput::mouse_button(CityMap& map, const InputEvent& event) {
    const glm::dvec2 at(event.position);
    // Brings cursor and hover to the click even if no motion came before it; false keeps the
    // selection.
    map.point_at(at, false);
    switch (event.mouse_button) {
    case MouseButton::wheel_up:
        if (event.pressed) map.zoom(CityMap::ZOOM_IN, at);
        break;
    case MouseButton::wheel_down:
        if (event.pressed) map.zoom(CityMap::ZOOM_OUT, at);
        break;
    case MouseButton::right:
    // Press starts the drag and release ends it; releasing either button ends it, even with the
    // other still held.
    case MouseButton::middle: map.set_dragging(event.pressed); break;
    case MouseButton::left: {
        if (!event.pressed) break;
        // Hit tests run from the top down: button, rows, the rest of the list panel, then the map.
        // The panel test keeps a click on the list's heading from choosing the ground behind it.
        if (const auto button = map.confirm_rect(); button && inside(*button, at)) {
            map.confirmed.emit();
            break;
        }
        for (int i = 0; i < map.visible_rows(); ++i) {
            if (inside(map.row_rect(i), at)) {
                // i counts visible rows, so with first_row 5 the third row (i = 2) is place 7.
                map.select_place(map.first_row() + i);
                map.choose();
                return true;
            }
        }
        if (const auto list = map.list_rect(); list && inside(*list, at)) break;
        map.drop_selection();
        map.choose();
        break;
    }
    default: break;
    }
    return true;  // every button belongs to the map while it is open
}

bool CityMapInput::key(CityMap& map, const InputEvent& event) {
    if (!event.pressed) return false;
    const Scancode at = event.physical != engine::input::SCANCODE_NONE ? event.physical
                                                                       : engine::input::us_scancode(event.keycode);
    // On a 1440 px high landscape screen the scale is 1.33: a first press moves 21 px, each repeat
    // 47 px.
    const double step = CityMap::CURSOR_STEP * map.ui_scale() * (event.echo ? CityMap::CURSOR_REPEAT : 1.0);
    const glm::dvec2 centre = map.screen() * 0.5;
    switch (at) {
    case engine::input::SCANCODE_LEFT: map.move_cursor({-step, 0}); return true;
    case engine::input::SCANCODE_RIGHT: map.move_cursor({step, 0}); return true;
    case engine::input::SCANCODE_UP: map.move_cursor({0, -step}); return true;
    case engine::input::SCANCODE_DOWN: map.move_cursor({0, step}); return true;
    // No range check here: with nothing selected (−1) this passes −2.
    case SCANCODE_PAGE_UP: map.select_place(map.selected_place() - 1); return true;
    case SCANCODE_PAGE_DOWN: map.select_place(map.selected_place() + 1); return true;
    case engine::input::SCANCODE_ENTER:
    case SCANCODE_KP_ENTER:
        // A held key is swallowed but acts once.
        if (!event.echo) map.activate();
        return true;
    case engine::input::SCANCODE_BACKSPACE:
        if (!event.echo) map.back_pressed.emit();
        return true;
    case SCANCODE_KP_PLUS:
    case SCANCODE_EQUALS: map.zoom(CityMap::ZOOM_IN, centre); return true;
    case SCANCODE_KP_MINUS:
    case SCANCODE_MINUS: map.zoom(CityMap::ZOOM_OUT, centre); return true;
    default: break;
    }
    // Where French keyboards carry the minus sign; and a plus key of its own.
    if (at == engine::input::scancode_of_char('6')) {
        map.zoom(CityMap::ZOOM_OUT, centre);
        return true;
    }
    // Compared by character, since the position of plus differs between layouts.
    if (event.keycode == '+') {
        map.zoom(CityMap::ZOOM_IN, centre);
        return true;
    }
    return false;
}

bool CityMapInput::pad(CityMap& map, const InputEvent& event) {
    if (!event.pressed) return false;
    // Twice the key's step, with no faster repeat: 32 px at scale 1.
    const double step = 2.0 * CityMap::CURSOR_STEP * map.ui_scale();
    switch (event.joy_button) {
    case JoyButton::dpad_left: map.move_cursor({-step, 0}); return true;
    case JoyButton::dpad_right: map.move_cursor({step, 0}); return true;
    case JoyButton::dpad_up: map.move_cursor({0, -step}); return true;
    case JoyButton::dpad_down: map.move_cursor({0, step}); return true;
    case JoyButton::left_shoulder: map.select_place(map.selected_place() - 1); return true;
    case JoyButton::right_shoulder: map.select_place(map.selected_place() + 1); return true;
    case JoyButton::a:
    case JoyButton::x: map.activate(); return true;
    case JoyButton::b:
    case JoyButton::y: map.back_pressed.emit(); return true;
    default: return false;
    }
}

}  // namespace game
