/*
 * Guides the player to one destination with a marker and a line on the minimap, until arrival or
 * stop(). set_destination() runs a first step() at once and _process() repeats it at intervals. On
 * foot the line is straight; when driving it follows a road route that arrives asynchronously,
 * with token_ telling a current answer from a stale one. shown_ remembers the last line drawn
 * here, so that a line set by something else can be recognised.
 */
#include "src/ui/gps_guide.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/scene3d/node3d.h"
#include "src/player/contracts/player_character.h"
#include "src/rides/ride_service.h"
#include "src/ui/gps_places.h"
#include "src/ui/minimap.h"
#include "src/ui/phone_app.h"

namespace game {
namespace {

bool finite(glm::dvec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

const PlayerCharacter* player_in(const engine::SceneTree* tree) {
    return tree ? tree->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP) : nullptr;
}

}  // namespace

GpsGuide::GpsGuide() : engine::Node(NODE_NAME) {}

void GpsGuide::_enter_tree() {
    add_to_group(GROUP);
    set_process_mode(engine::ProcessMode::pausable);
    // Follows active_, so an idle guide gets no frame calls and one given its destination before
    // entry goes on running.
    set_process(active_);
}

void GpsGuide::_process(double delta) {
    if (!active_) return;
    step_left_ -= delta;
    if (step_left_ > 0.0) return;
    step_left_ = UPDATE_S;
    step();
}

Minimap* GpsGuide::minimap() const { return tree() ? tree()->first_in_group<Minimap>(Minimap::GROUP) : nullptr; }

bool GpsGuide::driving() const {
    const PlayerCharacter* player = player_in(tree());
    return player && player->is_driving();
}

glm::dvec2 GpsGuide::player_xz() const {
    const PlayerCharacter* player = player_in(tree());
    // Infinity stands for "no player": finite() rejects it in step(), which then skips both
    // arrival and routing.
    if (!player) return glm::dvec2(std::numeric_limits<double>::infinity());
    // When driving, the vehicle's position counts; without a current vehicle the player's own is
    // used.
    if (const engine::Node3D* vehicle = player->is_driving() ? player->current_vehicle() : nullptr) {
        const glm::dvec3 at(vehicle->global_position());
        return {at.x, at.z};
    }
    const glm::dvec3 at = player->world_origin();
    return {at.x, at.z};
}

double GpsGuide::now_s() const { return static_cast<double>(engine::os::Clock::now_usec()) * 1e-6; }

bool GpsGuide::ask_road_route(glm::vec2 from, glm::vec2 to, RideRouter::RouteDone done) {
    // Created at the first request that finds a road graph, then kept. Without a graph the call
    // returns false and done is never run.
    if (!router_) {
        const engine::SceneTree* t = tree();
        std::shared_ptr<const RoadGraph> graph = t ? RideRouter::graph_in(*t) : nullptr;
        if (!graph) return false;
        router_ = RideRouter::create(std::move(graph));
    }
    router_->find_route_async(from, to, this, std::move(done));
    return true;
}

void GpsGuide::remove_marks() {
    if (Minimap* map = minimap()) {
        map->remove_marker(MARKER);
        // Only the guide's own line: a ride or a mission may have put theirs in its place.
        if (shown_.size() >= 2 && map->get_route() == shown_) map->clear_route();
    }
    shown_.clear();
}

void GpsGuide::set_destination(const GpsDestination& dest) {
    // Comes first, while shown_ still holds the old line to compare with the map's.
    remove_marks();
    destination_ = dest;
    marker_data_ = engine::io::Json::object();
    marker_data_["label"] = destination_.nom;
    road_route_.clear();
    route_.clear();
    // An answer still pending for the previous destination no longer matches and will be dropped.
    ++token_;
    // Lets the first road request go out without waiting for the reroute delay.
    next_request_s_ = -std::numeric_limits<double>::infinity();
    active_ = true;
    step_left_ = UPDATE_S;
    set_process(true);
    step();
    changed.emit();
}

void GpsGuide::stop() {
    if (!active_) return;
    remove_marks();
    active_ = false;
    destination_ = {};
    route_.clear();
    road_route_.clear();
    ++token_;  // an answer still on its way is now stale
    set_process(false);
    changed.emit();
}

void GpsGuide::step() {
    if (!active_) return;
    const glm::dvec2 at = player_xz();
    if (finite(at) && GpsPlaces::arrived(destination_, at)) {
        // Copied because stop() clears destination_, and both the notice and the signal need it
        // afterwards.
        const GpsDestination reached = destination_;
        // Stopped before the signal, so a listener that sets a new destination from arrived does
        // not have it wiped.
        stop();
        if (PhoneApp* app = tree() ? tree()->first_in_group<PhoneApp>(PhoneApp::GROUP) : nullptr)
            app->show_notice(engine::format("Arrivé : %s", reached.nom.c_str()));
        arrived.emit(reached);
        return;
    }
    Minimap* map = minimap();
    // Arrival has been checked by now, so the guidance can end even without a minimap.
    if (!map) return;
    // Put back every step: whoever cleared the markers does not end the guidance.
    map->add_marker(MARKER, destination_.xz, MARKER, marker_data_);
    // The marker needs no player position, but the line does.
    if (!finite(at)) return;
    route_from(at);
    if (route_.size() >= 2 && GpsPlaces::may_draw_route(map->get_route(), shown_)) {
        map->set_route(route_);
        // Updated only when the line is really drawn; remove_marks() relies on this to know its
        // own.
        shown_ = route_;
    }
}

void GpsGuide::route_from(glm::dvec2 at) {
    if (driving()) {
        const glm::vec2 here(at);
        // A new route is wanted when there is none yet or when the vehicle is more than REROUTE_M
        // from the present one.
        const bool off = road_route_.size() < 2 || RideService::distance_to_polyline(road_route_, here) > REROUTE_M;
        const double now = now_s();
        if (off && now >= next_request_s_) {
            // Pushed back first: without a router the next try waits as long.
            next_request_s_ = now + REROUTE_S;
            // The callback keeps its own copy of the number, so a later request makes this one's
            // answer stale.
            const uint64_t token = ++token_;
            (void)ask_road_route(here, glm::vec2(destination_.xz), [this, token](std::vector<glm::vec2> points) {
                take_road_route(token, std::move(points));
            });
        }
        // The old road route stays in use while a new one is awaited; with none at all, the
        // straight line below serves meanwhile.
        if (road_route_.size() >= 2) {
            route_.assign(road_route_.begin(), road_route_.end());
            return;
        }
    }
    route_.resize(2);
    route_[0] = at;
    route_[1] = destination_.xz;
}

void GpsGuide::take_road_route(uint64_t token, std::vector<glm::vec2> points) {
    // An answer with fewer than two points leaves the present route as it is, and route_from() may
    // ask again once the delay has passed.
    if (token != token_ || !active_ || points.size() < 2) return;
    // Stored without drawing; the next step() puts it on the map.
    road_route_ = std::move(points);
}

}  // namespace game
