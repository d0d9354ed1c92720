/*
 * Shows the phone on the right of the screen, or a small band in the same corner while it is
 * closed, and turns keys and pad buttons into commands for the current screen. screen() derives
 * that screen from driver_ui and cab_ui, and the input, the band and the composition all ask it. A
 * change of state goes through _refresh(), which empties both pictures and makes the next frame
 * due. _process() then composes into scratch_ and swaps the result in only if it differs, and
 * _draw() paints the kept pictures. Timers run on now_ms_, which stands still while the game is
 * paused.
 */
#include "src/ui/phone_app.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/os/user_args.h"
#include "engine/ui/ui_input.h"
#include "src/rides/contracts/cab_service.h"
#include "src/rides/contracts/driver_mode.h"
#include "src/rides/ride_service.h"
#include "src/ui/city_map.h"
#include "src/ui/minimap_math.h"
#include "src/ui/pause_menu.h"
#include "src/ui/phone_demo.h"
#include "src/ui/phone_menu_theme.h"
#include "src/ui/phone_switch.h"
#include "src/ui/speedometer.h"
#include "src/ui/speedometer_math.h"
#include "src/ui/wallet_hud.h"

namespace game {
namespace {

using engine::input::EventKind;
using engine::input::InputEvent;
using engine::input::JoyButton;
using engine::ui::Color;
using engine::ui::Rect;

// Used twice below: directly as a position, and through key_of_scancode() as a key.
constexpr engine::input::Scancode SCANCODE_KP_ENTER = 88;
// These two nodes are looked up by name among the phone's siblings. If a name stops matching, the
// lookup finds nothing and the code falls back without an error.
constexpr const char* DEATH_NODE = "DeathScreen";
constexpr const char* WALLET_NODE = "WalletHud";

// An empty result means the key is not the phone's, and handle_input() lets it pass. Left and
// right share one command.
std::string_view command_of_position(engine::input::Scancode s) {
    switch (s) {
        case engine::input::SCANCODE_UP: return "up";
        case engine::input::SCANCODE_DOWN: return "down";
        case engine::input::SCANCODE_ENTER:
        case SCANCODE_KP_ENTER: return "accept";
        case engine::input::SCANCODE_BACKSPACE: return "back";
        case engine::input::SCANCODE_LEFT:
        case engine::input::SCANCODE_RIGHT: return "switch";
        default: return "";
    }
}

// The same commands by key code, for events that carry no physical position.
std::string_view command_of_key(engine::input::KeyCode k) {
    if (k == engine::input::KEY_ENTER || k == engine::input::key_of_scancode(SCANCODE_KP_ENTER)) return "accept";
    if (k == engine::input::KEY_BACKSPACE) return "back";
    if (k == engine::input::KEY_UP) return "up";
    if (k == engine::input::KEY_DOWN) return "down";
    if (k == engine::input::KEY_LEFT || k == engine::input::KEY_RIGHT) return "switch";
    return "";
}

// Returns a view into the same characters; text made only of blanks gives an empty view.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

Color with_alpha(Color c, float a) {
    c.a = a;
    return c;
}

// Blends all four channels, alpha included: 0 gives a, 1 gives b. The share t is not clamped.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

PhoneApp::PhoneApp() : engine::CanvasItem(NODE_NAME, LAYER) {}

// The registered handler holds this object's address, so it must not outlive it.
PhoneApp::~PhoneApp() { engine::ui::UiInput::remove_handler(input_handler_); }

// --- static

PhoneApp::Rects PhoneApp::layout(glm::dvec2 screen, double wallet_bottom) {
    // Everything scales with the shorter side, so portrait and landscape screens of the same size
    // get the same phone. At half of REF_H, k is 0.5.
    const double side = std::min(screen.x, screen.y);
    const double k = side / REF_H;
    const double margin = MinimapMath::MARGIN_SHARE * side;
    const double gap = GAP * k;
    const double top = wallet_bottom + gap;
    const Rect dial = SpeedometerMath::dial_rect(screen);
    // The phone must end above the speedometer, counting the part that sticks out over the dial,
    // plus one gap.
    const double bottom = dial.y - SPEEDO_OVERHANG * dial.height - gap;
    // Only the height gives way when room is short. The inner max keeps the upper bound from
    // falling below 0, which std::clamp requires; with no room the height is 0 and nothing is
    // composed.
    const double height = std::clamp(PHONE_SIZE.y * k, 0.0, std::max(bottom - top, 0.0));
    const double right = screen.x - margin;
    Rects r;
    r.phone = {static_cast<float>(right - PHONE_SIZE.x * k), static_cast<float>(top),
               static_cast<float>(PHONE_SIZE.x * k), static_cast<float>(height)};
    // Shares the phone's top and right edge, so the band takes the phone's place when it closes.
    r.band = {static_cast<float>(right - BAND_SIZE.x * k), static_cast<float>(top), static_cast<float>(BAND_SIZE.x * k),
              static_cast<float>(BAND_SIZE.y * k)};
    return r;
}

// Stands in for the wallet's real bottom edge until layout_rects() finds a panel with a height.
double PhoneApp::wallet_bottom_estimate(glm::dvec2 screen) {
    return MinimapMath::MARGIN_SHARE * std::min(screen.x, screen.y) + WalletHud::panel_height(glm::vec2(screen));
}

double PhoneApp::ui_scale(glm::dvec2 screen) { return std::min(screen.x, screen.y) / REF_H; }

// Also checked on each unpaused frame by _process(), which closes an open phone once neither case
// holds.
bool PhoneApp::can_open(const engine::SceneTree& tree) {
    return Speedometer::driven_vehicle(tree) != nullptr || PhoneSwitch::client_available(tree);
}

std::string_view PhoneApp::_command_of(const InputEvent& event) {
    if (event.kind == EventKind::key) {
        // The physical position wins, so commands stay in the same place on any keyboard layout. A
        // known position that matches no command gives none; the key code is not tried after it.
        if (event.physical != engine::input::SCANCODE_NONE) return command_of_position(event.physical);
        return command_of_key(event.keycode);
    }
    if (event.kind != EventKind::joy_button) return "";
    switch (event.joy_button) {
        case JoyButton::dpad_down: return "down";
        case JoyButton::a:
        case JoyButton::x: return "accept";
        case JoyButton::b:
        case JoyButton::y: return "back";
        case JoyButton::dpad_left:
        case JoyButton::dpad_right: return "switch";
        default: return "";
    }
}

std::string PhoneApp::format_distance(double m) {
    // Negative, infinite and undefined distances all read as 0 m.
    const double metres = std::isfinite(m) ? std::max(m, 0.0) : 0.0;
    char buf[32];
    // The limit is 995 and not 1000 because metres are rounded to tens: 994 reads 990 m, but 995
    // would read 1000 m, so it goes on as 1,0 km.
    if (metres < 995.0) {
        std::snprintf(buf, sizeof buf, "%d m", static_cast<int>(std::round(metres / 10.0) * 10.0));
    } else {
        // Tenths of a kilometre, halves upwards (1 250 m reads 1,3 km).
        std::snprintf(buf, sizeof buf, "%.1f km", std::round(metres / 100.0) / 10.0);
        // Writes the French decimal comma in place of the point.
        for (char* c = buf; *c; ++c) {
            if (*c == '.') *c = ',';
        }
    }
    return buf;
}

std::string PhoneApp::format_duration(double s) {
    // Rounds up, so 61 s reads 2 min, and the next line keeps the result at 1 min or more. A time
    // that is not finite also reads 1 min.
    const double minutes = std::isfinite(s) ? std::ceil(std::max(s, 0.0) / 60.0) : 1.0;
    return std::to_string(std::max(1, static_cast<int>(minutes))) + " min";
}

std::string PhoneApp::fit_text(const engine::ui::Font& font, std::string_view text, int px, float width) {
    // A width of zero or less means no limit.
    if (width <= 0.0f || font.measure(text, static_cast<float>(px)).width <= width) return std::string(text);
    // The longest kept part that fits, found by halving over the character boundaries rather than
    // by one measure per character cut: a kept part only grows wider as it grows longer.
    std::vector<size_t> ends;  // byte length of each prefix of 1, 2, … characters
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a cut never splits
        // an accented letter. "été" takes 5 bytes and gives the ends 2 and 3; the full length is
        // left out, as the whole text is already known not to fit.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && i > 0) ends.push_back(i);
    }
    std::string out;
    // Drops blanks before the ellipsis, unless the kept part is nothing but blanks. The result
    // refers to out, so the next call overwrites it.
    const auto candidate = [&](size_t bytes) -> const std::string& {
        const std::string_view kept = text.substr(0, bytes);
        out.assign(trimmed(kept).empty() ? kept : trimmed(kept));
        out += ELLIPSIS;
        return out;
    };
    // A single character cannot be shortened and is returned whole, even if it is too wide.
    if (ends.empty()) return std::string(text);
    size_t lo = 0;            // index in `ends` known to be kept (one character at least)
    size_t hi = ends.size();  // first index known not to fit
    // With five ends, lo = 0 and hi = 5: index 2 fits, so lo = 2; index 3 does not, so hi = 3. The
    // search stops and keeps ends[2], three characters.
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (font.measure(candidate(ends[mid]), static_cast<float>(px)).width <= width) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // Composed again because the last candidate tried may be one that did not fit. If none fitted,
    // one character and the ellipsis remain, whatever their width.
    return candidate(ends[lo]);
}

std::string PhoneApp::_hint(std::string_view action) { return PauseMenu::key_name(action); }

// --- tree

void PhoneApp::_enter_tree() {
    add_to_group(GROUP);
    // Must keep running during a pause, since _process() is what hides the phone then and shows it
    // again afterwards.
    set_process_mode(engine::ProcessMode::always);
    set_process(true);
    // Zero means not registered; the test avoids a second handler, and _exit_tree() resets it so
    // the phone can enter a tree again.
    if (input_handler_ == 0) {
        input_handler_ = engine::ui::UiInput::add_input_handler([this](const InputEvent& e) { return handle_input(e); });
    }
}

void PhoneApp::_ready() {
    // "--phone-demo=TAG[@HOUR]" stages the driver screens; nothing without a value.
    const std::string option = PhoneDemo::requested(engine::os::UserArgs::current().all());
    // The search for an existing child keeps a second _ready() from adding another demo.
    if (!option.empty() && !find_child(PhoneDemo::NODE_NAME)) emplace_child<PhoneDemo>()->setup(option);
}

void PhoneApp::_exit_tree() {
    engine::ui::UiInput::remove_handler(input_handler_);
    input_handler_ = 0;
}

bool PhoneApp::paused() const { return tree() && tree()->is_paused(); }

// False without a parent, without that sibling, or if it is not a CanvasItem.
bool PhoneApp::death_screen_shown() const {
    const auto* death = parent() ? dynamic_cast<const engine::CanvasItem*>(parent()->find_child(DEATH_NODE)) : nullptr;
    return death && death->is_visible();
}

// Loads the look on first use; composing calls it too, as the band can appear before the phone was
// ever opened.
void PhoneApp::load_theme() {
    if (theme_loaded_) return;
    theme_loaded_ = true;
    _look = MenuTheme::phone_look();
}

// --- state

void PhoneApp::open() {
    // Opening an open phone does nothing, so opened is emitted once per real opening and the
    // selection is not reset.
    if (is_open) return;
    load_theme();
    phone_built_ = true;
    is_open = true;
    start_ui.reset();
    notice_.clear();
    // An armed cancel does not carry over from before: it is dropped here and again in close().
    driver_ui.disarm();
    driver_ui.reselect();
    // Runs before the signal, so listeners find the phone already in its new state.
    _refresh();
    opened.emit();
}

void PhoneApp::close() {
    if (!is_open) return;
    is_open = false;
    driver_ui.disarm();
    _refresh();
    closed.emit();
}

void PhoneApp::toggle() { PhoneSwitch::toggle(*this); }

// True for a client's order as well as for a driver's current ride.
bool PhoneApp::home_active() const {
    const DriverMode* d = driver();
    return cab_ui.order_active() || (d && d->has_current_ride());
}

std::optional<std::string> PhoneApp::home_badge() const { return PhoneSwitch::badge(home_active(), driver_ui.shown_count()); }

void PhoneApp::show_notice(std::string_view text) {
    notice_.assign(text);
    // Counted on now_ms_, so a pause does not use up the notice's time.
    notice_until_ms_ = now_ms_ + NOTICE_S * 1000.0;
    engine::log::info("PhoneApp : " + notice_);
    _refresh();
}

std::string_view PhoneApp::notice_text() const { return notice_live() ? std::string_view(notice_) : ""; }

// Needs no _refresh(): while the flash lasts, _process() composes on every frame. Zero or negative
// seconds give no flash.
void PhoneApp::flash_band(double seconds) {
    flash_start_ms_ = now_ms_;
    flash_ms_ = std::max(seconds, 0.0) * 1000.0;
}

// The order is the priority: a receipt hides a ride, a ride hides a client's order, and an order
// hides the waiting list of an online driver.
PhoneApp::Screen PhoneApp::screen() const {
    if (driver_ui.receipt()) return Screen::RECEIPT;
    if (driver_ui.current()) return Screen::RIDE;
    if (cab_ui.active()) return Screen::CAB;
    if (driver_ui.online()) return Screen::ONLINE;
    return Screen::OFFLINE;
}

CabService* PhoneApp::cab_service() const {
    return tree() ? tree()->first_in_group<CabService>(CabService::GROUP) : nullptr;
}

DriverMode* PhoneApp::driver() const {
    // The bound service comes first; the group search only serves until _process() has bound one.
    if (RideService* bound = driver_ui.service()) return bound;
    return tree() ? tree()->first_in_group<DriverMode>(DriverMode::GROUP) : nullptr;
}

PhoneApp::Rects PhoneApp::layout_rects() const {
    const glm::dvec2 s(screen_);
    double bottom = wallet_bottom_estimate(s);
    if (const auto* wallet = parent() ? dynamic_cast<const WalletHud*>(parent()->find_child(WALLET_NODE)) : nullptr) {
        const Rect p = wallet->panel_rect();
        // A panel without height gives no usable edge, so the estimate stays.
        if (p.height > 0.0f) bottom = p.y + p.height;
    }
    return layout(s, bottom);
}

// The band only stands in for a closed phone. A live notice shows it on any screen, OFFLINE
// included; otherwise a client's order decides for itself.
bool PhoneApp::band_wanted() const {
    if (is_open) return false;
    if (notice_live()) return true;
    const Screen shown = screen();
    if (shown == Screen::CAB) return cab_ui.band_wanted();
    return shown != Screen::OFFLINE;
}

// Tests in the same order as band_wanted(), so the text matches the reason the band is shown. An
// empty second line asks for the one-line layout.
std::array<std::string, 2> PhoneApp::band_lines() const {
    if (notice_live()) return {notice_, ""};
    const Screen shown = screen();
    if (shown == Screen::CAB) return cab_ui.band_lines();
    if (shown != Screen::OFFLINE) return driver_ui.band_lines();
    return {APP_NAME, ""};
}

void PhoneApp::_refresh() {
    if (!tree()) return;
    // band_built_ stays set once the band has been wanted; from then on _process() watches for
    // changes in band_wanted().
    if (band_wanted()) band_built_ = true;
    band_shown_ = band_built_ && band_wanted();
    // Pictures are dropped and composed again at the next frame.
    phone_pic_.clear({0.0f, 0.0f});
    // The zero size differs from any real one, so _draw() composes again by itself if it runs
    // before the next _process().
    band_pic_.clear({0.0f, 0.0f});
    next_compose_ms_ = now_ms_;
    if (is_open && !phone_built_) phone_built_ = true;
}

void PhoneApp::_process(double delta) {
    const bool is_paused = paused();
    // Visible and paused must be opposites; when they are equal, the visibility is out of step and
    // is corrected.
    if (is_visible() == is_paused) set_visible(!is_paused);
    if (is_paused) return;
    // Reached only when unpaused, which is what freezes notices, flashes and refreshes during a
    // pause.
    now_ms_ += delta * 1000.0;
    // The services may join the tree after the phone, so both bindings are tried on each frame
    // until they succeed.
    if (!cab_ui.available()) {
        if (CabService* cab = cab_service()) cab_ui.bind(cab);
    }
    if (!driver_ui.service() && tree()) {
        if (RideService* rides = tree()->first_in_group<RideService>(RideService::GROUP)) driver_ui.bind_service(rides);
    }
    // Closes the phone when its reason to be open is gone, such as leaving the car with no client
    // service available.
    if (is_open && ((tree() && !can_open(*tree())) || death_screen_shown())) close();
    // Catches changes nobody announced, such as a notice running out. _refresh() makes the next
    // frame due, so nothing is composed in this one.
    if (band_built_ && band_shown_ != band_wanted()) {
        _refresh();
        return;
    }
    const bool due = now_ms_ >= next_compose_ms_;
    // A flash needs every frame, not one per REFRESH_MS. The extra 50 ms leave time for a frame
    // after its end, which restores the plain background.
    const bool flashing = flash_ms_ > 0.0 && now_ms_ <= flash_start_ms_ + flash_ms_ + 50.0;
    if (!due && !flashing) return;
    const Rects r = layout_rects();
    if (band_shown_) update_band(rounded_size(r.band));
    if (is_open) update_phone(rounded_size(r.phone));
    // Frames composed only for a flash do not move the regular schedule.
    if (due) next_compose_ms_ = now_ms_ + REFRESH_MS;
}

// Both _process() and _draw() must use this rounding; otherwise the size test in _draw() would see
// a change each time and compose again.
glm::vec2 PhoneApp::rounded_size(const Rect& r) { return {std::round(r.width), std::round(r.height)}; }

// Returns true when the event is used up and must go no further.
bool PhoneApp::handle_input(const InputEvent& event) {
    if (!tree() || paused() || !is_visible()) return false;
    // The city map handles its own keys, the phone key included.
    if (cab_ui.map_open()) return false;
    if (const CityMap* map = tree()->first_in_group<CityMap>(CityMap::GROUP); map && map->is_open()) return false;
    // Tested before is_open, since this key also opens the phone. Echoes are ignored, so holding
    // it toggles only once.
    if (!event.echo && engine::input::Input::map().event_is_action_pressed(event, PHONE_ACTION)) {
        toggle();
        return true;
    }
    if (!is_open || !event.is_press()) return false;
    const std::string_view command = _command_of(event);
    if (command.empty()) return false;
    if (command == "switch") {
        // There is no missions app beside the phone yet to hand over to.
        close();
        return true;
    }
    const Screen shown = screen();
    if (command == "up" || command == "down") {
        const int step = command == "up" ? -1 : 1;
        if (shown == Screen::OFFLINE && start_ui.move(step)) _refresh();
        if (shown == Screen::ONLINE && driver_ui.move(step)) _refresh();
        // The arrows are used up on every screen of an open phone, even when no selection moves.
        return true;
    }
    if (shown == Screen::CAB) {
        if (command == "accept") cab_ui.accept(); else cab_ui.back();
    } else if (shown != Screen::OFFLINE) {
        // Covers the ONLINE, RIDE and RECEIPT screens.
        if (command == "accept") driver_ui.accept(); else driver_ui.back();
    } else {
        if (command == "accept") {
            start_ui.accept();
        } else if (start_ui.back()) {
            return true;  // the home screen opened
        }
    }
    // Accepting or going back may have changed the screen, so the pictures are composed afresh.
    _refresh();
    return true;
}

// --- composition

void PhoneApp::_text(glm::vec2 pos, std::string_view text, double size, Color color, double width,
                     engine::ui::TextAlign align) {
    // Outside a composition there is no picture to write to, and the call does nothing.
    if (!target_) return;
    const engine::ui::Font& font = MenuTheme::font();
    // Text never goes below 8 pixels, however small the phone is scaled.
    const int px = std::max(8, static_cast<int>(std::lround(size)));
    PhonePicture::Text t;
    t.size = px;
    // Callers give the top of the line; adding the ascent turns it into the baseline that the
    // picture stores.
    t.baseline = {pos.x, pos.y + font.metrics(static_cast<float>(px)).ascent};
    t.text = fit_text(font, text, px, static_cast<float>(width));
    t.color = color;
    t.width = static_cast<float>(width);
    t.align = align;
    target_->texts.push_back(std::move(t));
}

void PhoneApp::_rect(const Rect& rect, Color color) {
    if (target_) target_->rects.push_back({rect, color});
}

// Composes into scratch_ only: the picture on screen and the redraw count stay as they are. The
// result holds until the next composition.
const PhonePicture& PhoneApp::_compose_phone(glm::vec2 size) {
    compose_phone_into(scratch_, size);
    return scratch_;
}

const PhonePicture& PhoneApp::_compose_band(glm::vec2 size) {
    compose_band_into(scratch_, size);
    return scratch_;
}

// Returns true only if the content changed. Swapping instead of copying leaves the old picture in
// scratch_, to be cleared and filled next time.
bool PhoneApp::update_phone(glm::vec2 size) {
    compose_phone_into(scratch_, size);
    draw_calls[0] = scratch_.calls;
    if (scratch_ == phone_pic_) return false;
    std::swap(scratch_, phone_pic_);
    ++phone_redraws_;
    return true;
}

bool PhoneApp::update_band(glm::vec2 size) {
    compose_band_into(scratch_, size);
    draw_calls[1] = scratch_.calls;
    if (scratch_ == band_pic_) return false;
    std::swap(scratch_, band_pic_);
    ++band_redraws_;
    return true;
}

void PhoneApp::compose_phone_into(PhonePicture& out, glm::vec2 s) {
    load_theme();
    out.clear(s);
    // The layout gives a height of 0 when there is no room. Leaving here is fine for target_,
    // which is not yet set.
    if (s.y < 1.0f) return;
    target_ = &out;
    // Taken from the width, because the layout may have cut the height.
    const float k = s.x / static_cast<float>(PHONE_SIZE.x);
    out.has_box = true;
    out.box = {BODY, static_cast<int>(std::lround(26.0f * k)), RIM, std::max(1, static_cast<int>(std::lround(2.0f * k)))};
    // Leaves 10 units of body on each side, 34 above and 16 below, all times k; the two small bars
    // drawn next lie in the top and bottom margins.
    const Rect scr{10.0f * k, 34.0f * k, s.x - 20.0f * k, s.y - 50.0f * k};
    _rect(scr, _look.panel);
    _rect({scr.x, scr.y, scr.width, 3.0f * k}, _look.accent);
    _rect({0.35f * s.x, 14.0f * k, 0.3f * s.x, 7.0f * k}, {0.12f, 0.13f, 0.15f, 1.0f});
    _rect({0.35f * s.x, s.y - 11.0f * k - 4.0f * k, 0.3f * s.x, 4.0f * k}, {0.3f, 0.32f, 0.35f, 1.0f});
    const float left = scr.x + 16.0f * k;
    const float padded = scr.width - 32.0f * k;
    _text({left, scr.y + 14.0f * k}, APP_NAME, 30.0 * k, _look.ink);
    const Screen shown = screen();
    if (shown == Screen::CAB) {
        _text({left, scr.y + 26.0f * k}, "CLIENT", 16.0 * k, _look.accent, padded, engine::ui::TextAlign::right);
    } else if (driver_ui.online()) {
        _text({left, scr.y + 26.0f * k}, "EN LIGNE", 16.0 * k, ONLINE_GREEN, padded, engine::ui::TextAlign::right);
    } else {
        _text({left, scr.y + 26.0f * k}, "HORS LIGNE", 16.0 * k, _look.muted, padded, engine::ui::TextAlign::right);
    }
    _rect({left, scr.y + 60.0f * k, padded, 1.0f * k}, {1.0f, 1.0f, 1.0f, 0.12f});
    // Keeps 72 units for the header and 58 for the footer. The hints start 50 above the screen's
    // bottom, which leaves a gap of 8.
    const Rect body{left, scr.y + 72.0f * k, padded, scr.height - 72.0f * k - 58.0f * k};
    std::array<std::string, 2> hints;
    bool alert = false;
    if (shown == Screen::CAB) {
        hints = cab_ui.draw(body, k);
        alert = cab_ui.cancel_armed();
    } else if (shown == Screen::OFFLINE) {
        hints = start_ui.draw(body, k);
    } else {
        hints = driver_ui.draw(body, k);
        // An armed cancel counts only on the RIDE screen; it turns the first hint, and only that
        // one, to the alert colour.
        alert = shown == Screen::RIDE && driver_ui.cancel_armed();
    }
    const float footer = scr.y + scr.height - 50.0f * k;
    for (size_t i = 0; i < hints.size(); ++i) {
        if (hints[i].empty()) continue;
        _text({left, footer + 22.0f * k * static_cast<float>(i)}, hints[i], 16.0 * k, i == 0 && alert ? ALERT : _look.muted,
              padded);
    }
    if (notice_live()) _text({left, footer - 30.0f * k}, notice_, 17.0 * k, _look.accent, padded);
    // Ends the composition, so that a later _text() or _rect() cannot write into this picture. The
    // calls are estimated last, once all content is in.
    target_ = nullptr;
    out.calls = out.estimate_calls();
}

void PhoneApp::compose_band_into(PhonePicture& out, glm::vec2 s) {
    load_theme();
    out.clear(s);
    if (s.y < 1.0f) return;
    target_ = &out;
    const float k = s.x / static_cast<float>(BAND_SIZE.x);
    Color bg = with_alpha(_look.panel, 0.9f);
    // Testing flash_ms_ first also guards the division below.
    if (flash_ms_ > 0.0 && now_ms_ < flash_start_ms_ + flash_ms_) {
        const double t = (now_ms_ - flash_start_ms_) / flash_ms_;
        // The absolute sine gives two swells: 0 at the start, 0.55 at a quarter, 0 at half, 0.55
        // at three quarters and 0 at the end.
        const float amount = static_cast<float>(0.55 * std::abs(std::sin(2.0 * 3.14159265358979 * t)));
        bg = mix(bg, with_alpha(_look.accent, 0.95f), amount);
    }
    out.has_box = true;
    out.box = {bg, static_cast<int>(std::lround(10.0f * k)), {0, 0, 0, 0}, 0};
    const bool armed = screen() == Screen::RIDE && driver_ui.cancel_armed();
    _rect({6.0f * k, 10.0f * k, 4.0f * k, s.y - 20.0f * k}, armed ? ALERT : _look.accent);
    const std::array<std::string, 2> lines = band_lines();
    const double width = s.x - 30.0f * k;
    // A single line is centred in the band's height; two lines have fixed places at 8 and 36
    // units.
    if (lines[1].empty()) {
        _text({18.0f * k, (s.y - 26.0f * k) / 2.0f}, lines[0], 20.0 * k, _look.ink, width);
    } else {
        _text({18.0f * k, 8.0f * k}, lines[0], 21.0 * k, _look.ink, width);
        _text({18.0f * k, 36.0f * k}, lines[1], 16.0 * k, _look.muted, width);
    }
    target_ = nullptr;
    out.calls = out.estimate_calls();
}

void PhoneApp::_draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) {
    if (!is_open && !band_shown_) return;
    // Kept for layout_rects(), so _process() works with the size of the last frame drawn.
    screen_ = screen_size;
    const Rects r = layout_rects();
    const engine::ui::Font& font = MenuTheme::font();
    // The city map hides the phone without closing it, so it comes back when the map closes.
    if (is_open && !cab_ui.map_open()) {
        const glm::vec2 size = rounded_size(r.phone);
        // Happens after a resize or a _refresh(), when the kept picture no longer has the size to
        // draw.
        if (phone_pic_.size != size) update_phone(size);
        phone_pic_.draw(canvas, {std::round(r.phone.x), std::round(r.phone.y)}, font);
    }
    if (band_shown_) {
        const glm::vec2 size = rounded_size(r.band);
        if (band_pic_.size != size) update_band(size);
        band_pic_.draw(canvas, {std::round(r.band.x), std::round(r.band.y)}, font);
    }
}

}  // namespace game
