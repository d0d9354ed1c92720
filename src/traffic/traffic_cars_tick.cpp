// TrafficCars: the physics tick and the frame's drawing.

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/scene3d/camera3d.h"
#include "src/npc/contracts/dodging_pedestrian.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/contracts/world_clock.h"
#include "src/traffic/traffic_cars.h"
#include "src/traffic/traffic_step_aside.h"
#include "src/traffic/traffic_view.h"
#include "src/vehicles/car_look.h"
#include "src/vehicles/contracts/drivable_car.h"
#include "src/vehicles/vehicle_base.h"

namespace game {

namespace {

double usec_since(int64_t start) { return static_cast<double>(engine::os::Clock::now_usec() - start); }

}  // namespace

// Freezing stops the simulation here but not the drawing in _process(), so frozen cars stay
// visible. Without a current camera no tick runs, as the whole simulation is centred on it.
void TrafficCars::_physics_process(double delta) {
    if (!ready_all_ || !sim_ || !enabled_ || frozen_) return;
    const engine::Camera3D* cam = engine::Camera3D::current();
    if (!cam) return;
    const int64_t start = engine::os::Clock::now_usec();
    view_ = CameraView::of(*cam);
    tick(delta, view_->position(), &*view_);
    const double spent = usec_since(start);
    tick_usec_ += spent;
    worst_tick_usec_ = std::max(worst_tick_usec_, spent);
    ++ticks_run_;
}

void TrafficCars::_process(double /*delta*/) {
    if (!ready_all_ || !sim_ || !enabled_) return;
    const engine::Camera3D* cam = engine::Camera3D::current();
    if (!cam) return;
    const int64_t start = engine::os::Clock::now_usec();
    draw(cam->global_transform().origin);
    prof_draw_ += usec_since(start);
}

void TrafficCars::draw(glm::vec3 c) {
    if (!sim_) return;
    drawing_.draw(*sim_, c, {ranges_.near, ranges_.mid, ranges_.far});
}

// The order matters: obstacles are refreshed before the cars step, bodies are placed after cars
// have moved, appeared or gone, and impacts are tested on that final state. The view is borrowed,
// so tick_view_ is cleared again at the end.
void TrafficCars::tick(double delta, glm::vec3 c, const CameraView* view) {
    if (!sim_) return;
    tick_view_ = view;
    priority_.watch(*sim_);
    int64_t t0 = engine::os::Clock::now_usec();
    clock_acc_ += delta;
    if (clock_acc_ >= CLOCK_PERIOD) {
        // The exact zero left here is also a signal: measure_roads_ahead(), later in this tick,
        // reads it as "the clock was just read".
        clock_acc_ = 0.0;
        _update_clock();
    }
    obstacle_acc_ += delta;
    if (obstacle_acc_ >= OBSTACLE_PERIOD) {
        obstacle_acc_ = 0.0;
        // This refills standing_, which the step-aside pass uses straight after. Between two
        // refreshes the simulation keeps the obstacles of the last one.
        collect_obstacles(c);
        TrafficStepAside::run(*sim_, standing_, [this](const TrafficCar& car) -> const engine::Node3D* {
            return bodies_ ? bodies_->body_of(car.id) : nullptr;
        });
    }
    measure_roads_ahead(c);
    prof_obstacles_ += usec_since(t0);
    t0 = engine::os::Clock::now_usec();
    sim_->step(delta, c);
    prof_sim_ += usec_since(t0);
    t0 = engine::os::Clock::now_usec();
    spawn_and_despawn(delta, c, view);
    prof_spawn_ += usec_since(t0);
    t0 = engine::os::Clock::now_usec();
    if (bodies_) bodies_->place(*sim_, c, ranges_.collide);
    impact_check();
    play_horns();
    prof_bodies_ += usec_since(t0);
    update_night();
    if (options_.trace_bus) bus_trace_.after_tick(tree(), *sim_);
    if (options_.profile) profile_tick();
    tick_view_ = nullptr;
}

// Walks a square grid of cells around the camera, a few cells per tick, and asks for the height of
// edges that have none yet, which spreads the cost over many ticks.
void TrafficCars::measure_roads_ahead(glm::vec3 c) {
    const RoadGraph& g = sim_->graph();
    const float reach = sim_->radii().despawn + OBSTACLE_EXTRA;
    // The extra one puts sample points on both borders of the square: a reach of 200 with cells of
    // 50 gives 8 + 1 = 9 per side, so 81 cells.
    const int side = static_cast<int>(std::ceil(2.0F * reach / RoadGraph::CELL)) + 1;
    if (!measuring_) {
        // Again once the camera has moved, or when the clock is read (roads on ground that was
        // still loading at the last pass).
        if (glm::distance(c, measured_at_) < MEASURE_MOVE && measure_cell_ > 0 && clock_acc_ > 0.0) return;
        measuring_ = true;
        measured_at_ = c;
        measure_cell_ = 0;
    }
    // Taken from the position noted at the start of the pass, not from c, so a moving camera does
    // not shift the grid halfway through.
    const glm::vec2 corner(measured_at_.x - reach, measured_at_.z - reach);
    for (int k = 0; k < MEASURE_CELLS; ++k, ++measure_cell_) {
        if (measure_cell_ >= side * side) {
            measuring_ = false;
            return;
        }
        // The cell number unrolls row by row: with 9 per side, cell 21 is column 3, row 2.
        const glm::vec2 p = corner + glm::vec2(static_cast<float>(measure_cell_ % side), static_cast<float>(measure_cell_ / side)) *
                                         RoadGraph::CELL;
        for (const int e : g.edges_near(p)) {
            if (g.e_heights(e).empty()) (void)sim_->edge_height(e, 0.0F);
        }
    }
}

namespace {

// Half the length of a real car's body; 0 for anything else that stands in the traffic's way.
float body_half_length(const engine::Node3D& n) {
    const auto* car = dynamic_cast<const VehicleBase*>(&n);
    const std::optional<glm::vec3> half = car ? car->box_half_extents() : std::nullopt;
    return half ? half->z : 0.0F;
}

}  // namespace

// Rebuilds the obstacle list from scratch and hands it to the simulation at the end. The player's
// group must come first, because it finds the vehicle that the later vehicle pass marks as the
// player's.
void TrafficCars::collect_obstacles(glm::vec3 c) {
    obstacles_.clear();
    standing_.clear();
    sim_->clear_obstacles();
    engine::SceneTree* t = tree();
    if (!t) return;
    const float reach = sim_->radii().despawn + OBSTACLE_EXTRA;
    const auto within = [&](glm::vec3 p) { return glm::distance(p, c) <= reach; };
    const engine::Node3D* player_vehicle = nullptr;
    t->for_each_in_group<engine::Node3D>(PlayerCharacter::GROUP, [&](engine::Node3D& n) {
        const auto* pc = dynamic_cast<const PlayerCharacter*>(&n);
        // Noted before the visibility test, so the player's car is recognised even while the
        // player's own node is hidden.
        if (pc && pc->is_driving()) player_vehicle = pc->current_vehicle();
        if (!n.is_visible_in_tree() || (pc && pc->riding_tram())) return;
        obstacles_.push_back({n.global_transform().origin, PLAYER_HALF, true, false, false, n.instance_id()});
    });
    t->for_each_in_group<engine::Node3D>("npc", [&](engine::Node3D& n) {
        // Added before the distance and visibility tests, so standing_ also holds pedestrians that
        // do not become obstacles.
        if (auto* d = dynamic_cast<DodgingPedestrian*>(&n)) standing_.push_back(d);
        const glm::vec3 p = n.global_transform().origin;
        if (!n.is_visible_in_tree() || !within(p)) return;
        obstacles_.push_back({p, NPC_HALF, false, false, false, n.instance_id()});
    });
    t->for_each_in_group<engine::Node3D>(TrafficBody::GROUP, [&](engine::Node3D& n) {
        // The traffic's own bodies are in this group too; entering them would put simulated cars
        // in their own way.
        if (dynamic_cast<const TrafficBody*>(&n) || !n.is_visible_in_tree()) return;
        const glm::vec3 p = n.global_transform().origin;
        if (!within(p)) return;
        const auto* d = dynamic_cast<const DrivableCar*>(&n);
        const bool player = d && d->is_occupied() && &n == player_vehicle;
        obstacles_.push_back({p, VEHICLE_HALF, player, false, false, n.instance_id()});
        // A real car is longer than it is wide: its two ends stand in the way too, for the
        // cars that turn close past its front or its back.
        const float ends = body_half_length(n) - VEHICLE_HALF;
        // A node that is no vehicle has a half length of 0 and so fails this test. If VEHICLE_HALF
        // were 1.0, a half length of 2.2 would put the two extra points 1.2 m ahead and behind,
        // reaching just to the bumpers.
        if (ends > 0.3F) {
            glm::vec3 fwd = n.global_transform().basis[2];
            fwd.y = 0.0F;
            // A car standing on its nose or tail has almost no heading on the ground, and
            // normalising it would divide by nearly zero.
            if (glm::length(fwd) > 1e-4F) {
                fwd = glm::normalize(fwd) * ends;
                obstacles_.push_back({p + fwd, VEHICLE_HALF, player, false, false, n.instance_id()});
                obstacles_.push_back({p - fwd, VEHICLE_HALF, player, false, false, n.instance_id()});
            }
        }
    });
    t->for_each_in_group<engine::Node3D>("buses", [&](engine::Node3D& n) {
        const glm::vec3 p = n.global_transform().origin;
        if (!n.is_visible_in_tree() || !within(p)) return;
        obstacles_.push_back({p, BIG_HALF, false, false, true, n.instance_id()});
    });
    // A running tram stands in the way along each of its sections: its middle and both ends.
    priority_.for_each_tram_section([&](glm::vec3 centre, glm::vec3 axis, float length) {
        if (!within(centre)) return;
        const glm::vec3 half = axis * (0.5F * length);
        // A section 10 m long gives points at -5, 0 and +5 m along its axis. Their owner is 0
        // because no node is at hand here.
        for (const glm::vec3 p : {centre - half, centre, centre + half}) {
            obstacles_.push_back({p, BIG_HALF, false, false, true, 0});
        }
    });
    for (const TrafficObstacle& o : obstacles_) sim_->add_obstacle(o.p, o.half, o.player, o.zone, o.priority, o.owner);
}

// Removal and spawning run on separate timers, but _release_removed() is called on each path, so
// it happens every tick.
void TrafficCars::spawn_and_despawn(double delta, glm::vec3 c, const CameraView* view) {
    const glm::vec3 ground(c.x, 0.0F, c.z);
    despawn_acc_ += delta;
    if (despawn_acc_ >= DESPAWN_PERIOD) {
        despawn_acc_ = 0.0;
        sim_->despawn_far(ground, spawn_tests_.hidden);
        trim_overflow(c, view);
    }
    spawn_acc_ += delta;
    if (spawn_acc_ < SPAWN_PERIOD) {
        _release_removed();
        return;
    }
    spawn_acc_ = 0.0;
    const int missing = budget() - active_count();
    if (missing > 0) {
        // Until the budget has been met once, the first filling uses its own batch size and number
        // of tries. After that filled_ stays set here and later gaps are closed with the per-step
        // limits.
        if (!filled_) sim_->spawn_around(ground, std::min(missing, SPAWN_FILL), spawn_tests_, FILL_TRIES);
        else sim_->spawn_around(ground, std::min(missing, SPAWN_PER_STEP), spawn_tests_, STEP_TRIES);
    } else if (!filled_) {
        filled_ = true;
    }
    _release_removed();
}

// Cuts the farthest cars first. The tolerance prevents constant trimming: with a budget of 100 and
// a tolerance of 5, 104 cars are left alone and 105 are cut towards 100. Cars that are pinned,
// unposed or in view are kept, so the count may stay above the budget.
void TrafficCars::trim_overflow(glm::vec3 c, const CameraView* view) {
    const int excess = active_count() - budget();
    if (excess < TRIM_TOLERANCE) return;
    // Sorting and removing work on a copy of the slots, not on the simulation's own list.
    trim_scratch_.assign(sim_->cars().begin(), sim_->cars().end());
    const auto d2 = [&](int slot) {
        const TrafficCar& car = sim_->slot(slot);
        const float dx = car.pos.x - c.x, dz = car.pos.z - c.z;
        return dx * dx + dz * dz;
    };
    std::sort(trim_scratch_.begin(), trim_scratch_.end(), [&](int a, int b) { return d2(a) > d2(b); });
    int count = active_count();
    const int target = budget();
    for (const int slot : trim_scratch_) {
        if (count <= target) break;
        TrafficCar& car = sim_->slot(slot);
        if (!car.pose_valid || sim_->is_pinned(car)) continue;
        if (!is_hidden_from(view, ranges_.far, car.pos + glm::vec3(0.0F, SIGHT_LIFT, 0.0F))) continue;
        if (bodies_) bodies_->release(car.id);
        sim_->remove_car(car);
        --count;
    }
}

void TrafficCars::update_night() {
    const double now = static_cast<double>(engine::os::Clock::now_usec()) / 1e6;
    // Checked at most once a second; a negative value means never checked.
    if (night_checked_ >= 0.0 && now - night_checked_ < 1.0) return;
    night_checked_ = now;
    double elevation = 90.0;
    if (const WorldClock* clock = tree() ? tree()->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr) {
        elevation = clock->sun_elevation().value_or(90.0);
    }
    // Night fades in as the sun sinks from 2 to -6 degrees: 2 gives 0, -2 gives 0.5 and -6 gives
    // 1. Without a clock or an elevation the default of 90 clamps to 0, full day.
    const auto night = static_cast<float>(std::clamp((2.0 - elevation) / 8.0, 0.0, 1.0));
    // The comparison is with the last value applied, so a slow change adds up until it exceeds
    // 0.01. A negative night_ forces the first update.
    if (night_ >= 0.0F && std::abs(night - night_) <= 0.01F) return;
    night_ = night;
    CarLook::set_traffic_lights(night);
}

void TrafficCars::play_horns() {
    for (const int slot : sim_->cars()) {
        TrafficCar& car = sim_->slot(slot);
        if (!car.honk) continue;
        // The flag is a single request, cleared here so that it sounds once.
        car.honk = false;
        // Without a sound node (headless) the request is dropped.
        if (audio_) (void)audio_->honk(car.pos);
    }
}

void TrafficCars::profile_tick() {
    if (++prof_ticks_ < PROFILE_TICKS) return;
    const double n = PROFILE_TICKS;
    const long updates = sim_->stats().updates / PROFILE_TICKS;
    // All sums are divided by physics ticks, including the drawing time gathered in _process(), so
    // that figure is a cost per tick and not per frame.
    engine::log::report(engine::format("VOITURESPROF par pas (µs) : simulation %.0f (%ld mises à jour), obstacles %.0f, apparitions %.0f, "
                                       "corps %.0f, dessin %.0f ; %d voitures, %d à l'arrêt",
                                       prof_sim_ / n, updates, prof_obstacles_ / n, prof_spawn_ / n, prof_bodies_ / n, prof_draw_ / n,
                                       active_count(), sim_->queued_count()));
    sim_->stats().updates = 0;
    prof_obstacles_ = prof_sim_ = prof_spawn_ = prof_bodies_ = prof_draw_ = 0.0;
    prof_ticks_ = 0;
}

}  // namespace game
