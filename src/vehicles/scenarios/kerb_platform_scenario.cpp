#include "src/vehicles/scenarios/kerb_platform_scenario.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/scene3d/node3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/rides/ride_router.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/traffic/parked_cars.h"
#include "src/tram/contracts/guided_network.h"
#include "src/vehicles/route_driver.h"
#include "src/vehicles/scenarios/drive_giratoire_scenario.h"
#include "src/vehicles/scenarios/drive_scenario_setup.h"
#include "src/vehicles/scenarios/roundabout_crossing.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

using S = KerbPlatformScenario;
constexpr double DEG = 3.14159265358979323846 / 180.0;

glm::dvec2 ground(glm::vec3 p) { return {p.x, p.z}; }

glm::dvec2 forward_of(const VehicleBase& car) {
    const glm::vec3 f = car.global_transform().basis[2];
    const glm::dvec2 flat(f.x, f.z);
    return glm::length(flat) > 1e-6 ? glm::normalize(flat) : glm::dvec2(0.0, 1.0);
}

void clear_parked_cars(glm::dvec2 at) {
    ParkedCars* layer = ParkedCars::current();
    if (!layer) return;
    const glm::vec3 p(static_cast<float>(at.x), static_cast<float>(SurfaceHeight::at(at)), static_cast<float>(at.y));
    for (const ParkedCar& c : layer->cars_near(p, static_cast<float>(S::CLEAR))) layer->_remove_car(c);
}

// The height of the world collider's top at xz, as a wheel's ray finds it (the car left out);
// NaN where it finds nothing.
double collider_at(const VehicleBase& car, glm::dvec2 xz) {
    if (!car.world()) return std::numeric_limits<double>::quiet_NaN();
    const engine::physics::BodyHandle self = car.body();
    const auto y = static_cast<float>(SurfaceHeight::at(xz));
    engine::physics::RayQuery q;
    q.from = {static_cast<float>(xz.x), y + 3.0F, static_cast<float>(xz.y)};
    q.to = {static_cast<float>(xz.x), y - 3.0F, static_cast<float>(xz.y)};
    q.filter.mask = VehicleBase::WORLD_LAYER;
    q.filter.exclude = {&self, 1};
    const auto hit = car.world()->cast_ray(q);
    return hit ? static_cast<double>(hit->point.y) : std::numeric_limits<double>::quiet_NaN();
}

// A sidewalk's kerb beside the car's lane: the first point off the carriageway across it, where
// the walkable ground steps up by a kerb, straight for a few metres either way. The kerb's point
// and the unit direction from the lane towards it.
struct Kerb {
    glm::dvec2 at{0.0};
    glm::dvec2 towards{0.0};
};

// Whether nothing but the ground stands in the car's way from `from` to `to`: rays at bumper and
// bonnet height along its middle and both flanks.
bool clear_way(const VehicleBase& car, glm::dvec2 from, glm::dvec2 to) {
    if (!car.world()) return false;
    const engine::physics::BodyHandle self = car.body();
    const glm::dvec2 dir = glm::normalize(to - from);
    const glm::dvec2 side(dir.y, -dir.x);
    for (const double off : {-S::HALF_WIDTH, 0.0, S::HALF_WIDTH}) {
        for (const double above : {0.45, 0.9}) {
            const glm::dvec2 a = from + side * off, b = to + side * off;
            engine::physics::RayQuery q;
            q.from = {static_cast<float>(a.x), static_cast<float>(collider_at(car, a) + above), static_cast<float>(a.y)};
            q.to = {static_cast<float>(b.x), static_cast<float>(collider_at(car, b) + above), static_cast<float>(b.y)};
            q.filter.mask = VehicleBase::WORLD_LAYER;
            q.filter.exclude = {&self, 1};
            if (!std::isfinite(q.from.y) || !std::isfinite(q.to.y) || car.world()->cast_ray(q)) return false;
        }
    }
    return true;
}

std::optional<Kerb> find_kerb(ScenarioLauncher& r, KerbProbes& probes, const VehicleBase& car, glm::dvec2 lane, glm::dvec2 along) {
    const glm::dvec2 across(along.y, -along.x);
    // The distance across the lane to the carriageway's edge, from a point along it.
    const auto edge = [&](glm::dvec2 start, glm::dvec2 dir) -> std::optional<double> {
        if (!probes.on_road(r, start)) return std::nullopt;
        for (double d = 0.0; d <= S::SEEK; d += S::SEEK_STEP) {
            if (!probes.on_road(r, start + dir * d)) return d - 0.5 * S::SEEK_STEP;
        }
        return std::nullopt;
    };
    // Along the lane, nearest first, each side of it.
    for (int k = 0; k <= 2 * S::SPOTS; ++k) {
        const glm::dvec2 from = lane + along * (S::SPOT_STEP * ((k + 1) / 2) * (k % 2 == 0 ? 1.0 : -1.0));
        for (const double side : {1.0, -1.0}) {
            const glm::dvec2 dir = across * side;
            const std::optional<double> d = edge(from, dir);
            if (!d) continue;
            const glm::dvec2 at = from + dir * *d;
            const double step = collider_at(car, at + dir * 0.6) - collider_at(car, at - dir * 0.6);
            if (!(step >= S::KERB_MIN && step <= S::KERB_MAX)) continue;
            bool straight = true;
            for (const double t : {-S::STRAIGHT, S::STRAIGHT}) {
                const std::optional<double> there = edge(from + along * t, dir);
                straight = straight && there && std::abs(*there - *d) < 0.3;
            }
            const glm::dvec2 heading = along * std::cos(S::KERB_ANGLE * DEG) + dir * std::sin(S::KERB_ANGLE * DEG);
            if (straight && clear_way(car, at - heading * S::RUN_IN, at + heading * S::PAST)) return Kerb{at, dir};
        }
    }
    return std::nullopt;
}

// The tram platform nearest a point: its outline's centre, the unit normal of its longest edge,
// and how far the outline reaches along that normal either way from the centre.
struct Platform {
    glm::dvec2 centre{0.0};
    glm::dvec2 normal{0.0};
    double reach_plus = 0.0;
    double reach_minus = 0.0;
    double top = 0.0;
};

std::optional<Platform> nearest_platform(glm::dvec2 around) {
    std::optional<Platform> best;
    double best_d = S::PLATFORM_SEARCH;
    for (const GlobalSlab& slab : SurfaceHeight::tram_platforms()) {
        if (slab.poly.size() < 3 || !slab.height) continue;
        glm::dvec2 c(0.0);
        for (const glm::dvec2 p : slab.poly) c += p;
        c /= static_cast<double>(slab.poly.size());
        const double d = glm::length(c - around);
        if (d >= best_d) continue;
        glm::dvec2 longest(0.0);
        for (size_t i = 0; i < slab.poly.size(); ++i) {
            const glm::dvec2 e = slab.poly[(i + 1) % slab.poly.size()] - slab.poly[i];
            if (glm::length(e) > glm::length(longest)) longest = e;
        }
        if (glm::length(longest) < 1e-6) continue;
        Platform p;
        p.centre = c;
        const glm::dvec2 a = glm::normalize(longest);
        p.normal = {a.y, -a.x};
        for (const glm::dvec2 q : slab.poly) {
            const double s = glm::dot(q - c, p.normal);
            p.reach_plus = std::max(p.reach_plus, s);
            p.reach_minus = std::max(p.reach_minus, -s);
        }
        p.top = slab.height(c);
        best = p;
        best_d = d;
    }
    return best;
}

// Drives the car at `kmh`, straight, for `seconds`, and reads its height and its speed along its
// up axis every physics tick.
engine::Task<S::Feel> drive_over(ScenarioLauncher& r, engine::ObjectRef<VehicleBase> car, double kmh, double seconds) {
    using engine::input::Input;
    std::vector<double> heights, up_speeds;
    const double tick = 1.0 / 60.0;
    for (double t = 0.0; t < seconds && car; t += tick) {
        heights.push_back(car->global_position().y);
        const glm::vec3 up = glm::normalize(car->global_transform().basis[1]);
        up_speeds.push_back(glm::dot(car->linear_velocity(), up));
        const double pedal = std::clamp((kmh / 3.6 - car->speed()) * 0.8 + 0.2, 0.0, 1.0);
        if (pedal > 0.0) Input::action_press(RouteDriver::ACCELERATE, static_cast<float>(pedal));
        else Input::action_release(RouteDriver::ACCELERATE);
        co_await engine::physics_frame();
    }
    RouteDriver::release();
    r._progress(S::NAME);
    co_return S::feel_of(heights, up_speeds);
}

// The tram network's tick off for as long as it lives.
struct TramsHeld {
    engine::ObjectRef<engine::Node> network;
    explicit TramsHeld(engine::Node* n) : network(n) {
        if (network) network->set_physics_process(false);
    }
    TramsHeld(const TramsHeld&) = delete;
    TramsHeld& operator=(const TramsHeld&) = delete;
    ~TramsHeld() {
        if (network) network->set_physics_process(true);
    }
};

void judge(ScenarioLauncher& r, const char* what, const S::Feel& f, double rise) {
    engine::log::report(engine::format("Scenario: %s : %.2f m/s vers le haut, puis %.2f m/s vers le bas, montée de %.2f m", what,
                                       f.up, f.down_after, f.rise));
    r._check(f.up >= S::UP_SPEED && f.down_after >= S::DOWN_SPEED,
             engine::format("%s : la caisse saute puis retombe (%.2f m/s vers le haut, puis %.2f m/s vers le bas)", what, f.up,
                            f.down_after));
    r._check(f.rise >= rise, engine::format("%s : la voiture monte la marche (%.2f m)", what, f.rise));
}

}  // namespace

S::Feel KerbPlatformScenario::feel_of(const std::vector<double>& heights, const std::vector<double>& up_speeds) {
    Feel f;
    if (heights.empty() || up_speeds.empty()) return f;
    const auto top = std::max_element(up_speeds.begin(), up_speeds.end());
    f.up = std::max(*top, 0.0);
    for (auto it = top; it != up_speeds.end(); ++it) f.down_after = std::max(f.down_after, -*it);
    // The climb: the most the car rose above the lowest it had been before.
    double low = heights.front();
    for (const double h : heights) {
        low = std::min(low, h);
        f.rise = std::max(f.rise, h - low);
    }
    return f;
}

engine::Task<void> KerbPlatformScenario::run(ScenarioLauncher& r) {
    engine::SceneTree* tree = r.tree();
    const engine::ObjectRef<Player> player(tree->first_in_group<Player>(Player::GROUP));
    if (!player) co_return r._fail("joueur introuvable");
    DriveScenarioSetup::traffic_off(*tree);
    r._clear_pedestrians();
    // The trams hold still meanwhile: one coming along the platform would meet the car.
    engine::Node* scene = tree->current_scene();
    const TramsHeld held(scene ? scene->find_child(GuidedNetwork::TRAM_NODE, true) : nullptr);
    const engine::ObjectRef<VehicleBase> car = co_await DriveScenarioSetup::test_car(r);
    if (!r._check(static_cast<bool>(car), "voiture d'essai sur la voie la plus proche du joueur")) co_return;
    auto* pilot = r.emplace_child<engine::Node3D>("Pilote");
    car->set_driver(pilot);
    co_await r._wait_sim(S::SETTLE_S);
    if (!car) co_return r._fail("voiture disparue");

    // 1. A kerb beside the car's lane, met at 30°.
    KerbProbes probes;
    const std::optional<Kerb> kerb = find_kerb(r, probes, *car.get(), ground(car->global_position()), forward_of(*car.get()));
    if (r._check(kerb.has_value(), "bordure droite d'un trottoir le long de la voie")) {
        engine::log::report(engine::format("Scenario: bordure en (%.1f, %.1f)", kerb->at.x, kerb->at.y));
        clear_parked_cars(kerb->at);
        const glm::dvec2 along = forward_of(*car.get());
        // The same heading find_kerb cleared the way for.
        const glm::dvec2 heading = along * std::cos(S::KERB_ANGLE * DEG) + kerb->towards * std::sin(S::KERB_ANGLE * DEG);
        DriveScenarioSetup::put_down(*car.get(), kerb->at - heading * S::RUN_IN, heading, 0.3);
        co_await r._wait_sim(S::SETTLE_S);
        if (!car) co_return r._fail("voiture disparue");
        judge(r, "bordure à 30°", co_await drive_over(r, car, S::KMH, S::DRIVE_S), S::KERB_RISE);
    }

    // 2. The long edge of the nearest tram platform, met square, from a side lower than its top.
    const std::optional<Platform> platform = nearest_platform(ground(player->global_position()));
    if (r._check(platform.has_value(), "quai de tram près du joueur") &&
        co_await r._wait_area(platform->centre, 60.0, "tuiles autour du quai de tram") && car) {
        // The lowest side beside the top, met where no held tram stands between the car and the
        // edge (the lines run every few minutes, so one often waits at the platform).
        std::optional<glm::dvec2> start;
        glm::dvec2 towards(0.0);
        double lowest = platform->top - S::PLATFORM_STEP;
        const glm::dvec2 along(-platform->normal.y, platform->normal.x);
        for (const double shift : S::PLATFORM_SHIFTS) {
            for (const double side : {1.0, -1.0}) {
                const glm::dvec2 out = platform->normal * side;
                const double reach = side > 0.0 ? platform->reach_plus : platform->reach_minus;
                const glm::dvec2 foot = platform->centre + along * shift + out * reach;
                const glm::dvec2 at = foot + out * S::RUN_IN;
                const double y = collider_at(*car.get(), at);
                if (!(y <= lowest) || !clear_way(*car.get(), at, foot + out * S::EDGE_GAP)) continue;
                lowest = y;
                start = at;
                towards = -out;
            }
        }
        if (r._check(start.has_value(), engine::format("un côté du quai plus bas que lui de %.1f m", S::PLATFORM_STEP))) {
            engine::log::report(engine::format("Scenario: quai de tram en (%.1f, %.1f), dessus à %.2f m, départ à %.2f m",
                                               platform->centre.x, platform->centre.y, platform->top, collider_at(*car.get(), *start)));
            clear_parked_cars(*start);
            DriveScenarioSetup::put_down(*car.get(), *start, towards, 0.3);
            co_await r._wait_sim(S::SETTLE_S);
            if (!car) co_return r._fail("voiture disparue");
            judge(r, "quai de tram", co_await drive_over(r, car, S::KMH, S::DRIVE_S), S::PLATFORM_RISE);
        }
    }

    // 3. The Pont-Morand roundabout's second crossing, where kerbs laid across its lanes stopped
    // a car dead: driven along its lane, the car must meet no kerb on the way.
    const RoundaboutPlace& morand = DriveGiratoireScenario::PLACES[S::ROUNDABOUT];
    const std::shared_ptr<const RoadGraph> graph = DriveGiratoireScenario::street_graph(*tree);
    if (r._check(graph != nullptr, "graphe des rues") && car &&
        co_await r._wait_area(TerrainManager::gps_to_world(morand.lon, morand.lat),
                              DriveGiratoireScenario::REACH + DriveGiratoireScenario::AREA_EXTRA, morand.name)) {
        const std::shared_ptr<RideRouter> router = RideRouter::create(graph);
        std::vector<glm::vec2> route = DriveGiratoireScenario::crossing_route(*router, morand, S::CROSSING);
        if (r._check(!route.empty(), engine::format("%s, traversée %d : un trajet", morand.name, S::CROSSING + 1)) && car) {
            const CrossingResult res = co_await RoundaboutCrossing::drive(
                r, car, std::move(route), engine::format("%s, traversée %d", morand.name, S::CROSSING + 1), probes);
            r._check(res.arrived, engine::format("%s, traversée %d : menée au bout", morand.name, S::CROSSING + 1));
        }
    }
    if (car) car->set_driver(nullptr);
    pilot->queue_free();
}

}  // namespace game
