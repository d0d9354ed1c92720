/*
 * Drives the car over one bridge and records what happens, then turns the record into checks.
 * Preparation goes from the deck record to the lines free of obstacles, then to a run-up at either
 * end, and each step needs the result of the one before. While the throttle is held, a tick after
 * each physics frame steers, updates the shared findings in f_ and says whether to go on. The
 * findings are judged only once driving has ended. The car and the pedestrian are looked up again
 * at each use, because either can vanish during a wait.
 */
#include "src/essais/scenarios/bridge_crossing_run.h"

#include <glm/geometric.hpp>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_base.h"
#include "src/npc/pedestrian_scenes.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/surface_height.h"
#include "src/systems/water_map.h"
#include "src/systems/water_zones.h"
#include "src/traffic/parked_cars.h"
#include "src/vehicles/route_driver.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

constexpr double TICK = 1.0 / 60.0;                   // s, one physics tick
// Half sizes: the box is 2 m wide, 1.2 m high and 1 m long in the direction of the line.
constexpr glm::vec3 PROBE_HALF{1.0f, 0.6f, 0.5f};     // m, the car-sized box of the line test
// Without this gap the box would touch the very surface it stands on and each line would seem
// blocked.
constexpr double PROBE_LIFT = 0.15;                   // m between the surface and the box's bottom
constexpr double SURFACE_PROBE = 2.0;                 // m above and below the deck's height

engine::physics::PhysicsWorld* physics() { return engine::World3D::current().physics; }

glm::dvec2 ground(glm::vec3 p) { return {p.x, p.z}; }

std::string node_name(const engine::Node* n) { return n ? n->name() : std::string("?"); }

// Parked cars have their boxes only near the camera, which still stands where the car was:
// the boxes around a run-up are made before it is tested, or its rays would pass through them.
void solid_parked_cars_around(glm::dvec2 p) {
    if (ParkedCars* parked = ParkedCars::current()) {
        parked->refresh(glm::vec3(static_cast<float>(p.x), static_cast<float>(SurfaceHeight::at(p)), static_cast<float>(p.y)));
    }
}

}  // namespace

BridgeCrossingRun::BridgeCrossingRun(ScenarioLauncher& runner, VehicleBase& car, std::string qid, std::string name)
    : runner_(runner), car_(&car), qid_(std::move(qid)), name_(std::move(name)) {}

// Slides a car-sized box along the line and answers false at the first overlap. Without a physics
// world or a car nothing can be proved, so the line counts as blocked.
bool BridgeCrossingRun::clear_line(glm::dvec2 a, glm::dvec2 b, const std::function<double(glm::dvec2)>& height,
                                   bool onto_collider) const {
    engine::physics::PhysicsWorld* world = physics();
    auto* car = dynamic_cast<VehicleBase*>(car_.get());
    if (!world || !car) return false;
    const std::array<engine::physics::BodyHandle, 1> self{car->body()};
    const glm::dvec2 ab = b - a;
    // Rounded up so that a step is never longer than the 1 m box and no gap is left between two
    // positions: 7.3 m gives 8 steps of about 0.91 m, hence 9 boxes. The minimum of 1 avoids
    // dividing by zero when a equals b.
    const int n = std::max(static_cast<int>(std::ceil(glm::length(ab))), 1);
    const float yaw = static_cast<float>(std::atan2(ab.x, ab.y));
    std::array<engine::physics::OverlapHit, 8> hits{};
    for (int i = 0; i <= n; ++i) {
        const glm::dvec2 p = a + ab * (static_cast<double>(i) / n);
        double surface = height(p);
        // The collider's own height replaces the computed one where the ray meets something; where
        // it meets nothing within the probe's reach, the computed height stands.
        if (onto_collider) {
            engine::physics::RayQuery ray{glm::vec3(p.x, surface + SURFACE_PROBE, p.y), glm::vec3(p.x, surface - SURFACE_PROBE, p.y), {}};
            ray.filter.exclude = self;
            if (const auto hit = world->cast_ray(ray)) surface = hit->point.y;
        }
        engine::physics::OverlapQuery q;
        q.shape = engine::physics::QueryShape::box(PROBE_HALF);
        q.pose.position = glm::vec3(p.x, surface + PROBE_LIFT + PROBE_HALF.y, p.y);
        q.pose.rotation = glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f));
        q.filter.mask = engine::physics::layer_bit(1);
        // The car may itself be standing on the line being tested, so its own body must not count
        // as an obstacle.
        q.filter.exclude = self;
        if (world->overlap(q, hits) > 0) return false;
    }
    return true;
}

// The box is set on the collider because a deck surface slightly above the recorded height would
// otherwise be taken for an obstacle.
bool BridgeCrossingRun::clear_deck_line(const DeckRecord& deck, glm::dvec2 a, glm::dvec2 b) const {
    return clear_line(a, b, [&deck](glm::dvec2 p) { return BridgeDecks::height_on(deck, p); }, true);
}

// Two rays, at 0.5 m and 1.2 m above the ground at both ends, rule out most blocked run-ups before
// the slower row of boxes. They run straight from end to end, so a rise of the ground between the
// two also blocks them.
bool BridgeCrossingRun::clear_path(glm::dvec2 a, glm::dvec2 b) const {
    engine::physics::PhysicsWorld* world = physics();
    auto* car = dynamic_cast<VehicleBase*>(car_.get());
    if (!world || !car) return false;
    const std::array<engine::physics::BodyHandle, 1> self{car->body()};
    const double ha = SurfaceHeight::at(a);
    const double hb = SurfaceHeight::at(b);
    for (const double up : {0.5, 1.2}) {
        engine::physics::RayQuery ray{glm::vec3(a.x, ha + up, a.y), glm::vec3(b.x, hb + up, b.y), {}};
        ray.filter.exclude = self;
        if (world->cast_ray(ray)) return false;
    }
    // A ray that starts inside a body does not meet it: a car parked where the run-up starts, or
    // standing beside its middle line, is only found by the car-sized box. The box stands on the
    // walkable surface itself, not on the first collider below the probe (a parked car's roof).
    return clear_line(a, b, [](glm::dvec2 p) { return SurfaceHeight::at(p); }, false);
}

bool BridgeCrossingRun::over_water(glm::dvec2 p, double y) const {
    const WaterZones* zones = runner_.tree() ? WaterZones::find(*runner_.tree()) : nullptr;
    return zones && zones->map().is_over_water(glm::dvec3(p.x, y, p.y));
}

// The order sets the preference: offsets as given, then the two ends, then the run-ups from
// longest to shortest. A 12 m run-up on the first offset is thus taken before a 40 m one on the
// next.
std::optional<BridgeCrossingRun::Start> BridgeCrossingRun::find_start(const DeckRecord& deck,
                                                                      const std::vector<double>& offsets) const {
    const DeckFrame f = DeckFrame::of(deck);
    for (const double o : offsets) {
        // Both ends use the same offset along f.w, so the second entry is the same checked line
        // driven the other way.
        const std::array<Start, 2> ends{Start{{}, deck.a + f.w * o, f.u}, Start{{}, deck.b + f.w * o, -f.u}};
        for (Start s : ends) {
            for (const double back : BridgeCrossing::RUN_UPS) {
                s.start = s.entry - s.dir * back;
                solid_parked_cars_around((s.start + s.entry) * 0.5);
                if (!over_water(s.start, 0.0) && clear_path(s.start, s.entry)) return s;
            }
        }
    }
    return std::nullopt;
}

void BridgeCrossingRun::place_car(const Start& s) {
    auto* car = dynamic_cast<VehicleBase*>(car_.get());
    if (!car) return;
    // Placed 1 m above the surface so that the wheels do not start inside it; the wait that
    // follows in play gives the car time to drop and settle.
    const double y = SurfaceHeight::at(s.start) + 1.0;
    car->place_at(glm::dvec3(s.start.x, y, s.start.y), std::atan2(s.dir.x, s.dir.y));
}

void BridgeCrossingRun::spawn_pedestrian(const Start& s) {
    if (!runner_.tree()) return;
    // On a 40 m run-up this is 24 m from the car and 16 m before the deck, so the car has already
    // gained speed when it arrives.
    const glm::dvec2 p = s.start + (s.entry - s.start) * BridgeCrossing::PEDESTRIAN_AT;
    const glm::vec3 ground_point(static_cast<float>(p.x), 1e4f, static_cast<float>(p.y));
    // The height of ground_point serves the ground query only; the pedestrian stands 5 cm above
    // the height returned.
    const glm::vec3 at(ground_point.x, static_cast<float>(ScenarioLauncher::_drawn_ground(ground_point) + 0.05), ground_point.z);
    NPCBase* npc = PedestrianScenes::spawn_facing(*runner_.tree(), at,
                                                  glm::vec3(static_cast<float>(s.start.x), at.y, static_cast<float>(s.start.y)));
    // No pedestrian leaves npc_ empty, so the hit is never recorded and judge reports that check
    // as failed.
    if (!npc) return;
    npc->set_idle_time(120.0, 120.0);
    npc->pin();
    npc_ = engine::ObjectRef<engine::Node3D>(npc);
}

bool BridgeCrossingRun::flying() const {
    auto* car = dynamic_cast<VehicleBase*>(car_.get());
    return car && !car->any_wheel_on_ground();
}

// Text for the trace: the bodies in contact with the car, as parent/body. A contact whose user
// data leads to no node appears as ?/?, and no contact gives [].
std::string BridgeCrossingRun::touching() const {
    auto* car = dynamic_cast<VehicleBase*>(car_.get());
    engine::physics::PhysicsWorld* world = physics();
    if (!car || !world || !world->is_valid(car->body())) return "[]";
    std::string out = "[";
    for (const engine::physics::Contact& c : world->contacts(car->body())) {
        const auto* body = dynamic_cast<engine::Node*>(engine::Object::from_id(world->user_data(c.other)));
        if (out.size() > 1) out += ", ";
        out += body ? node_name(body->parent()) + "/" + body->name() : std::string("?/?");
    }
    return out + "]";
}

// One step of observation and steering. False ends the drive, either because the car is gone or
// because it is past the far end; the time limit is kept by the caller.
bool BridgeCrossingRun::tick(const DeckRecord& deck, const Start& s, double t, double delta) {
    auto* car = dynamic_cast<VehicleBase*>(car_.get());
    if (!car) return false;
    // An empty list means that no kerbs are being held off, so the tick must leave them solid.
    if (!runner_._kerbs_off.empty()) {
        // Kerbs that something turned back on are off again at once.
        for (auto& shape : runner_._set_kerb_collision(false)) runner_._kerbs_off.push_back(std::move(shape));
    }
    const glm::vec3 pos = car->global_position();
    const glm::vec3 vel = car->linear_velocity();
    const double hspeed = std::hypot(vel.x, vel.z);
    f_.top_speed = std::max(f_.top_speed, static_cast<double>(glm::length(vel)));
    // Has to be read before f_.flight is updated below: the two values together show the single
    // tick on which the wheels leave the ground.
    const bool was_flying = f_.flight > 0.0;
    const bool flies = flying();
    f_.flight = flies ? f_.flight + delta : 0.0;
    f_.longest = std::max(f_.longest, f_.flight);
    const glm::dvec2 rel = ground(pos) - s.entry;
    const double along = glm::dot(rel, s.dir);
    // Positive on the side of (dir.y, −dir.x). With dir (0, 1), a car at (2, 30) from the entry is
    // 30 m along and 2 m aside.
    const double lateral = rel.x * s.dir.y - rel.y * s.dir.x;
    const double deck_h = BridgeDecks::height_on(deck, ground(pos));
    if (t >= next_trace_) {
        next_trace_ += BridgeCrossing::TRACE_EVERY;
        f_.trace.push_back(engine::format("t=%.1f le long %.0f m, écart %.1f m, y %.2f (tablier %.2f), %.0f km/h %s", t, along,
                                          lateral, pos.y, deck_h, glm::length(vel) * 3.6, touching().c_str()));
    }
    // Counted once per flight, on its first tick. Slow hops and the joints at the deck's ends are
    // left out: on a 200 m deck only take-offs between 2 m and 198 m count.
    if (flies && !was_flying && hspeed > BridgeCrossing::TAKEOFF_SPEED && along > BridgeCrossing::TAKEOFF_END &&
        along < deck.length - BridgeCrossing::TAKEOFF_END) {
        const double behind = BridgeDecks::height_on(deck, ground(pos) - s.dir * BridgeCrossing::SLOPE_BACK);
        // Slope in the direction of travel, so it is also right when the deck is driven from b to
        // a: 10.00 m here and 9.85 m three metres back give 0.05.
        const double slope = (deck_h - behind) / BridgeCrossing::SLOPE_BACK;
        ++f_.takeoffs;
        f_.worst_angle = std::max(f_.worst_angle, BridgeCrossing::takeoff_angle(vel.y, hspeed, slope));
    }
    // Once seen, the hit stays recorded, even if the pedestrian's node disappears before the end.
    if (!f_.hit) {
        if (const auto* npc = dynamic_cast<const NPCBase*>(npc_.get()); npc && npc->is_in_state("Dead")) f_.hit = true;
    }
    // The lowest height stays unset until the car is first over water, which lets judge tell a
    // bridge without water from a very low crossing.
    if (over_water(ground(pos), pos.y)) {
        f_.lowest_over_water = std::min(f_.lowest_over_water.value_or(1e300), static_cast<double>(pos.y));
    }
    // The aim moves with the car but stays on the line, so a deviation is corrected gently: 4 m
    // aside with 20 m ahead asks for about 11°.
    const glm::dvec2 aim = s.entry + s.dir * (along + BridgeCrossing::AIM_AHEAD);
    RouteDriver::steer_towards(*car, glm::vec3(aim.x, pos.y, aim.y));
    if (along > deck.length + BridgeCrossing::PAST_END) {
        f_.crossed = true;
        return false;
    }
    return true;
}

// The checks are independent and all are made, even after a failure; the trace is printed for
// those on the crossing and on the car's posture, where it shows where things went wrong.
void BridgeCrossingRun::judge(const Start& s) {
    auto* car = dynamic_cast<VehicleBase*>(car_.get());
    const auto print_trace = [&] {
        std::string text = "Scenario: trace de la traversée";
        for (const std::string& line : f_.trace) text += "\n  " + line;
        engine::log::report(text);
    };
    if (!runner_._check(f_.crossed, engine::format("%s traversé (%.0f km/h max)", name_.c_str(), f_.top_speed * 3.6))) {
        print_trace();
    }
    const double lowest = f_.lowest_over_water.value_or(1e300);
    // A run that never was over water passes, and its message then shows 0.0.
    runner_._check(!f_.lowest_over_water || lowest > WaterMap::LOIRE_LEVEL + BridgeCrossing::ABOVE_RIVER,
                   engine::format("sur le tablier au-dessus de la Loire (%.1f m au plus bas)",
                                  f_.lowest_over_water ? lowest : 0.0));
    // The vertical part of the car's up axis is 1 when level and 0 on its side; the limit of 0.8
    // is a tilt of about 37°. A car that is gone gives 0 and fails.
    const double up = car ? car->global_transform().basis[1].y : 0.0;
    if (!runner_._check(up > BridgeCrossing::UPRIGHT, "la voiture reste sur ses roues")) print_trace();
    runner_._check(f_.worst_angle < BridgeCrossing::MAX_TAKEOFF,
                   engine::format("%d décollage(s), écart max %.1f° avec la pente du tablier", f_.takeoffs, f_.worst_angle));
    if (!runner_._check(f_.hit, "passant sur la trajectoire renversé par la voiture lancée")) {
        if (const auto* npc = dynamic_cast<const NPCBase*>(npc_.get())) {
            const glm::vec3 p = npc_->global_position();
            const glm::dvec2 rel = ground(p) - s.entry;
            engine::log::report(engine::format("Scenario: passant à (%.1f, %.1f) (y %.2f), %.1f m de la ligne, état %s", p.x, p.z, p.y,
                                             std::abs(rel.x * s.dir.y - rel.y * s.dir.x),
                                             std::string(npc->current_state()).c_str()));
        }
    }
}

engine::Task<void> BridgeCrossingRun::play() {
    const DeckRecord* deck = BridgeDecks::by_wikidata(qid_);
    if (!runner_._check(deck != nullptr, engine::format("%s chargé", name_.c_str()))) co_return;
    // The area must be there before any line is tested, since missing colliders would make each
    // line look clear. The 150 m beyond half the length takes in the longest run-up at either end:
    // a 200 m deck asks for a radius of 250 m.
    if (!co_await runner_._wait_area(deck->rect.center(), deck->length / 2.0 + 150.0, name_)) co_return;
    const std::optional<double> mid = BridgeCrossing::deck_middle_offset(*deck);
    if (!runner_._check(mid.has_value(), engine::format("%s : une ligne droite reste sur le tablier", name_.c_str()))) co_return;
    const DeckFrame f = DeckFrame::of(*deck);
    std::vector<double> lines;
    for (const double o : BridgeCrossing::candidate_offsets(*mid, BridgeCrossing::corridor_half_width(*deck, *mid))) {
        // Tested from end to end of the deck, so a line kept here can be entered from either side.
        if (clear_deck_line(*deck, deck->a + f.w * o, deck->b + f.w * o)) lines.push_back(o);
    }
    if (!runner_._check(!lines.empty(), engine::format("%s : une ligne de course dégagée sur le tablier", name_.c_str()))) co_return;
    const std::optional<Start> start = find_start(*deck, lines);
    if (!runner_._check(start.has_value(), engine::format("élan dégagé vers %s", name_.c_str()))) co_return;
    place_car(*start);
    spawn_pedestrian(*start);
    co_await runner_._wait_sim(1.0);
    engine::input::Input::action_press(RouteDriver::ACCELERATE, 1.0f);
    double t = 0.0;
    // The clock adds fixed ticks rather than reading real time, so a slow machine gets the same 25
    // s of driving. The wait comes first in the loop so that each tick sees the state after a
    // physics step.
    while (t < BridgeCrossing::TIME_LIMIT && car_) {
        co_await engine::physics_frame();
        t += TICK;
        if (!tick(*deck, *start, t, TICK)) break;
    }
    // Reached however the loop ends, so the throttle does not stay pressed for the next scenario.
    RouteDriver::release();
    // The capture is started and not awaited here; judging goes on at once.
    runner_.start(runner_._capture(BridgeCrossing::capture_name(name_)));
    judge(*start);
    // Removed only after judge, which still reads the pedestrian's position and state when the hit
    // is missing.
    if (npc_) npc_->queue_free();
    engine::log::report(engine::format("Scenario: %s, plus long vol %.2f s", name_.c_str(), f_.longest));
}

}  // namespace game
