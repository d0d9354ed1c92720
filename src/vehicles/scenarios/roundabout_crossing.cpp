/*
 * Drives a car along a route and judges whether a kerb stopped it dead, blocked it or tipped it
 * over. Each physics tick of the drive writes the car's speed and body contacts into the same slot
 * of two ring buffers, so that a loss of speed can be set against everything touched while it
 * lasted. The lists of touched names go through only_low, which decides whether trouble is charged
 * to a kerb or merely logged. KerbProbes adds the time spent off the carriageway, building one
 * KerbProbe per tile on first use and converting world positions to tile-local ones.
 */
#include "src/vehicles/scenarios/roundabout_crossing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/vehicle_body.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/systems/surface_height.h"
#include "src/systems/terrain_manager.h"
#include "src/vehicles/route_driver.h"
#include "src/vehicles/scenarios/drive_scenario_setup.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

constexpr double TICK = 1.0 / 60.0;
// At 1/60 s a tick, 12 ticks make 0.2 s. The loop counts in ticks and uses WINDOW just for its
// messages, so the two have to change together.
constexpr int WINDOW_TICKS = 12;   // ticks in RoundaboutCrossing::WINDOW
constexpr size_t TOUCHES = 4;      // contacts kept per tick (the car body reports as many)

// What the car's body touched over the last WINDOW_TICKS + 1 ticks: a loss of speed is judged on
// everything met while it lasted, not only on what still touches at its end (a pedestrian run
// over leaves every layer at once, a bounce parts the bodies).
struct TouchWindow {
    struct Touch {
        engine::physics::BodyHandle other;
        int shape = 0;
    };
    // One slot more than WINDOW_TICKS, because a loss over 12 ticks compares 13 samples, both ends
    // included.
    std::array<std::array<Touch, TOUCHES>, WINDOW_TICKS + 1> ticks{};
    std::array<size_t, WINDOW_TICKS + 1> counts{};

    void take(size_t slot, const VehicleBase& car) {
        // Emptied before the early return, so that a car without a valid body does not keep the
        // contacts written here 13 ticks ago.
        counts[slot] = 0;
        engine::physics::PhysicsWorld* world = car.world();
        if (!world || !world->is_valid(car.body())) return;
        for (const engine::physics::Contact& c : world->contacts(car.body())) {
            if (counts[slot] == TOUCHES) break;
            ticks[slot][counts[slot]++] = {c.other, c.other_shape};
        }
    }
};

glm::dvec2 ground(glm::vec3 p) { return {p.x, p.z}; }

glm::dvec2 forward_of(const VehicleBase& car) {
    const glm::vec3 z = car.global_transform().basis[2];
    const glm::dvec2 f(z.x, z.z);
    // A car standing on its nose or tail has almost no horizontal heading; +z then stands in, as
    // normalizing a zero vector would give NaN.
    return glm::length(f) > 1e-6 ? glm::normalize(f) : glm::dvec2(0.0, 1.0);
}

// The name a touched body goes by; a tile's collider is named after the shape touched.
std::string body_name(const engine::physics::PhysicsWorld& world, engine::physics::BodyHandle body, int shape) {
    auto* node = dynamic_cast<engine::Node*>(engine::Object::from_id(world.user_data(body)));
    // A body whose user data leads to no node is reported as a parked car.
    if (!node) return "voiture garée";
    auto* tile = dynamic_cast<engine::StaticBody3D*>(node);
    if (tile && tile->is_in_group("building_colliders")) {
        const auto& shapes = tile->shapes();
        const std::string name = shape >= 0 && static_cast<size_t>(shape) < shapes.size() && shapes[static_cast<size_t>(shape)]
                                     ? shapes[static_cast<size_t>(shape)]->name()
                                     : std::string("?");
        // Low shapes keep their bare name because only_low compares whole names; with the prefix a
        // kerb would no longer be recognised in the lists built by met and touched.
        return RoundaboutCrossing::only_low({name}) ? name : "bâtiment " + name;
    }
    return node->name();
}

double distance_to_route(glm::dvec2 p, const std::vector<glm::vec2>& route) {
    double best = 1e300;
    for (size_t i = 0; i + 1 < route.size(); ++i) {
        const glm::dvec2 a(route[i]), b(route[i + 1]);
        const glm::dvec2 ab = b - a;
        const double len2 = glm::dot(ab, ab);
        // The clamp keeps the nearest point on the segment: from (0,0) to (10,0), the point (12,3)
        // gets t = 1 and a distance of about 3.6. Two equal route points give len2 = 0, and t = 0
        // avoids dividing by it.
        const double t = len2 > 0.0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        best = std::min(best, glm::length(p - (a + ab * t)));
    }
    return route.size() == 1 ? glm::length(p - glm::dvec2(route.front())) : best;
}

// The names of what the window met, each once; a body gone since is named so.
std::vector<std::string> met(const TouchWindow& w, const VehicleBase& car) {
    std::vector<std::string> out;
    engine::physics::PhysicsWorld* world = car.world();
    if (!world) return out;
    for (size_t k = 0; k < w.ticks.size(); ++k) {
        for (size_t i = 0; i < w.counts[k]; ++i) {
            const TouchWindow::Touch& t = w.ticks[k][i];
            // The handles may be up to 12 ticks old, so each is checked before its name is looked
            // up.
            std::string name = world->is_valid(t.other) ? body_name(*world, t.other, t.shape) : std::string("corps disparu");
            if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "rien" : out;
}

}  // namespace

const KerbProbes::Entry* KerbProbes::entry_at(ScenarioLauncher& r, glm::dvec2 xz) {
    const glm::ivec2 key = SurfaceHeight::tile_key(xz);
    auto it = probes_.find({key.x, key.y});
    if (it == probes_.end()) {
        engine::map::MapStreamer* map = r._map();
        const engine::map::TileNode* tile = map ? map->tile_at(xz.x, xz.y) : nullptr;
        // Nothing is stored for a tile that is not loaded, so a later call tries again. Both
        // callers turn the null into false: such a tile reads as "not on the road" in on_road, but
        // also as "flank not off the road" in flank_off_road.
        if (!tile || !tile->is_loaded()) return nullptr;
        const glm::vec3 o = tile->global_position();
        // The probe keeps its own copy of the road points, in tile-local metres; the origin is
        // stored with it to convert each query.
        it = probes_.emplace(std::make_pair(key.x, key.y), Entry{KerbProbe::from_tile(tile->data()), {o.x, o.z}}).first;
    }
    return &it->second;
}

bool KerbProbes::flank_off_road(ScenarioLauncher& r, glm::dvec2 xz, glm::dvec2 forward) {
    const Entry* e = entry_at(r, xz);
    return e && e->probe.flank_off_road(glm::vec2(xz - e->origin), glm::vec2(forward));
}

bool KerbProbes::on_road(ScenarioLauncher& r, glm::dvec2 xz) {
    const Entry* e = entry_at(r, xz);
    // The origin is subtracted in double before narrowing to float, which keeps precision far from
    // the world's origin.
    return e && e->probe.on_road(glm::vec2(xz - e->origin));
}

std::vector<std::string> RoundaboutCrossing::touched(const VehicleBase& car) {
    std::vector<std::string> out;
    engine::physics::PhysicsWorld* world = car.world();
    if (!world || !world->is_valid(car.body())) return out;
    for (const engine::physics::Contact& c : world->contacts(car.body())) {
        std::string name = body_name(*world, c.other, c.other_shape);
        if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(std::move(name));
    }
    return out;
}

// An empty list gives true: a loss of speed or a stall with no body contact is charged to a kerb
// too, as when just the wheels meet it.
bool RoundaboutCrossing::only_low(const std::vector<std::string>& names) {
    return std::all_of(names.begin(), names.end(), [](const std::string& n) {
        return n == LOW_SHAPES[0] || n == LOW_SHAPES[1];
    });
}

std::string RoundaboutCrossing::whereabouts(const VehicleBase& car, const std::vector<glm::vec2>& route) {
    const glm::vec3 p = car.global_position();
    const glm::dvec2 xz = ground(p);
    const glm::dvec2 gps = TerrainManager::world_to_gps(xz);
    const double walkable = SurfaceHeight::at(xz);
    std::string wheels = "[";
    if (const engine::physics::VehicleBody* v = car.vehicle(); v && car.world()) {
        for (int i = 0; i < v->wheel_count(); ++i) {
            const engine::physics::WheelState w = v->wheel_state(i);
            if (i > 0) wheels += ", ";
            // The number after the name is the upward part of the contact normal: 1.00 on flat
            // ground, less on a slope or an edge.
            wheels += w.in_contact ? engine::format("%s %.2f", body_name(*car.world(), w.contact_body, 0).c_str(), w.contact_normal.y)
                                   : std::string("-");
        }
    }
    wheels += "]";
    if (car.is_drowning()) wheels += " (voiture à l'eau)";
    return engine::format("en %.6f, %.6f, à %.1f m du milieu de sa voie, surface %.2f m au-dessus du sol, caisse à %.2f m de la "
                          "surface, contre %s, roues %s",
                          gps.x, gps.y, distance_to_route(xz, route), walkable - SurfaceHeight::base_height(xz), p.y - walkable,
                          joined(touched(car)).c_str(), wheels.c_str());
}

engine::Task<CrossingResult> RoundaboutCrossing::drive(ScenarioLauncher& r, engine::ObjectRef<VehicleBase> car,
                                                       std::vector<glm::vec2> route, std::string label, KerbProbes& probes) {
    CrossingResult result;
    // Two points are the least that give a starting heading. A shorter route returns the default
    // result without recording a check.
    if (!car || route.size() < 2) co_return result;
    DriveScenarioSetup::put_down(*car.get(), glm::dvec2(route[0]), glm::dvec2(route[1] - route[0]), 0.6);
    co_await r._wait_sim(1.0);
    if (!car) co_return result;
    std::vector<glm::vec3> points;
    points.reserve(route.size());
    double length = 0.0;
    for (size_t i = 0; i < route.size(); ++i) {
        points.emplace_back(route[i].x, 0.0f, route[i].y);
        if (i > 0) length += glm::length(route[i] - route[i - 1]);
    }
    RouteDriver driver(std::move(points), SPEED);
    driver.lookahead = LOOKAHEAD;
    // Three times the ideal duration plus 15 s: a route worth 20 s at SPEED may take 75 s.
    const double budget = length / SPEED * 3.0 + 15.0;
    std::array<double, WINDOW_TICKS + 1> speeds{};
    TouchWindow touches;
    int samples = 0;
    double worst = 0.0;
    std::string worst_text;
    bool stalled = false;
    glm::dvec2 mark = ground(car->global_position());
    double since_mark = 0.0;
    double t = 0.0;
    for (; t < budget && car; t += TICK) {
        if (driver.step(*car.get())) {
            result.arrived = true;
            break;
        }
        const glm::vec3 v = car->linear_velocity();
        const double speed = std::hypot(v.x, v.z);
        // Speed and contacts must share this slot, so both are written before `samples` moves on.
        speeds[static_cast<size_t>(samples % (WINDOW_TICKS + 1))] = speed;
        touches.take(static_cast<size_t>(samples % (WINDOW_TICKS + 1)), *car.get());
        ++samples;
        const glm::dvec2 xz = ground(car->global_position());
        if (probes.flank_off_road(r, xz, forward_of(*car.get()))) result.off_road += TICK;
        // Read after the driver's step, so that slowing down on purpose is not taken for a blow.
        const bool braking = engine::input::Input::is_action_pressed(RouteDriver::BRAKE) ||
                             engine::input::Input::is_action_pressed(RouteDriver::HANDBRAKE);
        if (samples > WINDOW_TICKS && !braking) {
            // The current sample is number samples - 1, and the other end lies 12 before it. With
            // samples = 20 they sit in slots 6 and 7, slot 7 being the oldest and the next to be
            // overwritten.
            const double loss = speeds[static_cast<size_t>((samples - 1 - WINDOW_TICKS) % (WINDOW_TICKS + 1))] - speed;
            if (loss >= DROP) {
                const std::vector<std::string> during = met(touches, *car.get());
                const std::string where = whereabouts(*car.get(), route) + ", pendant la perte contre " + joined(during);
                engine::log::report(engine::format("Scenario:   %s : perte de %.1f m/s en %.1f s %s", label.c_str(), loss, WINDOW,
                                                   where.c_str()));
                // Each tick with such a loss is logged, but the check after the drive sees just
                // the worst one met against low shapes alone.
                if (only_low(during) && loss > worst) {
                    worst = loss;
                    worst_text = engine::format(" (perte de %.1f m/s en %.1f s %s)", loss, WINDOW, where.c_str());
                }
            }
        }
        since_mark += TICK;
        if (since_mark >= STALL_S) {
            // A long crossing tells the stall monitor that it still drives.
            r._progress(label);
            // Progress is judged once per STALL_S against the position at the last mark. The end
            // of the route is exempt: with 10 points a stall counts while the index is below 8.
            if (glm::length(xz - mark) < STALL_M && driver.index() < static_cast<int>(route.size()) - 2) {
                stalled = true;
                break;
            }
            mark = xz;
            since_mark = 0.0;
        }
        co_await engine::physics_frame();
    }
    // Comes before the test on the car, so the controls are let go even when the car vanished
    // during the drive.
    RouteDriver::release();
    if (!car) co_return result;
    // Position and contacts are read before the car is brought to rest below, so they describe how
    // the drive ended.
    const std::string where = whereabouts(*car.get(), route);
    const bool low = only_low(touched(*car.get()));
    if (car->world() && car->world()->is_valid(car->body())) {
        car->world()->set_linear_velocity(car->body(), glm::vec3(0.0f));
        car->world()->set_angular_velocity(car->body(), glm::vec3(0.0f));
    }
    const char* outcome = result.arrived ? "arrivée" : (stalled ? "bloquée" : "hors délai");
    engine::log::report(engine::format("Scenario:   %s : %s (%d points sur %d, %.0f s, %.1f s hors de la chaussée) %s", label.c_str(),
                                       outcome, driver.index() + 1, static_cast<int>(route.size()), t, result.off_road,
                                       result.arrived ? "" : where.c_str()));
    r._check(worst_text.empty(), engine::format("%s : pas d'arrêt net contre une bordure%s", label.c_str(), worst_text.c_str()));
    // The height of the car's unit up axis: 1 when level, 0 on its side, negative on its roof.
    const bool upright = car->global_transform().basis[1].y > UPRIGHT;
    // A stall against a building or another car is logged in the outcome but does not fail this
    // check.
    const bool kerb_stall = stalled && low && upright;
    r._check(!kerb_stall, engine::format("%s : pas de blocage contre une bordure%s", label.c_str(),
                                         kerb_stall ? (" (" + where + ")").c_str() : ""));
    // Fails when the car is tipped over with nothing but low shapes, or nothing at all, against
    // its body.
    r._check(upright || !low, engine::format("%s : voiture sur ses roues", label.c_str()));
    co_return result;
}

}  // namespace game
