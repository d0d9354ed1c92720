/*
 * Takes the player through a whole ride, from boarding at one stop to getting off at the next one
 * dwelt at, with checks at each stage. Watchers started beside `run` sample frames and report
 * through shared structs: `on` ends two of them, while the boarding watcher stops by itself once
 * the rider walks. Helpers that read bone palettes or screen images judge what is drawn rather
 * than what the simulation holds. The order matters, because each stage waits for the tram's
 * motion state, dwelling, running, then dwelling again, before acting.
 */
#include "src/tram/scenarios/tram_ride_scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/player/player.h"
#include "src/player/vehicle_rider.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_vehicle.h"
#include "src/tram/vehicle_interior.h"

namespace game {

namespace {

// Frames in which two running trams of the network overlap, counted until `on` goes false.
struct OverlapWatch {
    // `run` clears this on every way out once the count has started; otherwise the loop would go
    // on as long as the network lives.
    bool on = true;
    int frames = 0;
};

// The parameters are taken by value because the coroutine goes on after the statement that started
// it, when references to temporaries would dangle. A frame with several overlapping pairs adds
// one.
engine::Task<void> count_overlaps(engine::ObjectRef<TramNetwork> network, std::shared_ptr<OverlapWatch> watch) {
    while (watch->on && network) {
        if (!TramTraffic::overlapping_pairs(network->guided()).empty()) ++watch->frames;
        co_await engine::physics_frame();
    }
}

// The sections the rider walked through, and whether it ever left its section or met a wall.
struct WalkWatch {
    bool on = true;
    // Set by either test and never cleared, so one bad frame is enough to fail the walk.
    bool failed = false;
    std::set<int> parts;
};

engine::Task<void> watch_walk(engine::ObjectRef<Player> player, engine::ObjectRef<TramVehicle> tram, std::shared_ptr<WalkWatch> watch) {
    while (watch->on && player && tram) {
        if (const VehicleRider* rider = player->rider()) {
            const int part = rider->part();
            watch->parts.insert(part);
            // In the section's own space x runs across the tram, whatever its heading. For a width
            // of 2.4 m, the player is out of the section beyond 1.2 m on either side.
            const glm::vec3 local = tram->part_transform(part).inverse().xform(player->global_position());
            if (std::abs(local.x) > tram->width() / 2.0f) watch->failed = true;
            // A section may have no room, and then only the width is tested. The radius is reduced
            // by `ROOM_MARGIN` so that a body just touching a wall is not taken for one inside it.
            if (const VehicleInterior* room = rider->room();
                room && room->overlaps(rider->pos(), VehicleInterior::RADIUS - TramRideScenario::ROOM_MARGIN)) {
                watch->failed = true;
            }
        }
        co_await engine::next_frame();
    }
}

// The lowest foot joint as the player's skinned mesh draws it this frame (world height; NaN
// without such a mesh): the skin palette takes each joint from where it was bound.
float drawn_foot_height(const engine::Node& n) {
    float lowest = std::numeric_limits<float>::quiet_NaN();
    if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(&n); m && m->skin()) {
        const auto palette = m->bone_palette();
        // Both sizes bound the loop, so a palette shorter than the list of binds is not read past
        // its end.
        for (size_t j = 0; j < m->skin()->binds.size() && j < palette.size(); ++j) {
            if (!m->skin()->binds[j].bone.ends_with("Foot")) continue;
            // Inverting the inverse bind gives the bind matrix, whose fourth column is the joint's
            // position when it was bound.
            const glm::vec3 bound(glm::inverse(m->skin()->binds[j].inverse_bind)[3]);
            const float y = m->global_transform().xform(glm::vec3(palette[j] * glm::vec4(bound, 1.0f))).y;
            // The NaN test must come first: `std::min` with a NaN as its first argument returns
            // that NaN, and no foot would ever replace it.
            lowest = std::isnan(lowest) ? y : std::min(lowest, y);
        }
    }
    for (const auto& c : n.get_children()) {
        const float y = drawn_foot_height(*c);
        if (!std::isnan(y)) lowest = std::isnan(lowest) ? y : std::min(lowest, y);
    }
    return lowest;
}

// How far the drawn thighs and shins of a skinned body stray from their bound lengths (the
// largest difference over both legs and every skinned mesh, in m; infinity when a drawn joint is
// not a number): a whole leg keeps its lengths whatever its pose.
float drawn_leg_stray(const engine::Node& n) {
    float worst = 0.0f;
    if (const auto* m = dynamic_cast<const engine::MeshInstance3D*>(&n); m && m->skin()) {
        const auto palette = m->bone_palette();
        const auto& binds = m->skin()->binds;
        // Finds a joint by its exact name and gives its bound and drawn positions, both in the
        // mesh's space. It returns false, leaving the outputs untouched, when there is no such
        // joint or the palette does not reach it.
        const auto joint = [&](std::string_view name, glm::vec3& bound, glm::vec3& drawn) {
            for (size_t j = 0; j < binds.size() && j < palette.size(); ++j) {
                if (binds[j].bone != name) continue;
                bound = glm::vec3(glm::inverse(binds[j].inverse_bind)[3]);
                drawn = glm::vec3(palette[j] * glm::vec4(bound, 1.0f));
                return true;
            }
            return false;
        };
        for (const char* side : {"Left", "Right"}) {
            const std::string prefix = std::string("mixamorig_") + side;
            const std::array<std::string, 3> chain = {prefix + "UpLeg", prefix + "Leg", prefix + "Foot"};
            std::array<glm::vec3, 3> bound{}, drawn{};
            bool found = true;
            for (size_t k = 0; k < chain.size(); ++k) found = found && joint(chain[k], bound[k], drawn[k]);
            // A mesh that lacks one of the three joints, such as a separate head, adds nothing for
            // that leg.
            if (!found) continue;
            for (size_t k = 0; k + 1 < chain.size(); ++k) {
                // A thigh bound at 0.42 m and drawn at 0.45 m strays by 0.03 m. Neither length
                // goes through the mesh's world transform, so where the body stands does not
                // matter.
                const float d = std::abs(glm::length(drawn[k + 1] - drawn[k]) - glm::length(bound[k + 1] - bound[k]));
                // `std::max(worst, d)` would silently drop a NaN, so a non-finite length is turned
                // into infinity, which then stays the largest.
                worst = std::isfinite(d) ? std::max(worst, d) : std::numeric_limits<float>::infinity();
            }
        }
    }
    for (const auto& c : n.get_children()) worst = std::max(worst, drawn_leg_stray(*c));
    return worst;
}

// Stepping in: the frames in which the body stood over the floor, in how many a drawn foot sank
// below it, and, on the threshold, how far the drawn legs strayed from their lengths and in how
// many frames the doorway they cross was drawn shut.
struct StepWatch {
    int over_floor = 0;
    int sunk = 0;
    float deepest = 0.0f;  // m below the floor
    int on_threshold = 0;
    float leg_stray = 0.0f;  // m
    int doors_shut = 0;      // frames on the threshold with the section's door leaves drawn shut
};

engine::Task<void> watch_step(engine::ObjectRef<Player> player, engine::ObjectRef<TramVehicle> tram, std::shared_ptr<StepWatch> watch) {
    // At most 600 drawn frames, so the watch ends even if the rider never reaches the walking
    // phase. Frames without a rider are let through uncounted.
    for (int i = 0; i < 600 && player && tram; ++i) {
        const VehicleRider* rider = player->rider();
        if (rider && rider->phase() == VehicleRider::Phase::WALK) break;
        if (rider && rider->on_threshold()) {
            ++watch->on_threshold;
            watch->leg_stray = std::max(watch->leg_stray, drawn_leg_stray(*player.get()));
            // The legs cross the doorway: its leaves must be drawn out of it.
            if (!tram->doors_drawn_open(rider->part())) ++watch->doors_shut;
        }
        // Stepping in starts outside the body, so the feet are compared with the floor only once
        // the player's middle is within half the width.
        if (rider && rider->phase() == VehicleRider::Phase::STEP_IN && std::abs(rider->pos().x) <= tram->width() / 2.0f) {
            // The player stands `height` above the floor of its section.
            const float floor = player->global_position().y - rider->height();
            const float foot = drawn_foot_height(*player.get());
            ++watch->over_floor;
            if (!std::isnan(foot) && foot < floor - TramRideScenario::FOOT_SINK) {
                ++watch->sunk;
                // The depth is measured from the floor itself, not from the tolerance: a floor at
                // 0.35 m and a foot at 0.25 m give 0.10 m.
                watch->deepest = std::max(watch->deepest, floor - foot);
            }
        }
        co_await engine::next_frame();
    }
}

// The share of the screen the player's character covers as drawn now: the pixels that change
// when it is hidden for two frames, the world standing still meanwhile. -1 without a renderer
// that draws.
engine::Task<double> drawn_share(ScenarioLauncher& r, engine::ObjectRef<Player> player) {
    auto* rs = engine::World3D::current().render;
    engine::Node3D* model = player ? player->character_model() : nullptr;
    if (engine::os::Machine::is_headless() || !rs || !rs->is_gl() || !model) co_return -1.0;
    engine::SceneTree& t = *r.tree();
    // Kept so that a tree already paused by someone else stays paused afterwards.
    const bool was_paused = t.is_paused();
    t.set_pause(true);
    const bool shown = model->is_visible();
    uint64_t drawn = rs->frames_drawn();
    // Waits until two more frames are drawn, so that the image read back shows the present state
    // and not an earlier one. The same wait follows the hiding of the character.
    co_await engine::until([rs, drawn] { return rs->frames_drawn() >= drawn + 2; });
    const engine::render::Image with = rs->viewport_get_image(rs->main_viewport());
    // The model is fetched again instead of using `model`, because the player may have gone or
    // changed it during the wait.
    if (player && player->character_model()) player->character_model()->set_visible(false);
    drawn = rs->frames_drawn();
    co_await engine::until([rs, drawn] { return rs->frames_drawn() >= drawn + 2; });
    const engine::render::Image without = rs->viewport_get_image(rs->main_viewport());
    if (player && player->character_model()) player->character_model()->set_visible(shown);
    t.set_pause(was_paused);
    // Images of different sizes, as after a resized window, cannot be compared pixel by pixel and
    // give the same -1 as no drawing.
    if (with.is_empty() || with.rgba.size() != without.rgba.size()) co_return -1.0;
    size_t changed = 0;
    for (size_t i = 0; i + 3 < with.rgba.size(); i += 4) {
        int d = 0;
        for (size_t c = 0; c < 3; ++c) d += std::abs(static_cast<int>(with.rgba[i + c]) - static_cast<int>(without.rgba[i + c]));
        // The red, green and blue differences are added, alpha left out. Differences of 8, 8 and 8
        // make 24 and do not count, while 9, 8 and 8 do.
        if (d > 24) ++changed;
    }
    // A fraction from 0 to 1: 20736 changed pixels in a 1920 by 1080 image give 0.01, printed by
    // the caller as 1.0 %.
    co_return static_cast<double>(changed) / (static_cast<double>(with.width) * static_cast<double>(with.height));
}

// Seated on each seat of the room he stands in, the player is in the camera's view: the
// character shown with an arm long enough, and, drawn, covering a share of the screen.
engine::Task<void> seated_views(ScenarioLauncher& r, engine::ObjectRef<Player> player) {
    const VehicleInterior* room = player && player->rider() ? player->rider()->room() : nullptr;
    if (!r._check(room && !room->seats.empty(), "une place assise dans le module")) co_return;
    // The count is taken now because the room's pointer is not used again after the waits in the
    // loop.
    const size_t seats = room->seats.size();
    for (size_t i = 0; i < seats; ++i) {
        if (!player || !player->rider()) co_return r._fail("le joueur n'est plus à bord");
        player->rider()->sit_at(static_cast<int>(i), true);
        co_await r._wait_sim(TramRideScenario::SEATED_WAIT);
        if (!player || !player->rider()) co_return r._fail("le joueur n'est plus à bord");
        const bool seated = player->rider()->phase() == VehicleRider::Phase::SEATED;
        const engine::Node3D* model = player->character_model();
        // Visibility in the tree also takes in the parents, so a character hidden through one of
        // them counts as hidden.
        const bool shown = model && model->is_visible_in_tree();
        const double share = co_await drawn_share(r, player);
        co_await r._capture(engine::format("2c_assis_%zu", i));
        const std::string drawn = share >= 0.0 ? engine::format(", %.1f %% de l'image", share * 100.0) : std::string();
        // A negative share means nothing could be measured, and then only the seated phase and the
        // visibility decide.
        r._check(seated && shown && (share < 0.0 || share >= TramRideScenario::SEATED_SHARE),
                 engine::format("assis à la place %zu : la caméra montre le joueur%s%s", i, shown ? "" : " (personnage caché)", drawn.c_str()));
        // The player gets up and is given time to do so before the next seat is tried.
        if (player && player->rider()) player->rider()->stand_up(false);
        co_await r._wait_sim(TramRideScenario::SEATED_WAIT);
    }
}

// A set is walked in ascending order, so sections visited as 2, 0, 1 read "0, 1, 2".
std::string joined(const std::set<int>& parts) {
    std::string out;
    for (const int p : parts) out += (out.empty() ? "" : ", ") + std::to_string(p);
    return out;
}

}  // namespace

engine::Task<void> TramRideScenario::run(ScenarioLauncher& r) {
    const engine::ObjectRef<TramNetwork> network = r.tree()->service<TramNetwork>(TramNetwork::NODE_NAME);
    const engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    if (!network || !player) co_return r._fail("réseau de tram ou joueur introuvable");

    const TramLine* found = ScenarioLauncher::_line_with_stops(network->traffic().lines, FROM, TO);
    std::shared_ptr<TramLine> line;
    // The search gives a bare pointer; its owning `shared_ptr` is looked up here so that the line
    // stays alive through all the waits of the ride.
    for (const std::shared_ptr<TramLine>& l : network->lines) {
        if (l.get() == found) line = l;
    }
    if (!line) co_return r._fail("pas de trajet Commerce -> Bouffay");
    const TramStop from = *ScenarioLauncher::_stop(*line, FROM);
    const TramStop to = *ScenarioLauncher::_stop(*line, TO);
    // Both ends of the ride are waited for before the tram starts, not just the boarding stop.
    for (const TramStop& stop : {from, to}) {
        const glm::dvec3 p = line->position_at(stop.distance);
        if (!co_await r._wait_area({p.x, p.z}, AREA, "arrêt " + stop.name)) co_return;
    }
    if (!network || !player) co_return r._fail("réseau de tram ou joueur disparu");

    // The first tram of the line is the one ridden; the others of the line are taken away.
    TramVehicle* chosen = nullptr;
    for (TramVehicle* t : network->trams) {
        if (t->guided_line() != line) continue;
        if (!chosen) {
            chosen = t;
        } else {
            network->park_tram(*t);
        }
    }
    // When no tram is on the line, the network's first one is taken from wherever it is.
    if (!chosen) chosen = network->trams.empty() ? nullptr : network->trams.front();
    if (!chosen) co_return r._fail("aucune rame");
    const engine::ObjectRef<TramVehicle> tram(chosen);
    network->park_tram(*chosen);

    // A head before Commerce clear of junctions and of the other trams.
    double head = -1.0;
    const double tries_until = r._sim_time() + START_WAIT;
    while (head < 0.0 && r._sim_time() < tries_until) {
        // Tried from the nearest place backward. With a stop at 500 m, near 60, far 100 and step
        // 10, the heads would be 440, 430 and so on to 400; the 1e-9 keeps rounding from losing
        // that last one.
        for (double h = from.distance - START_NEAR; h >= from.distance - START_FAR - 1e-9; h -= START_STEP) {
            if (network->traffic().can_place(*line, h, network->guided(), tram.get())) {
                head = h;
                break;
            }
        }
        // The other trams move on meanwhile, so a place refused now may be free half a second
        // later.
        if (head < 0.0) co_await r._wait_sim(0.5);
        if (!network || !tram) co_return r._fail("réseau de tram ou rame disparu");
    }
    if (!r._check(head >= 0.0, engine::format("rame posée hors des carrefours et des autres rames (%.0f m avant Commerce)",
                                              head >= 0.0 ? from.distance - head : 0.0))) {
        co_return;
    }
    tram->start_on(line, head);
    auto overlaps = std::make_shared<OverlapWatch>();
    r.start(count_overlaps(network, overlaps));

    // Gives false once the tram has gone, so a wait on it runs out instead of dereferencing
    // nothing.
    const auto dwelling = [tram] { return tram && tram->motion_state() == TramMotionState::DWELLING; };
    if (!co_await r._wait_until(dwelling, 40.0)) {
        overlaps->on = false;
        co_return r._fail("la rame ne s'arrête pas à Commerce");
    }
    r._check(std::abs(tram->head_distance() - from.distance) < STOP_TOLERANCE, "arrêt précis à Commerce");

    player->set_global_position(tram->exit_position() + glm::vec3(0.0f, 0.3f, 0.0f));
    player->set_velocity(glm::vec3(0.0f));
    co_await r._wait_sim(0.5);
    co_await r._capture("1_quai_commerce");
    r._press_interact();
    // Boarding is caught on the threshold so that the watcher sees the step from its start. If
    // that never comes, the watch stays at zero, and the later checks fail because they require
    // counted frames.
    const auto stepping_in = [player] { return player && player->rider() && player->rider()->on_threshold(); };
    auto step = std::make_shared<StepWatch>();
    if (co_await r._wait_until(stepping_in, 8.0)) {
        r.start(watch_step(player, tram, step));
        co_await r._wait_sim(0.3);
        co_await r._capture("1b_montee");
    }
    // Only compared with the ridden tram, never dereferenced, so it may outlast the tram.
    const engine::Node* ridden = tram.get();
    const auto aboard = [player, ridden] { return player && player->is_aboard() && player->riding_tram() == ridden; };
    // The result is not looked at, since the check just below tests the outcome itself.
    co_await r._wait_until(aboard, 10.0);
    if (!r._check(player && tram && player->riding_tram() == tram.get(), "le joueur est monté")) {
        overlaps->on = false;
        co_return;
    }
    // Lets the rider leave the threshold before the watcher's figures are read, and gives up at
    // once if the rider has gone.
    co_await r._wait_until([player] { return !player || !player->rider() || !player->rider()->on_threshold(); }, 3.0);
    r._check(step->over_floor > 0 && step->sunk == 0,
             engine::format("montée : pieds dessinés sur le plancher dès qu'il est sous le corps (%d images sur %d, %.2f m sous "
                            "le plancher au plus)",
                            step->sunk, step->over_floor, step->deepest));
    r._check(step->on_threshold > 0 && step->leg_stray < LEG_STRAY && step->doors_shut == 0,
             engine::format("montée : jambes dessinées entières sur le seuil, portes ouvertes (%d images, longueurs à %.3f m "
                            "près, %d images portes fermées)",
                            step->on_threshold, step->leg_stray, step->doors_shut));

    const auto running = [tram] { return tram && tram->motion_state() == TramMotionState::RUNNING; };
    if (!co_await r._wait_until(running, 20.0)) {
        overlaps->on = false;
        co_return r._fail("la rame ne repart pas");
    }
    co_await r._wait_sim(10.0);
    co_await r._capture("2_en_route");

    // A walk toward the rear.
    if (player && player->rider()) player->rider()->set_look_yaw(static_cast<float>(std::numbers::pi));
    auto walk = std::make_shared<WalkWatch>();
    r.start(watch_walk(player, tram, walk));
    // The action stays held until it is released, so nothing between the two calls may leave the
    // function.
    engine::input::Input::action_press("move_forward");
    co_await r._wait_sim(WALK_TIME);
    engine::input::Input::action_release("move_forward");
    co_await r._capture("2b_marche_a_bord");
    // Cleared before sitting down, so that positions on the seats are not judged as part of the
    // walk.
    walk->on = false;
    r._check(player && player->is_aboard() && !walk->failed,
             engine::format("le joueur marche dans la rame sans en sortir (modules %s)", joined(walk->parts).c_str()));
    co_await seated_views(r, player);

    // The seats are tried while the tram travels, so it may already be dwelling here, and the wait
    // then ends at once. Which stop it is gets settled by the distance check that follows.
    if (!co_await r._wait_until(dwelling, 90.0)) {
        overlaps->on = false;
        co_return r._fail("la rame n'arrive pas à Bouffay");
    }
    r._check(std::abs(tram->head_distance() - to.distance) < STOP_TOLERANCE, "arrêt précis à Bouffay");

    r._press_interact();
    const auto off = [player] { return player && !player->riding_tram(); };
    r._check(co_await r._wait_until(off, 10.0), "le joueur est descendu");
    co_await r._wait_sim(2.0);
    co_await r._capture("3_quai_bouffay");
    if (!player || !tram) {
        overlaps->on = false;
        co_return r._fail("joueur ou rame disparu");
    }
    const glm::vec3 at = player->global_position();
    const glm::dvec3 stop_point = line->position_at(to.distance);
    // Horizontal distance only. A whole tram's length is allowed because the door used may be
    // anywhere along the body.
    const double away = std::hypot(at.x - stop_point.x, at.z - stop_point.z);
    r._check(away < TramVehicle::total_length(), engine::format("le joueur est à l'arrêt Bouffay (%.0f m)", away));
    r._check(at.y > ScenarioLauncher::_drawn_ground(at) - 0.5, "le joueur est sur le sol, pas dessous");
    r._check(tram->distance_to_body(at) > 0.3f, "le joueur n'est pas dans la caisse");
    // The count has run since the tram was placed, so the last check covers the whole ride.
    overlaps->on = false;
    r._check(overlaps->frames == 0, engine::format("aucune rame n'en chevauche une autre (%d images)", overlaps->frames));
}

}  // namespace game
