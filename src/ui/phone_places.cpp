/*
 * Turns GPS destinations into the rows of a phone list and passes the chosen one to the guide.
 * `content()` builds the rows and `items` together, `handle_input()` moves `selected` over
 * `items`, and `activate()` acts on the entry it points at. Changes reach the panel through
 * `_refresh()`, run on opening, after a key or a choice, and by the timer in `_process()`. The
 * panel exists from the first `open()` on, so code that may run earlier tests `panel_`.
 */
#include "src/ui/phone_places.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/scene_tree.h"
#include "engine/scene3d/node3d.h"
#include "engine/ui/ui_input.h"
#include "src/home/contracts/home_service.h"
#include "src/missions/contracts/mission_service.h"
#include "src/player/contracts/player_character.h"
#include "src/ui/gps_guide.h"
#include "src/ui/gps_places.h"
#include "src/ui/phone_app.h"
#include "src/ui/phone_home.h"

namespace game {
namespace {

// Tells a real position from GPS_NOWHERE, which stands for "no position" in this class.
bool finite(glm::dvec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

PhonePlaces::PhonePlaces() : engine::ui::UiLayer(NODE_NAME, LAYER) {
    register_as(NODE_NAME);
    auto* made = emplace_child<GpsGuide>();
    // The guide stops with the game's pause, while its parent goes on processing so that it can
    // hide itself.
    made->set_process_mode(engine::ProcessMode::pausable);
    guide = made;
}

// The handler holds a bare `this`, so it must not outlive the object.
PhonePlaces::~PhonePlaces() { engine::ui::UiInput::remove_handler(input_handler_); }

void PhonePlaces::_enter_tree() {
    UiLayer::_enter_tree();
    set_process_mode(engine::ProcessMode::always);
    set_process(true);
    // One registration at a time: `_exit_tree()` sets the id back to 0, so entering the tree again
    // registers anew.
    if (input_handler_ == 0) {
        input_handler_ = engine::ui::UiInput::add_input_handler(
            [this](const engine::input::InputEvent& e) { return handle_input(e); });
    }
}

void PhonePlaces::_exit_tree() {
    engine::ui::UiInput::remove_handler(input_handler_);
    input_handler_ = 0;
    UiLayer::_exit_tree();
}

bool PhonePlaces::paused() const { return tree() && tree()->is_paused(); }

glm::dvec2 PhonePlaces::player_xz() const {
    const PlayerCharacter* player = tree() ? tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
    if (!player) return glm::dvec2(GPS_NOWHERE);
    // Driving without a current vehicle falls through to the player's own position.
    if (const engine::Node3D* vehicle = player->is_driving() ? player->current_vehicle() : nullptr) {
        const glm::dvec3 at(vehicle->global_position());
        return {at.x, at.z};
    }
    const glm::dvec3 at = player->world_origin();
    return {at.x, at.z};
}

glm::dvec2 PhonePlaces::home_door_xz() const {
    const HomeService* home = tree() ? tree()->first_in_group<HomeService>(HomeService::GROUP) : nullptr;
    // No service, no home owned, no door or a door that is not finite all give the same
    // GPS_NOWHERE, so callers have one case to test.
    if (!home || home->count("possede", "") <= 0.0) return glm::dvec2(GPS_NOWHERE);
    const std::optional<glm::dvec3> door = home->place("porte");
    const glm::dvec2 xz = door ? glm::dvec2(door->x, door->z) : glm::dvec2(GPS_NOWHERE);
    return finite(xz) ? xz : glm::dvec2(GPS_NOWHERE);
}

std::vector<GpsDestination> PhonePlaces::destinations() {
    // Read at the first call and kept from then on; later changes to the table are not picked up
    // by this object.
    if (!table_) table_ = GpsPlaces::load_table();
    GpsContext ctx;
    ctx.player_xz = player_xz();
    ctx.home_xz = home_door_xz();
    if (const MissionService* missions = tree() ? tree()->first_in_group<MissionService>(MissionService::GROUP) : nullptr) {
        // The places go in whether or not a mission is running; only the title depends on one.
        ctx.mission = missions->known_places();
        if (const std::optional<RunningMission> running = missions->running()) ctx.mission_titre = running->titre;
    }
    return GpsPlaces::destinations(*table_, ctx);
}

PhoneListRows PhonePlaces::content() {
    PhoneListRows rows;
    // Each row of kind "item" has one entry in `items`, in the same order, and `selected` counts
    // only those. While guiding with two places, `items` holds stop, place, place, so 1 is the
    // first place.
    items.clear();
    const glm::dvec2 from = player_xz();
    const bool known = finite(from);
    const auto distance = [&](glm::dvec2 xz) { return GpsPlaces::distance_text(glm::length(xz - from)); };
    rows.push_back({APP_NAME, "title"});
    const bool guiding = guide && guide->is_active();
    if (guiding) {
        const GpsDestination& to = guide->destination();
        rows.push_back({"GUIDAGE EN COURS", "section"});
        rows.push_back({"Vers " + to.nom + (known && finite(to.xz) ? " · " + distance(to.xz) : std::string()), "muted"});
        rows.push_back({STOP_ROW, "item"});
        items.push_back({Item::Kind::stop, {}});
    }
    rows.push_back({"DESTINATIONS", "section"});
    std::vector<GpsDestination> dests = destinations();
    if (dests.empty()) rows.push_back({NO_PLACE, "muted"});
    for (GpsDestination& dest : dests) {
        // Compared by id, since the destinations are made anew at each call.
        const bool marked = guiding && guide->destination().id == dest.id;
        rows.push_back({(marked ? "▶ " : "") + dest.nom, "item"});
        std::string detail = dest.detail;
        if (known) detail += (detail.empty() ? "" : " · ") + distance(dest.xz);
        rows.push_back({detail, "muted"});
        // Moved last, because the rows above still read the name and the detail.
        items.push_back({Item::Kind::dest, std::move(dest)});
    }
    if (!notice.empty()) rows.push_back({notice, "notice"});
    selected = PhoneListPanel::mark_chosen(rows, selected);
    return rows;
}

void PhonePlaces::open() {
    if (is_open) return;
    if (!panel_) panel_ = emplace_child<PhoneListPanel>();
    // Set before `_refresh()`, which does nothing while the app is closed or has no panel.
    is_open = true;
    notice.clear();
    selected = 0;
    _refresh();
    opened.emit();
}

void PhonePlaces::close() {
    // Keeps `closed` to one emission for each opening.
    if (!is_open) return;
    is_open = false;
    if (panel_) panel_->hide();
    closed.emit();
}

void PhonePlaces::toggle() {
    if (is_open) close();
    else open();
}

// Rebuilds the list first, so that the choice is made among the places of this moment and not
// those of the last refresh.
void PhonePlaces::activate() {
    (void)content();
    if (items.empty()) return;
    // The list may have become shorter: with 3 items left, a `selected` of 5 takes the item at 2.
    const Item item = items[std::min(selected, items.size() - 1)];
    if (guide && item.kind == Item::Kind::stop) {
        guide->stop();
        notice = "Guidage arrêté.";
    } else if (guide) {
        guide->set_destination(item.dest);
        notice = "Itinéraire posé sur la minicarte : " + item.dest.nom + ".";
    }
    // The stop row may have come or gone, which shifts the places by one, so the choice returns to
    // the top.
    selected = 0;
    _refresh();
}

void PhonePlaces::back() {
    close();
    if (auto* home = tree() ? dynamic_cast<PhoneAppContract*>(tree()->first_in_group(PhoneHome::GROUP)) : nullptr) {
        home->open();
    }
}

std::optional<std::string> PhonePlaces::home_badge() const {
    return std::string(guide && guide->is_active() ? BADGE : "");
}

engine::ui::BoxContainer* PhonePlaces::_list() const { return panel_ ? panel_->_list : nullptr; }

void PhonePlaces::_refresh() {
    // Any refresh, from a key as well, puts the timed one off by a full REFRESH_MS.
    next_refresh_ms_ = now_ms_ + REFRESH_MS;
    if (!is_open || !panel_) return;
    const PhoneListRows rows = content();
    // Before the layer has a size, a 1920 by 1080 screen stands in for it.
    const glm::dvec2 screen(size().x > 0.0f ? glm::dvec2(size()) : glm::dvec2(1920.0, 1080.0));
    panel_->show(rows, PhoneApp::layout(screen, PhoneApp::wallet_bottom_estimate(screen)).phone);
}

void PhonePlaces::_process(double delta) {
    const bool is_paused = paused();
    // The two are equal just when the visibility is wrong: shown while paused, or hidden while the
    // game runs.
    if (is_visible() == is_paused) set_visible(!is_paused);
    if (is_paused || !is_open) return;
    // This clock runs only while the app is open and the game is not paused; 0.016 s adds 16 ms.
    now_ms_ += delta * 1000.0;
    if (now_ms_ >= next_refresh_ms_) _refresh();
}

bool PhonePlaces::handle_input(const engine::input::InputEvent& event) {
    if (!is_open || !tree() || paused() || !event.is_press() || event.echo) return false;
    const std::string_view command = PhoneApp::_command_of(event);
    if (command == "up" || command == "down") {
        if (!items.empty()) {
            const size_t n = items.size();
            // Wraps at both ends. Adding n - 1 avoids going below zero in an unsigned type: with 4
            // items, up from 0 gives (0 + 3) % 4 = 3.
            selected = command == "up" ? (selected + n - 1) % n : (selected + 1) % n;
            _refresh();
        }
        // Consumed even with an empty list, so the key does not act elsewhere while the app is
        // open.
        return true;
    }
    if (command == "accept") {
        activate();
        return true;
    }
    if (command == "back") {
        back();
        return true;
    }
    return false;
}

}  // namespace game
