/*
 * Takes the test car through a whole lighting cycle and compares what the lamps should do with
 * what reaches the renderer: lamp values in the car's materials, light reaching the road, and
 * pixels of the drawn image. By day it first looks for stray beams, then moves the clock to night;
 * after that the player drives off, brakes, reverses, hesitates in reverse and gets out. Measuring
 * helpers return NaN when they cannot read anything, which makes the comparisons in the checks
 * fail. The car can disappear during any wait, so its reference is tested again after waiting.
 */
#include "src/vehicles/scenarios/headlights_scenario.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <variant>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/scene3d/camera3d.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/render/view_math.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/scenario_launcher.h"
#include "src/essais/scenarios/voiture_essai.h"
#include "src/essais/test_monitor.h"
#include "src/player/player.h"
#include "src/player/scenarios/car_theft_scenario.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/surface_height.h"
#include "src/temps/day_night_cycle.h"
#include "src/vehicles/chase_camera.h"
#include "src/vehicles/scenarios/drive_scenario_setup.h"
#include "src/vehicles/vehicle_base.h"
#include "src/vehicles/vehicle_lights.h"

namespace game {

namespace {

constexpr double PI = 3.14159265358979323846;

// A camera at a point of the car's frame looking at another; `follow` fixes it to the car.
engine::ObjectRef<engine::Camera3D> view_from(VehicleBase& car, glm::vec3 eye, glm::vec3 aim, bool follow) {
    // A following camera becomes a child of the car and takes eye and aim in the car's frame.
    // Otherwise it is added beside the car with both points converted to world space once, so it
    // stays put when the car moves.
    auto cam = std::make_unique<engine::Camera3D>();
    cam->set_name(follow ? "VueArriere" : "VueFace");
    engine::Camera3D* c = nullptr;
    if (follow) {
        c = car.add(std::move(cam));
        c->set_transform(engine::Transform3D::looking_at(eye, aim));
    } else if (engine::Node* parent = car.parent()) {
        c = parent->add(std::move(cam));
        const engine::Transform3D& xf = car.global_transform();
        c->set_global_transform(engine::Transform3D::looking_at(xf.xform(eye), xf.xform(aim)));
    }
    // Without a parent for the car, c stays null: the current camera is unchanged and the returned
    // reference is empty.
    if (c) c->make_current();
    return engine::ObjectRef<engine::Camera3D>(c);
}

// Gives the view back to the camera that had it and frees the scenario's.
void back_to_game(engine::ObjectRef<engine::Camera3D>& game, engine::ObjectRef<engine::Camera3D>& cam) {
    if (game) game->make_current();
    if (cam) cam->queue_free();
    // Emptied so that a later call does not free the same camera twice. The game's reference is
    // kept, since it is still read after the view has been given back.
    cam = {};
}

// The car's spot lights, all of them or only those shown.
int spot_lights(const VehicleBase& car, bool shown_only) {
    int n = 0;
    for (const auto& child : car.get_children()) {
        const auto* light = dynamic_cast<const engine::Light3D*>(child.get());
        // A light queued for deletion is still among the children until it is really freed, so it
        // must not be counted. Only direct children of the car are looked at.
        if (!light || light->type() != engine::render::LightType::spot || light->is_queued_for_deletion()) continue;
        if (!shown_only || light->is_visible_in_tree()) ++n;
    }
    return n;
}

}  // namespace

// Asks the renderer how much light reaches the ground AHEAD metres in front of the car. The height
// comes from the surface and not from the car's frame, so a pitched car does not lift the point
// off the road.
float HeadlightsScenario::road_light(const VehicleBase& car) {
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    if (!rs) return std::numeric_limits<float>::quiet_NaN();
    const engine::Transform3D& xf = car.global_transform();
    const glm::vec3 ahead = xf.xform({0.0f, 0.0f, AHEAD});
    const double ground = SurfaceHeight::at(ahead.x, ahead.z);
    return rs->light_reach_at({ahead.x, static_cast<float>(ground), ahead.z});
}

// Mean brightness of the drawn road in front of the car: ground points are projected through the
// current camera and the pixel under each is averaged. The image must therefore come from that
// camera, with neither car nor camera moved since it was drawn. The result is NaN without a
// camera, with an empty or too short image, or when fewer than half the points are on screen.
double HeadlightsScenario::patch_brightness(const engine::render::Image& image, const VehicleBase& car) {
    constexpr double NONE = std::numeric_limits<double>::quiet_NaN();
    const engine::Camera3D* cam = engine::Camera3D::current();
    if (!cam || image.is_empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) return NONE;
    const float aspect = static_cast<float>(image.width) / static_cast<float>(image.height);
    const glm::mat4 to_clip = engine::render::camera_projection(cam->settings(), aspect) * cam->global_transform().inverse().to_mat4();
    const engine::Transform3D& xf = car.global_transform();
    // The patch on the ground, one point every quarter metre, each read where it is drawn.
    constexpr float STEP = 0.25f;
    double sum = 0.0;
    int seen = 0, points = 0;
    // The small margin keeps the last row and column when rounding puts a step just past the
    // bound.
    for (float z = PATCH_NEAR; z <= PATCH_FAR + 1e-3f; z += STEP) {
        for (float x = -PATCH_HALF; x <= PATCH_HALF + 1e-3f; x += STEP) {
            ++points;
            const glm::vec3 p = xf.xform({x, 0.0f, z});
            const glm::vec4 c = to_clip * glm::vec4(p.x, static_cast<float>(SurfaceHeight::at(p.x, p.z)), p.z, 1.0f);
            // A point behind the camera has no valid place in the image, and dividing by its w
            // would mirror it into view. It still counts in `points`.
            if (c.w <= 1e-3f) continue;
            // Maps -1..1 to pixels: on an image 800 wide, x/w = 0 gives 400. The vertical axis is
            // flipped because image rows run downward.
            const float u = (c.x / c.w * 0.5f + 0.5f) * static_cast<float>(image.width);
            const float v = (0.5f - c.y / c.w * 0.5f) * static_cast<float>(image.height);
            // Tested before the casts, since a negative float cannot be converted to size_t.
            if (u < 0.0f || v < 0.0f || u >= static_cast<float>(image.width) || v >= static_cast<float>(image.height)) continue;
            const size_t at = (static_cast<size_t>(v) * static_cast<size_t>(image.width) + static_cast<size_t>(u)) * 4;
            // Rec. 709 luma weights, which add up to 1, so the mean stays on the scale of the
            // image's channels.
            sum += 0.2126 * image.rgba[at] + 0.7152 * image.rgba[at + 1] + 0.0722 * image.rgba[at + 2];
            ++seen;
        }
    }
    // With 81 points, 41 seen are enough and 40 are not. A mean over a small visible corner would
    // not be comparable from one image to the next.
    return seen * 2 >= points ? sum / seen : NONE;
}

// Reads the w component of the global shader parameter. A missing renderer or parameter, or one of
// another type, reads as 0, the same as no pools.
float HeadlightsScenario::painted_pools() {
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    const engine::render::ShaderValue* rect = rs ? rs->global_shader_parameter_get("lamp_light_rect") : nullptr;
    const auto* v = rect ? std::get_if<glm::vec4>(rect) : nullptr;
    return v ? v->w : 0.0f;
}

// Reads the lamp values back from the material the renderer draws with, not from the state of
// VehicleLights, so a value that was never sent shows up. The scenario reads x for the headlights,
// z for the brake lamps and w for the reversing lamps. The first matching surface with a vec4
// decides; NaN means none was found.
glm::vec4 HeadlightsScenario::drawn_lamps(const VehicleBase& car) {
    constexpr float NONE = std::numeric_limits<float>::quiet_NaN();
    const engine::render::RenderServer* rs = engine::World3D::current().render;
    const auto* model = dynamic_cast<const engine::Node3D*>(car.find_child("Model"));
    if (!rs || !model) return glm::vec4(NONE);
    for (const auto& child : model->get_children()) {
        const auto* mesh = dynamic_cast<const engine::MeshInstance3D*>(child.get());
        if (!mesh || !mesh->mesh()) continue;
        for (int s = 0; s < mesh->surface_count(); ++s) {
            const std::string& name = mesh->mesh()->surface_name(s);
            if (name != "light" && name != "tail") continue;
            // Only an override material is considered; a matching surface without one is passed
            // over and the search goes on.
            const std::shared_ptr<engine::Material> material = mesh->surface_override_material(s);
            const engine::render::ShaderValue* value = material ? rs->material_get_param(material->id(), "lamps") : nullptr;
            if (const auto* lamps = value ? std::get_if<glm::vec4>(value) : nullptr) return *lamps;
        }
    }
    return glm::vec4(NONE);
}

// The steps build on each other: the car is left with its lamps on for the drive, moving for the
// braking, and with the brake held for the reverse. Pressed actions stay pressed until released,
// so a new early exit must release whatever is held at that point.
engine::Task<void> HeadlightsScenario::run(ScenarioLauncher& r) {
    using engine::input::Input;
    const engine::ObjectRef<Player> player(r.tree()->first_in_group<Player>(Player::GROUP));
    const engine::ObjectRef<VehicleBase> car(co_await VoitureEssai::citadine(*r.tree()));
    if (!r._check(player && car && car->lights(), "joueur, citadine et ses feux")) co_return;
    // The reverse is measured on a clear street: a traffic car that stops behind the braking
    // car would be backed into.
    DriveScenarioSetup::traffic_off(*r.tree());
    co_await r._wait_sim(1.0);
    if (!co_await VoitureEssai::monter(r, player, car)) co_return;
    co_await r._wait_sim(0.5);
    if (!car || !car->lights()) co_return r._fail("citadine disparue");
    VehicleLights* lights = car->lights();

    // Read once at the start. It decides whether the day checks run and whether the clock must be
    // moved and put back later.
    const bool night = DayNightCycle::street_lights_on();
    const float head = drawn_lamps(*car.get()).x;
    const bool lit = head > LAMP_ON;
    engine::log::report(engine::format("Scenario: nuit %s, phares %s, qualité %s", night ? "oui" : "non",
                                       lit ? "allumés" : "éteints", lights->built_quality().c_str()));
    // NaN has to be excluded explicitly: NaN > LAMP_ON is false, so unreadable lamps would pass by
    // day as lamps that are off.
    r._check(!std::isnan(head) && lit == night, "phares allumés seuls la nuit (éteints de jour)");
    if (!night) {
        // By day and in the open, no beam lies on the road ahead: a beam shown counts only with
        // its lamps lit, and lamps lit only where the automatic wish asks for them.
        int frames = 0, stray = 0;
        bool covered = false;
        for (double t = 0.0; t < DAY_WATCH && car && car->lights(); t += 1.0 / 60.0) {
            const VehicleLights* l = car->lights();
            // The car's shelter is the one input that changes here from frame to frame, so it is
            // read again each time.
            const bool wanted = VehicleLights::auto_wanted(false, 0.0, l->covered());
            covered = covered || l->covered();
            const bool lamps_lit = drawn_lamps(*car.get()).x > LAMP_ON;
            // A shown beam is stray if the lamps are unlit or nobody wants them. Lamps lit without
            // a beam are not counted here.
            if (spot_lights(*car.get(), true) > 0 && (!lamps_lit || !wanted)) ++stray;
            ++frames;
            co_await engine::physics_frame();
        }
        if (!car || !car->lights()) co_return r._fail("citadine disparue");
        r._check(stray == 0, engine::format("de jour, pas de faisceau sur la route sans phares voulus (%d images sur %d, abri %s)",
                                            stray, frames, covered ? "oui" : "non"));
        // What the renderer gets: no light falls on the road ahead, and the street lamps' pools
        // painted on the ground are out.
        const float day_light = road_light(*car.get());
        // `covered` stays true once a single watched frame was under cover, so this check also
        // requires the whole watch to have been in the open.
        r._check(!covered && day_light <= LIGHT_OFF && painted_pools() <= 0.0f,
                 engine::format("de jour, rien n'éclaire la route devant la voiture (lumière %.3f, flaques des lampadaires %.2f)",
                                day_light, painted_pools()));
        // What the player sees, the world held still: the road ahead drawn with the lamps
        // automatic as with them switched off, and brighter with them on. A run that draws
        // nothing has no pixels to read.
        if (engine::render::RenderServer* rs = engine::World3D::current().render;
            !engine::os::Machine::is_headless() && rs && rs->is_gl()) {
            engine::SceneTree& t = *r.tree();
            // The previous pause state is restored after the loop and before the exit for a lost
            // car, so that exit does not leave the game paused.
            const bool was_paused = t.is_paused();
            t.set_pause(true);
            // -1 leaves the lamps automatic, 0 forces them off and 1 on. The entries of SHOTS and
            // seen follow the same order.
            constexpr std::array<int, 3> MANUAL = {-1, 0, 1};
            constexpr std::array<const char*, 3> SHOTS = {"phares_0_jour_auto", "phares_0_jour_eteints", "phares_0_jour_allumes"};
            std::array<double, 3> seen{};
            // If the loop stops early, the unread entries stay NaN and cannot pass the comparison
            // below.
            seen.fill(std::numeric_limits<double>::quiet_NaN());
            for (size_t i = 0; i < MANUAL.size() && car && car->lights(); ++i) {
                car->lights()->set_manual(MANUAL[i]);
                // The banner would add its own pixels to the measured image. It comes back before
                // the capture.
                TestMonitor::hide_banner(t, true);
                const uint64_t drawn = rs->frames_drawn();
                // Two more frames must be drawn, so that the image read was drawn with the new
                // setting and is not one already under way when it changed.
                co_await engine::until([rs, drawn] { return rs->frames_drawn() >= drawn + 2; });
                if (car) seen[i] = patch_brightness(rs->viewport_get_image(rs->main_viewport()), *car.get());
                TestMonitor::hide_banner(t, false);
                co_await r._capture(SHOTS[i]);
            }
            t.set_pause(was_paused);
            if (!car || !car->lights()) co_return r._fail("citadine disparue");
            engine::log::report(engine::format("Scenario: de jour, route devant la voiture %.2f phares automatiques, %.2f éteints, %.2f allumés",
                                               seen[0], seen[1], seen[2]));
            // "Off" is the reference for both halves: automatic may differ from it by at most
            // DAY_SAME, while "on" must exceed it by at least DAY_BEAM. The second half also shows
            // that the patch can reveal a beam at all.
            r._check(std::abs(seen[0] - seen[1]) <= DAY_SAME && seen[2] - seen[1] >= DAY_BEAM,
                     engine::format("de jour, la route devant la voiture telle que phares éteints (%.2f contre %.2f), "
                                    "plus claire phares allumés (%.2f)", seen[0], seen[1], seen[2]));
        }
        // Fetched again because the day part has waited many frames. The lamps are then forced on,
        // as the next checks need a beam that the automatic mode does not give by day; at night it
        // is already lit.
        lights = car->lights();
        lights->set_manual(1);
    }
    co_await r._wait_sim(0.2);
    if (!car || !car->lights()) co_return r._fail("citadine disparue");
    r._check(spot_lights(*car.get(), true) > 0, engine::format("feux de croisement (%s)", BEAM_TYPE));
    r._check(road_light(*car.get()) > LIGHT_ON, engine::format("phares allumés : la route devant la voiture reçoit leur lumière (%.2f)",
                                                             road_light(*car.get())));

    // At night, lamps automatic: the headlights come on and light the road ahead, and switched
    // off by hand they take that light away (street lamps nearby light it too).
    WorldClock* clock = r.tree()->first_in_group<WorldClock>(WorldClock::GROUP);
    if (r._check(clock != nullptr, "horloge du jeu")) {
        const double hour = clock->current_time();
        if (!night) clock->set_time(NIGHT_HOUR);
        lights->set_manual(-1);
        co_await r._wait_sim(0.5);
        if (!car || !car->lights()) co_return r._fail("citadine disparue");
        const bool lit_at_night = drawn_lamps(*car.get()).x > LAMP_ON;
        const float with = road_light(*car.get());
        car->lights()->set_manual(0);
        co_await r._wait_sim(0.1);
        if (!car || !car->lights()) co_return r._fail("citadine disparue");
        // The difference isolates the headlights: if street lamps alone give 0.4 and the total is
        // 1.0, the beams count for 0.6.
        const float without = road_light(*car.get());
        engine::log::report(engine::format("Scenario: la nuit, lumière devant la voiture %.2f avec les phares, %.2f sans", with, without));
        r._check(lit_at_night && with - without > LIGHT_ON,
                 engine::format("la nuit, les phares éclairent la route devant la voiture (%.2f avec, %.2f sans)", with, without));
        // The hour is put back only if it was changed. Lamps left automatic could then go out, so
        // they are forced on for the rest of the run.
        if (!night) clock->set_time(hour);
        car->lights()->set_manual(1);
        co_await r._wait_sim(0.3);
        if (!car || !car->lights()) co_return r._fail("citadine disparue");
    }

    engine::ObjectRef<engine::Camera3D> game(engine::Camera3D::current());
    // Stands 9 m ahead and 3 m to the side, looking back at the front of the car. The game's view
    // returns before the car drives off, because this camera does not follow.
    engine::ObjectRef<engine::Camera3D> cam = view_from(*car.get(), {-3.0f, 1.6f, 9.0f}, {0.0f, 0.5f, 2.0f}, false);
    co_await r._wait_sim(0.6);
    co_await r._capture("phares_1_face");
    back_to_game(game, cam);

    Input::action_press("accelerate", 1.0f);
    co_await r._wait_sim(DRIVE);
    co_await r._capture("phares_2_en_route");
    Input::action_release("accelerate");
    if (!car || !car->lights()) co_return r._fail("citadine disparue");

    // Taken again after the drive, in case another camera has become current meanwhile.
    game = engine::ObjectRef<engine::Camera3D>(engine::Camera3D::current());
    cam = view_from(*car.get(), {-1.2f, 1.3f, -7.5f}, {0.0f, 0.7f, 0.0f}, true);
    // The brake stays held from here through the reverse: the same pedal first stops the car and
    // then makes it back up. The brake lamps are read after 0.1 s, while the car is still slowing.
    Input::action_press("brake", 1.0f);
    co_await r._wait_sim(0.1);
    if (!car || !car->lights()) {
        Input::action_release("brake");
        co_return r._fail("citadine disparue");
    }
    r._check(car->braking() && drawn_lamps(*car.get()).z > LAMP_ON,
             engine::format("feux stop au freinage (%.0f km/h)", car->speed() * 3.6));
    co_await r._capture("phares_3_freinage");
    // A lost car also ends the wait, so the scenario does not sit through the timeout; the check
    // that follows then fails.
    co_await r._wait_until([car] { return !car || car->reverse_gear(); }, REVERSE_WAIT);
    if (!r._check(car && car->reverse_gear(), "marche arrière engagée")) {
        Input::action_release("brake");
        back_to_game(game, cam);
        co_return;
    }
    const double step = r.tree()->physics_step();
    // -1 means the reverse never reached REVERSE_KMH, and is printed as such in the report.
    double top = 0.0, reached = -1.0;
    for (double t = 0.0; t < REVERSE_WATCH && car; t += step) {
        co_await engine::physics_frame();
        if (!car) break;
        // Forward speed is negative when backing, so -5 m/s reads as 18 km/h.
        const double kmh = -3.6 * car->forward_speed();

        top = std::max(top, kmh);
        // The frame waited for above has already run, so the time reached is the end of the step,
        // t + step.
        if (reached < 0.0 && kmh >= REVERSE_KMH) reached = t + step;
    }
    if (!car || !car->lights()) {
        Input::action_release("brake");
        co_return r._fail("citadine disparue");
    }
    const glm::vec4 lamp = drawn_lamps(*car.get());
    // The brake pedal is still held at this point, so this tells the pedal from the lamps: once in
    // reverse it must light the reversing lamps and not the brake lamps.
    r._check(lamp.w > LAMP_ON && lamp.z < LAMP_ON, "feux de recul, pas de feux stop");
    engine::log::report(engine::format("Scenario: marche arrière %.1f km/h après 3 s, 15 km/h en %.2f s", top, reached));
    // What held the car back: the slope, a contact, a car close behind.
    if (top <= REVERSE_KMH) {
        engine::log::report("Scenario: citadine après la marche arrière : " + CarTheftScenario::state_text(*car.get()));
    }
    r._check(top > REVERSE_KMH, engine::format("la marche arrière prend de la vitesse (%.1f km/h)", top));
    // The player's own camera (under the scenario's) has swung round to look the way the car goes.
    if (const engine::Camera3D* own = game.get(); own && car) {
        // A camera looks along its own -z, hence the minus sign. Heights are dropped below,
        // because a chase camera also looks down.
        const glm::vec3 look = -own->global_transform().basis[2];
        const glm::vec3 v = car->linear_velocity();
        const glm::vec2 a(look.x, look.z), b(v.x, v.z);
        // A direction too short to normalise counts as 180° off, so a stopped car fails the check
        // instead of producing NaN. The clamp keeps rounding from taking acos out of its range.
        const double off = glm::length(a) > 1e-4f && glm::length(b) > 1e-4f
                               ? std::acos(std::clamp(static_cast<double>(glm::dot(glm::normalize(a), glm::normalize(b))), -1.0, 1.0)) * 180.0 / 3.14159265358979
                               : 180.0;
        r._check(off <= REVERSE_VIEW, engine::format("marche arrière : la caméra regarde où va la voiture (%.0f° d'écart)", off));
    }
    co_await r._capture("phares_4_marche_arriere");
    back_to_game(game, cam);

    // Easing off and on around walking pace while still backing: the camera stays turned round,
    // its yaw about the car never swinging.
    double worst = 0.0, slowest = 1e9;
    // With last_off at NaN, the first frame sets a starting angle and gives no rate.
    double last_t = r._sim_time(), last_off = std::numeric_limits<double>::quiet_NaN();
    bool pressed = true;
    const double until = last_t + HESITATE;
    while (car && r._sim_time() < until) {
        co_await engine::next_frame();
        const engine::Camera3D* own = game.get();
        if (!car || !own) break;
        const double back = -car->forward_speed();
        // Easing off is a touch of the pedal that brakes a backing car.
        if (pressed && back > HESITATE_FAST) {
            // Two thresholds keep the speed swinging: above HESITATE_FAST the pedals swap to slow
            // the car, and below HESITATE_SLOW they swap back. In between the current pedal stays,
            // so they do not flip at each frame.
            Input::action_release("brake");
            Input::action_press("accelerate", HESITATE_CHECK);
            pressed = false;
        } else if (!pressed && back < HESITATE_SLOW) {
            Input::action_release("accelerate");
            Input::action_press("brake", 1.0f);
            pressed = true;
        }
        slowest = std::min(slowest, back);
        const glm::vec3 f = own->global_transform().basis[2];
        // Camera yaw relative to the car's, so a turn made by car and camera together does not
        // count as swinging.
        const double off = std::remainder(std::atan2(static_cast<double>(f.x), static_cast<double>(f.z)) - car->global_transform().yaw(), 2.0 * PI);
        const double now = r._sim_time();
        // The difference is wrapped as well: going from 179° to -179° is 2°, not 358°. Drawn
        // frames can come without simulated time passing, and now > last_t avoids dividing by zero
        // then.
        if (!std::isnan(last_off) && now > last_t) worst = std::max(worst, std::abs(std::remainder(off - last_off, 2.0 * PI)) / (now - last_t));
        last_off = off;
        last_t = now;
    }
    Input::action_release("accelerate");
    // Brings the pedals to one known state, brake held, whichever one the loop ended on; the
    // release below then matches it.
    if (!pressed) Input::action_press("brake", 1.0f);
    if (!car) co_return r._fail("citadine disparue");
    // The speed condition keeps the check from being empty: a car that never slowed below the
    // camera's own reverse threshold would pass without having tested the hesitation.
    r._check(slowest < ChaseCamera::REVERSE_SPEED && worst * 180.0 / PI <= HESITATE_RATE,
             engine::format("marche arrière hésitante (jusqu'à %.1f km/h) : la caméra ne tourne pas autour de la voiture (%.0f°/s au plus)",
                            slowest * 3.6, worst * 180.0 / PI));

    Input::action_release("brake");
    // The handbrake gets 1.5 s to stop the car before the player presses interact to get out.
    Input::action_press("handbrake", 1.0f);
    co_await r._wait_sim(1.5);
    Input::action_release("handbrake");
    r._press_interact();
    co_await r._wait_sim(0.5);
    const bool on_foot = player && !player->is_driving();
    // Hidden lights count too, so the spot lights must have been removed and not just switched
    // off. A car that no longer exists counts as dark.
    const bool dark = !car || spot_lights(*car.get(), false) == 0;
    r._check(on_foot && dark, "à pied : plus de lumière réelle");
}

}  // namespace game
