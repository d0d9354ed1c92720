// The runner's world operations: staging (transit held, kerb shapes, the sun's settings),
// measuring (render counts, speed samples, the speedometer) and a few places and walks.

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/sun_overrides.h"
#include "src/player/player.h"
#include "src/systems/tram_line.h"
#include "src/tram/contracts/guided_network.h"
#include "src/ui/speedometer.h"
#include "src/vehicles/vehicle_base.h"
#include "src/world/mission_lieux.h"
#include "src/world/mission_places.h"
#include "src/world/teleport_locations_data.h"

namespace game {

namespace {

constexpr const char* SUN_NAME = "Soleil";
constexpr const char* LOG = "ScenarioLauncher";

// A held network first parks its vehicles, when the node is a GuidedNetwork, and is then disabled.
// Letting go only gives the node its inherited process mode back; nothing here undoes the parking.
// A null node is skipped, so a scene without that network is accepted.
void hold_network(engine::SceneTree& tree, engine::Node* node, bool hold) {
    (void)tree;
    if (!node) return;
    if (hold) {
        if (auto* network = dynamic_cast<GuidedNetwork*>(node)) network->park_all();
        node->set_process_mode(engine::ProcessMode::disabled);
    } else {
        node->set_process_mode(engine::ProcessMode::inherit);
    }
}

// Depth first, the node before its children; the first match ends the search. A node that bears
// the name but is no Light3D does not match, and its children are still searched.
engine::Light3D* find_sun(engine::Node& node) {
    if (auto* light = dynamic_cast<engine::Light3D*>(&node); light && node.name() == SUN_NAME) return light;
    for (const auto& child : node.get_children()) {
        if (engine::Light3D* found = find_sun(*child)) return found;
    }
    return nullptr;
}

}  // namespace

// Trams are looked for in their group first and by registered name only when the group is empty;
// buses have the registered name alone.
void ScenarioLauncher::_hold_traffic(bool hold) {
    engine::SceneTree& t = *tree();
    hold_network(t, t.registered(GuidedNetwork::BUS_NODE), hold);
    engine::Node* trams = t.first_in_group<engine::Node>("tram_network");
    hold_network(t, trams ? trams : t.registered(GuidedNetwork::TRAM_NODE), hold);
}

// The answer holds just the shapes this call switched, not those already in the wanted state, so a
// caller that later puts them back does not touch shapes that something else had disabled.
std::vector<engine::ObjectRef<engine::CollisionShape3D>> ScenarioLauncher::_set_kerb_collision(bool on) {
    std::vector<engine::ObjectRef<engine::CollisionShape3D>> changed;
    for (engine::Node* body : tree()->nodes_in_group("building_colliders")) {
        auto* shape = dynamic_cast<engine::CollisionShape3D*>(body->find_child("Surfaces"));
        // With `on` false, a shape already disabled gives true == true and is skipped; with `on`
        // true, a shape already enabled gives false == false and is skipped too.
        if (!shape || shape->is_disabled() == !on) continue;
        shape->set_disabled(!on);
        changed.emplace_back(shape);
    }
    return changed;
}

// The six counts are draw calls, objects and primitives of the visible pass, then the same three
// of the shadow pass. Without a render server they are all zero, with no wait.
engine::Task<std::array<int, 6>> ScenarioLauncher::_frame_counts() {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) co_return std::array<int, 6>{};
    // Read before the wait, so that the statistics come after frames drawn since the call and
    // reflect what the scenario has just changed.
    const uint64_t start = rs->frames_drawn();
    // Four frames drawn; a renderer that draws nothing stops the wait after a second of frames.
    for (int i = 0; i < 60 && rs->frames_drawn() < start + 4; ++i) co_await engine::next_frame();
    const engine::render::RenderStats s = rs->viewport_get_stats(rs->main_viewport());
    co_return std::array<int, 6>{static_cast<int>(s.visible.draw_calls), static_cast<int>(s.visible.objects),
                                 static_cast<int>(s.visible.primitives), static_cast<int>(s.shadow.draw_calls),
                                 static_cast<int>(s.shadow.objects), static_cast<int>(s.shadow.primitives)};
}

void ScenarioLauncher::_apply_sun_overrides() {
    const std::string list = _user_arg(SunOverrides::OPTION);
    if (list.empty()) return;
    engine::Light3D* sun = find_sun(*tree()->root());
    if (!sun) {
        engine::log::warning(LOG, "pas de soleil dans la scène : réglages ignorés");
        return;
    }
    // The list is applied to a copy, which goes back to the light in one call. Refused entries are
    // only logged; they do not keep the others from being set.
    engine::render::LightSettings settings = sun->settings();
    const SunOverrideResult r = SunOverrides::apply(list, settings);
    sun->set_settings(settings);
    for (const std::string& refused : r.refused) engine::log::warning(LOG, refused);
    for (const SunOverride& o : r.applied) engine::log::report(engine::format("REGLAGE %s = %s", o.key.c_str(), o.value.c_str()));
}

// The second stop must come directly after the first, so the order of the names picks the
// direction of the line. The pointer returned is not owning: it is good only while a shared_ptr
// keeps that line alive.
const TramLine* ScenarioLauncher::_line_with_stops(std::span<const std::shared_ptr<const TramLine>> lines, std::string_view first,
                                                   std::string_view second) {
    for (const std::shared_ptr<const TramLine>& line : lines) {
        if (!line) continue;
        const std::vector<TramStop>& stops = line->stops;
        const auto it = std::find_if(stops.begin(), stops.end(), [&](const TramStop& s) { return s.name == first; });
        // The test of it + 1 has to come before its name is read: when the first stop is the
        // line's last one, there is no next element.
        if (it != stops.end() && it + 1 != stops.end() && (it + 1)->name == second) return line.get();
    }
    return nullptr;
}

// Points into line.stops, so the result must not outlive the line. Null when no stop has that
// exact name.
const TramStop* ScenarioLauncher::_stop(const TramLine& line, std::string_view stop_name) {
    for (const TramStop& s : line.stops) {
        if (s.name == stop_name) return &s;
    }
    return nullptr;
}

// Samples are (time, value) pairs in order of time. The values of the last `window` are kept, and
// at least `least` of them when there are that many. With times 0, 1, 2, 3, a window of 1.5 and
// least 3, the window alone keeps 2 and 3, and the minimum then adds 1.
std::vector<double> ScenarioLauncher::trailing_samples(const std::vector<std::pair<double, double>>& samples,
                                                       double window, size_t least) {
    if (samples.empty()) return {};
    const double last = samples.back().first;
    size_t first = samples.size();
    while (first > 0 && last - samples[first - 1].first <= window) --first;
    // The size is compared before subtracting because size_t would wrap below zero: two samples
    // with least 3 give index 0, hence both.
    first = std::min(first, samples.size() > least ? samples.size() - least : size_t{0});
    std::vector<double> out;
    for (size_t i = first; i < samples.size(); ++i) out.push_back(samples[i].second);
    return out;
}

// One sample per physics frame. The car is tested again after each wait because it can disappear
// in the meantime; the samples taken until then are still returned.
engine::Task<std::vector<double>> ScenarioLauncher::_drive_sampling(engine::ObjectRef<VehicleBase> car, double seconds) {
    std::vector<std::pair<double, double>> samples;
    const double t0 = _sim_time();
    while (car && _sim_time() - t0 < seconds) {
        samples.emplace_back(_sim_time(), SpeedometerMath::signed_kmh(car->linear_velocity(), car->global_transform().basis));
        co_await engine::physics_frame();
    }
    co_return trailing_samples(samples);
}

// The displayed speed has to lie between the lowest and highest of the recent samples and the
// present speed, widened by a tolerance. The first check also guards the null meter, which is read
// further down.
void ScenarioLauncher::_check_speedometer(const VehicleBase& car, const std::vector<double>& recent) {
    const auto* meter = tree()->first_in_group<Speedometer>(Speedometer::GROUP);
    if (!_check(meter && meter->visible() && meter->alpha() > 0.99, "compteur de vitesse affiché au volant")) return;
    const double now = SpeedometerMath::signed_kmh(car.linear_velocity(), car.global_transform().basis);
    double low = now;
    double high = now;
    for (const double v : recent) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // 15 % of the highest speed, but no less than 3 km/h: 7.5 at 50 km/h, and 3 at 10 km/h, where
    // 15 % would be 1.5.
    const double tol = std::max(3.0, 0.15 * high);
    const double shown = meter->shown_kmh();
    const std::string& gear = meter->gear_text();
    // Speeds are signed, so high > 3 demands that the car really went forward; a standing or
    // reversing car fails even if the meter agrees with it.
    _check(high > 3.0 && shown > low - tol && shown < high + tol && !gear.empty() && gear != "R" && gear != "N",
           engine::format("compteur : %.1f km/h affichés, vitesse réelle de %.1f à %.1f, rapport %s", shown, low, high,
                          gear.c_str()));
}

std::vector<nlohmann::ordered_json> ScenarioLauncher::teleport_places() {
    std::vector<nlohmann::ordered_json> out;
    for (const TeleportLocation& row : TeleportLocationsData::LOCATIONS) out.push_back(TeleportLocationsData::to_record(row));
    // Then every entrance of the mission places, named "<place>/<point>".
    for (const auto& [place_id, contents] : MissionPlaces::places()) {
        for (const std::string& point_id : MissionPlaces::point_ids(place_id, "entree")) {
            const std::string id = place_id + "/" + point_id;
            const glm::dvec2 ll = MissionLieux::lonlat("mp:" + id);
            const std::optional<MissionPoint> point = MissionPlaces::point(place_id, point_id);
            // An entrance without a point or with a longitude or latitude that is not finite is
            // left out, since JSON has no number for NaN or infinity.
            if (!point || !std::isfinite(ll.x) || !std::isfinite(ll.y)) continue;
            out.push_back({{"id", id}, {"name", point->nom}, {"lon", ll.x}, {"lat", ll.y},
                           {"height", TeleportLocationsData::DEFAULT_HEIGHT}});
        }
    }
    return out;
}

// Holds the forward key and turns the player towards the target at every physics frame. Only the
// distance on the ground plane counts, so a target on another level is reached once the player is
// within 0.8 m in x and z.
engine::Task<bool> ScenarioLauncher::_walk_to(engine::ObjectRef<Player> player, glm::vec3 target, double seconds) {
    const double t0 = _sim_time();
    bool reached = false;
    engine::input::Input::action_press("move_forward");
    while (player && _sim_time() - t0 < seconds) {
        const glm::vec3 p = player->global_position();
        const glm::vec2 d(target.x - p.x, target.z - p.z);
        if (glm::length(d) <= 0.8f) {
            reached = true;
            break;
        }
        // The remainder brings the difference into −π … π, so the player turns the short way: from
        // yaw −3.0 to 3.0 the raw 6.0 becomes about −0.28. Yaw 0 looks along −z, hence the two
        // minus signs.
        const double turn = std::remainder(std::atan2(-d.x, -d.y) - player->world_yaw(), 2.0 * 3.14159265358979);
        player->turn(static_cast<float>(turn));
        co_await engine::physics_frame();
    }
    // Reached after success, time-out and loss of the player alike; otherwise the key would stay
    // pressed for whatever runs next.
    engine::input::Input::action_release("move_forward");
    co_return reached;
}

}  // namespace game
