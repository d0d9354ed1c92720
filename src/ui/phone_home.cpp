/*
 * Shows a grid of app tiles on the phone and opens the app the player picks. Opening resolves the
 * app table to live nodes and keeps that list while the screen is up; input then moves the
 * selection or activates an entry. Each refresh composes a whole picture in phone-local
 * coordinates and swaps it in only if it differs, and _draw puts the current picture at the
 * phone's place. Size and place come from the sibling PhoneApp when there is one. While the tree
 * is paused the screen hides and ignores input.
 */
#include "src/ui/phone_home.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/keys.h"
#include "engine/ui/ui_input.h"
#include "src/ui/pause_menu.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_menu_theme.h"

namespace game {
namespace {

using engine::input::EventKind;
using engine::input::InputEvent;
using engine::input::JoyButton;
using engine::ui::Color;
using engine::ui::Rect;

constexpr engine::input::Scancode SCANCODE_KP_ENTER = 88;
constexpr const char* DEATH_NODE = "DeathScreen";
constexpr Color LETTER{0.06f, 0.06f, 0.07f, 1.0f};
constexpr Color WHITE{1.0f, 1.0f, 1.0f, 1.0f};

// What a key or pad button does on the home screen.
struct HomeKey {
    enum class Act { none, move, activate, close } act = Act::none;
    int dx = 0;
    int dy = 0;
};

HomeKey key_of_position(engine::input::Scancode s) {
    switch (s) {
        case engine::input::SCANCODE_LEFT: return {HomeKey::Act::move, -1, 0};
        case engine::input::SCANCODE_RIGHT: return {HomeKey::Act::move, 1, 0};
        case engine::input::SCANCODE_UP: return {HomeKey::Act::move, 0, -1};
        case engine::input::SCANCODE_DOWN: return {HomeKey::Act::move, 0, 1};
        case engine::input::SCANCODE_ENTER:
        case SCANCODE_KP_ENTER: return {HomeKey::Act::activate};
        case engine::input::SCANCODE_BACKSPACE: return {HomeKey::Act::close};
        default: return {};
    }
}

HomeKey key_of_event(const InputEvent& e) {
    if (e.kind == EventKind::key) {
        // The physical position comes first, so the arrows work whatever the keyboard layout.
        // Events that carry only a key code go through the US layout instead, after a direct test
        // for Enter and Backspace.
        if (e.physical != engine::input::SCANCODE_NONE) return key_of_position(e.physical);
        if (e.keycode == engine::input::KEY_ENTER) return {HomeKey::Act::activate};
        if (e.keycode == engine::input::KEY_BACKSPACE) return {HomeKey::Act::close};
        const engine::input::Scancode s = engine::input::us_scancode(e.keycode);
        return s == engine::input::SCANCODE_NONE ? HomeKey{} : key_of_position(s);
    }
    if (e.kind != EventKind::joy_button) return {};
    switch (e.joy_button) {
        case JoyButton::dpad_left: return {HomeKey::Act::move, -1, 0};
        case JoyButton::dpad_right: return {HomeKey::Act::move, 1, 0};
        case JoyButton::dpad_down: return {HomeKey::Act::move, 0, 1};
        case JoyButton::a:
        case JoyButton::x: return {HomeKey::Act::activate};
        case JoyButton::b:
        case JoyButton::y: return {HomeKey::Act::close};
        default: return {};
    }
}

}  // namespace

PhoneHome::PhoneHome() : engine::CanvasItem(NODE_NAME, LAYER) {}

// The handler captures this node, so it must be removed before the node dies. After _exit_tree the
// id is already 0, which stands for no handler.
PhoneHome::~PhoneHome() { engine::ui::UiInput::remove_handler(input_handler_); }

void PhoneHome::_enter_tree() {
    add_to_group(GROUP);
    // Processing has to go on during a pause, since _process is what hides the screen then and
    // brings it back afterwards.
    set_process_mode(engine::ProcessMode::always);
    set_process(is_open);
    mouse_before_ = engine::input::Input::mouse_mode();
    if (input_handler_ == 0) {
        input_handler_ = engine::ui::UiInput::add_input_handler([this](const InputEvent& e) { return handle_input(e); });
    }
}

void PhoneHome::_exit_tree() {
    engine::ui::UiInput::remove_handler(input_handler_);
    input_handler_ = 0;
}

bool PhoneHome::paused() const { return tree() && tree()->is_paused(); }

bool PhoneHome::death_screen_shown() const {
    // Looked up by name at each call; no parent, no such node or a node that is not a CanvasItem
    // all count as not shown.
    const auto* death = parent() ? dynamic_cast<const engine::CanvasItem*>(parent()->find_child(DEATH_NODE)) : nullptr;
    return death && death->is_visible();
}

void PhoneHome::load_theme() {
    if (theme_loaded_) return;
    theme_loaded_ = true;
    look_ = MenuTheme::phone_look();
}

// --- the table

void PhoneHome::set_table(std::vector<PhoneAppEntry> entries) { table_ = std::move(entries); }

engine::Node* PhoneHome::resolve(const PhoneAppEntry& entry) const {
    if (entry.has_noeud) {
        // A named node must implement PhoneAppContract, and the group is not tried in its place. A
        // node found by group is returned without that test, which is why activate checks the
        // contract again.
        engine::Node* node = parent() ? parent()->find_child(entry.noeud) : nullptr;
        return dynamic_cast<PhoneAppContract*>(node) ? node : nullptr;
    }
    return tree() && !entry.groupe.empty() ? tree()->first_in_group(entry.groupe) : nullptr;
}

std::vector<PhoneAppEntry> PhoneHome::apps() {
    // The table is loaded on first use unless set_table gave one; which apps are available is
    // worked out anew at each call.
    if (!table_) table_ = PhoneApps::load_table();
    return PhoneApps::available(*table_, [this](const PhoneAppEntry& e) { return resolve(e); });
}

// Empty when nothing can be selected, as with no apps on show.
std::string PhoneHome::selected_id() const { return selected < shown.size() ? shown[selected].id : std::string(); }

// --- state

void PhoneHome::open() {
    if (is_open) return;
    load_theme();
    layer_built_ = true;
    shown = apps();
    selected = PhoneApps::preselect(shown);
    notice.clear();
    is_open = true;
    // Read before the switch to visible, since close puts this mode back. The is_open test above
    // keeps a second open from overwriting it.
    mouse_before_ = engine::input::Input::mouse_mode();
    engine::input::Input::set_mouse_mode(engine::input::MouseMode::visible);
    set_visible(!paused());
    _refresh();
    set_process(true);
    // Emitted last, so listeners find the screen already open and composed.
    opened.emit();
}

void PhoneHome::close() {
    if (!is_open) return;
    is_open = false;
    set_visible(false);
    set_process(false);
    // During a pause the mouse mode is left as it is, so closing does not change the cursor under
    // a paused game.
    if (!paused()) engine::input::Input::set_mouse_mode(mouse_before_);
    closed.emit();
}

void PhoneHome::toggle() {
    if (is_open) close();
    else open();
}

void PhoneHome::activate() {
    if (selected >= shown.size()) return;
    const PhoneAppEntry& entry = shown[selected];
    engine::Node* node = entry.node.get();
    // The list dates from the last open, so an entry may have no live node any more; the press
    // then does nothing.
    if (!node) return;
    if (PhoneApps::opens(entry)) {
        auto* app = dynamic_cast<PhoneAppContract*>(node);
        if (!app) return;
        // Closing comes first because it restores the earlier mouse mode; done after the app's
        // open, it would undo any mode the app had set for itself.
        close();
        app->open();
        return;
    }
    notice = PhoneApps::message_of(entry);
    _refresh();
}

void PhoneHome::move(int dx, int dy) {
    const size_t next = PhoneApps::move(selected, shown.size(), COLUMNS, dx, dy);
    // A move that ends on the same tile leaves the notice up and costs no redraw.
    if (next == selected) return;
    selected = next;
    notice.clear();
    _refresh();
}

// --- geometry

Rect PhoneHome::phone_rect() const {
    // Taking the sibling's layout keeps this screen exactly where the ride app's phone is. Without
    // that sibling a 1920 by 1080 screen is assumed.
    if (const auto* app = parent() ? dynamic_cast<const PhoneApp*>(parent()->find_child(PhoneApp::NODE_NAME)) : nullptr) {
        return app->layout_rects().phone;
    }
    const glm::dvec2 screen(1920.0, 1080.0);
    return PhoneApp::layout(screen, PhoneApp::wallet_bottom_estimate(screen)).phone;
}

Rect PhoneHome::tile_rect(size_t i) const {
    const Rect phone = phone_rect();
    const float k = phone.width / static_cast<float>(PhoneApp::PHONE_SIZE.x);
    // The margin allows for a single gap, the number between two columns. With two columns, tile 3
    // lands in column 1, row 1. The result is in screen coordinates, so the hit test and the
    // drawing share it.
    const float left = (static_cast<float>(PhoneApp::PHONE_SIZE.x) - COLUMNS * TILE.x - TILE_GAP) / 2.0f;
    const auto col = static_cast<float>(i % COLUMNS);
    const auto row = static_cast<float>(i / COLUMNS);
    return {phone.x + (left + col * (TILE.x + TILE_GAP)) * k, phone.y + (GRID_TOP + row * (TILE.y + TILE_GAP)) * k,
            TILE.x * k, TILE.y * k};
}

int PhoneHome::tile_at(glm::vec2 p) const {
    for (size_t i = 0; i < shown.size(); ++i) {
        const Rect r = tile_rect(i);
        // The right and bottom edges are excluded, so a point belongs to one tile at most; points
        // in the gaps give -1.
        if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height) return static_cast<int>(i);
    }
    return -1;
}

// --- frames and input

void PhoneHome::_process(double delta) {
    if (!is_open) return;
    const bool is_paused = paused();
    if (is_visible() == is_paused) set_visible(!is_paused);
    if (is_paused) return;
    // Time advances only on unpaused frames, so the refresh delay does not run down during a
    // pause.
    now_ms_ += delta * 1000.0;
    if (death_screen_shown()) {
        close();
        return;
    }
    // Other code may have changed the mouse mode since open; the tiles need a cursor, so it is
    // made visible again.
    if (engine::input::Input::mouse_mode() != engine::input::MouseMode::visible) {
        engine::input::Input::set_mouse_mode(engine::input::MouseMode::visible);
    }
    // Refreshing on a timer as well as on input picks up badges and active states that change in
    // the apps themselves.
    if (now_ms_ >= next_refresh_ms_) _refresh();
}

bool PhoneHome::handle_input(const InputEvent& event) {
    if (!is_open || !tree() || paused()) return false;
    if (event.kind == EventKind::mouse_motion) {
        const int i = tile_at(event.position);
        // Only a change of tile clears the notice, so small movements over the same tile leave the
        // message readable.
        if (i >= 0 && static_cast<size_t>(i) != selected) {
            selected = static_cast<size_t>(i);
            notice.clear();
            _refresh();
        }
        return false;
    }
    if (event.kind == EventKind::mouse_button) {
        if (event.mouse_button != engine::input::MouseButton::left) return false;
        // The release is claimed like the press, and so are left clicks beside the tiles, but only
        // a press on a tile activates anything.
        if (!event.pressed) return true;
        const int i = tile_at(event.position);
        if (i >= 0) {
            selected = static_cast<size_t>(i);
            activate();
        }
        return true;
    }
    if (!event.is_press() || event.echo) return false;
    // Tested before the home keys, so the phone's own action is passed on even when it is bound to
    // a key used below.
    if (engine::input::Input::map().event_is_action(event, PhoneApp::PHONE_ACTION)) return false;
    const HomeKey key = key_of_event(event);
    switch (key.act) {
        case HomeKey::Act::move: move(key.dx, key.dy); return true;
        case HomeKey::Act::activate: activate(); return true;
        case HomeKey::Act::close: close(); return true;
        case HomeKey::Act::none: return false;
    }
    return false;
}

// --- drawing

void PhoneHome::_refresh() {
    next_refresh_ms_ = now_ms_ + REFRESH_MS;
    const Rect phone = phone_rect();
    compose_into(scratch_, {std::round(phone.width), std::round(phone.height)});
    // An unchanged picture stays in place, and redraws_ counts real changes only. The swap keeps
    // both buffers, so their storage can be reused by the next refresh.
    if (scratch_ == picture_) return;
    std::swap(scratch_, picture_);
    ++redraws_;
}

const PhonePicture& PhoneHome::_compose(glm::vec2 size) {
    compose_into(scratch_, size);
    // The reference is to the shared scratch buffer, so its content lasts only until the next
    // compose or refresh.
    return scratch_;
}

void PhoneHome::text(PhonePicture& out, glm::vec2 pos, const std::string& s, float size, Color color, float width,
                     engine::ui::TextAlign align) {
    const engine::ui::Font& font = MenuTheme::font();
    PhonePicture::Text t;
    // Text never goes below 8 px: a size of 15 at k = 0.4 comes to 6 and is raised to 8. Callers
    // give the top of the line, which the ascent turns into a baseline.
    t.size = std::max(8, static_cast<int>(std::lround(size)));
    t.baseline = {pos.x, pos.y + font.metrics(static_cast<float>(t.size)).ascent};
    t.text = PhoneApp::fit_text(font, s, t.size, width);
    t.color = color;
    t.width = width;
    t.align = align;
    out.texts.push_back(std::move(t));
}

void PhoneHome::compose_into(PhonePicture& out, glm::vec2 s) {
    load_theme();
    out.clear(s);
    if (s.y < 1.0f) return;
    const float k = s.x / static_cast<float>(PhoneApp::PHONE_SIZE.x);
    out.has_box = true;
    out.box = {PhoneApp::BODY, static_cast<int>(std::lround(26.0f * k)), PhoneApp::RIM,
               std::max(1, static_cast<int>(std::lround(2.0f * k)))};
    const Rect scr{10.0f * k, 34.0f * k, s.x - 20.0f * k, s.y - 50.0f * k};
    out.rects.push_back({scr, look_.panel});
    out.rects.push_back({{scr.x, scr.y, scr.width, 3.0f * k}, look_.accent});
    text(out, {scr.x + 16.0f * k, scr.y + 14.0f * k}, TITLE, 30.0f * k, look_.ink);

    const engine::ui::Font& font = MenuTheme::font();
    const Rect phone = phone_rect();
    for (size_t i = 0; i < shown.size(); ++i) {
        const PhoneAppEntry& entry = shown[i];
        Rect t = tile_rect(i);
        // Tiles come in screen coordinates while the picture starts at the phone's corner, so the
        // phone's position is taken off.
        t.x -= phone.x;
        t.y -= phone.y;
        const bool chosen = i == selected;
        out.rects.push_back({t, chosen ? look_.card_sel : look_.card});
        if (chosen) {
            // At least one pixel thick, so the frame does not vanish at small scales.
            const float w = std::max(2.0f * k, 1.0f);
            out.rects.push_back({{t.x, t.y, t.width, w}, look_.accent});
            out.rects.push_back({{t.x, t.y + t.height - w, t.width, w}, look_.accent});
            out.rects.push_back({{t.x, t.y, w, t.height}, look_.accent});
            out.rects.push_back({{t.x + t.width - w, t.y, w, t.height}, look_.accent});
        }
        const float icon = 76.0f * k;
        const Rect icon_rect{t.x + (t.width - icon) / 2.0f, t.y + 18.0f * k, icon, icon};
        out.rects.push_back({icon_rect, entry.couleur});
        text(out, {icon_rect.x, icon_rect.y + 14.0f * k}, entry.lettre, 40.0f * k, LETTER, icon,
             engine::ui::TextAlign::centre);
        const bool bright = chosen || PhoneApps::active_of(entry);
        text(out, {t.x, t.y + 104.0f * k}, entry.nom, 20.0f * k, bright ? look_.ink : look_.muted, t.width,
             engine::ui::TextAlign::centre);
        const std::string badge = PhoneApps::badge_of(entry);
        // Skips the rest of the loop body, so anything to be drawn for each tile has to come
        // before this.
        if (badge.empty()) continue;
        // Rounded and floored as text() does it, so the width measured is that of the size really
        // drawn.
        const float px = std::max(8.0f, std::round(15.0f * k));
        // The floor makes a short badge square: at k = 1 a text 8 wide gives 22, raised to the
        // height of 24, while one 30 wide gives 44.
        const float bw = std::max(font.measure(badge, px).width + 14.0f * k, 24.0f * k);
        const Rect b{t.x + t.width - 6.0f * k - bw, t.y + 6.0f * k, bw, 24.0f * k};
        out.rects.push_back({b, BADGE});
        text(out, {b.x, b.y + 4.0f * k}, badge, 15.0f * k, WHITE, b.width,
             engine::ui::TextAlign::centre);
    }

    const float left = scr.x + 16.0f * k;
    const float width = scr.width - 32.0f * k;
    const float footer = scr.y + scr.height - 50.0f * k;
    if (!notice.empty()) text(out, {left, footer - 30.0f * k}, notice, 17.0f * k, look_.accent, width);
    text(out, {left, footer}, HINT, 16.0f * k, look_.muted, width);
    text(out, {left, footer + 22.0f * k}, PauseMenu::key_name(PhoneApp::PHONE_ACTION) + " : fermer", 16.0f * k, look_.muted,
         width);
    out.calls = out.estimate_calls();
}

void PhoneHome::_draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) {
    if (!is_open) return;
    if (screen_size != screen_) {
        screen_ = screen_size;
        // The app must learn the new size before the refresh, because phone_rect takes its layout
        // from there.
        if (auto* app = parent() ? dynamic_cast<PhoneApp*>(parent()->find_child(PhoneApp::NODE_NAME)) : nullptr) {
            app->set_screen_size(screen_size);
        }
        _refresh();
    }
    const Rect phone = phone_rect();
    // Rounded the same way as in _refresh; with another rounding the sizes would differ and the
    // picture would be composed again on each draw.
    const glm::vec2 size{std::round(phone.width), std::round(phone.height)};
    // The phone's size can also change without a new screen size, so the picture is checked
    // against the layout before it is drawn.
    if (picture_.size != size) _refresh();
    picture_.draw(canvas, {std::round(phone.x), std::round(phone.y)}, MenuTheme::font());
}

}  // namespace game
