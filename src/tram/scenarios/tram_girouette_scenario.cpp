/*
 * Works on a stage of two trams prepared by `TramScenarioSetup`, whose `ready` flag must hold
 * before the trams are dereferenced. `run` compares the signs' text with the headsigns, goes
 * through a table of shots with a camera of its own, then restarts one tram on the other's line.
 * `perf_ab` takes the same stage but switches the visibility of all the signs under the network
 * for a measure from two viewpoints. When they reach their end, both hand the stage back with
 * `release`.
 */
#include "src/tram/scenarios/tram_girouette_scenario.h"

#include <array>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/scene3d/camera3d.h"
#include "src/essais/ab_measure.h"
#include "src/essais/scenario_launcher.h"
#include "src/tram/destination_sign.h"
#include "src/tram/scenarios/tram_scenario_setup.h"

namespace game {

namespace {

struct Shot {
    const char* name;
    double hour;
    bool second;  // of tram b
    float fov;    // degrees
};

// The first two shots differ only in field of view, 28 against 75 degrees, and the last two only
// in the tram they look at.
constexpr std::array<Shot, 5> SHOTS = {{{"1_face_jour", 14.0, false, TramGirouetteScenario::CLOSE_FOV},
                                        {"1b_face_jour_champ_jeu", 14.0, false, 75.0f},
                                        {"2_face_nuit", 22.5, false, TramGirouetteScenario::CLOSE_FOV},
                                        {"3_deux_sens_a", 14.0, false, 50.0f},
                                        {"4_deux_sens_b", 14.0, true, 50.0f}}};

constexpr double SIGNS_SETTLE = 4.0;  // s before the measure

// An absent sign and a blank one both give an empty string, so `run` tests `front_sign()`
// separately.
std::string front_text(const TramVehicle& t) { return t.front_sign() ? t.front_sign()->displayed() : std::string(); }

void collect_signs(engine::Node& node, std::vector<engine::ObjectRef<DestinationSign>>& out) {
    if (auto* sign = dynamic_cast<DestinationSign*>(&node)) out.emplace_back(sign);
    for (const auto& child : node.get_children()) collect_signs(*child, out);
}

}  // namespace

engine::Task<void> TramGirouetteScenario::run(ScenarioLauncher& r) {
    TramSignStage s = co_await TramScenarioSetup::stage(r);
    if (!s.ready) co_return;
    // Remembered so that it can be made current again at the end.
    engine::ObjectRef<engine::Camera3D> game_camera(engine::Camera3D::current());
    engine::ObjectRef<engine::Camera3D> camera(r.tree()->root()->emplace_child<engine::Camera3D>("CameraGirouette"));
    camera->make_current();

    // These two references serve only the checks before the first wait; after it the trams are
    // reached through `s.a` and `s.b`, which are tested first.
    const TramVehicle& a = *s.a.get();
    const TramVehicle& b = *s.b.get();
    const std::string shown = front_text(a);
    // The text must also be non-empty, or a blank sign would match a blank destination.
    r._check(a.front_sign() && shown == a.headsign().destination && !shown.empty(),
             engine::format("girouette avant : « %s »", shown.c_str()));
    r._check(a.rear_sign() && a.rear_sign()->displayed().empty(), "girouette arrière : numéro seul");
    r._check(a.headsign().destination != b.headsign().destination,
             engine::format("sens opposés : « %s » et « %s »", a.headsign().destination.c_str(), b.headsign().destination.c_str()));

    for (const Shot& shot : SHOTS) {
        if (!s.a || !s.b || !camera) co_return r._fail("rames ou caméra disparues");
        TramScenarioSetup::set_hour(r, shot.hour);
        // The settings are read, changed and written back, so only the field of view differs from
        // what the camera had.
        engine::render::CameraSettings settings = camera->settings();
        settings.fov = shot.fov;
        camera->set_settings(settings);
        camera->set_global_transform(TramScenarioSetup::front_view(shot.second ? *s.b.get() : *s.a.get(), AHEAD));
        co_await r._wait_sim(SHOT_WAIT);
        co_await r._capture(engine::format("girouette_%s", shot.name));
    }
    TramScenarioSetup::set_hour(r, TramScenarioSetup::DAY_HOUR);

    if (!s.a || !s.b) co_return r._fail("rames disparues");
    s.a->set_hold_doors(false);
    s.b->set_hold_doors(false);
    // No frame passes between this call and the check, so the sign's text must already be the new
    // one when `start_on` returns.
    s.a->start_on(s.b->guided_line(), RESTART_HEAD);
    r._check(front_text(*s.a.get()) == s.b->headsign().destination, "girouette changée au départ du retour");

    TramScenarioSetup::release(s);
    // The view goes back to the former camera before this one is queued for deletion.
    if (game_camera) game_camera->make_current();
    if (camera) camera->queue_free();
}

engine::Task<void> TramGirouetteScenario::perf_ab(ScenarioLauncher& r, engine::Camera3D& camera,
                                                  engine::render::ViewportId viewport) {
    engine::ObjectRef<engine::Camera3D> cam(&camera);
    TramSignStage s = co_await TramScenarioSetup::stage(r);
    if (!s.ready) co_return;
    const std::vector<AbView> views = {{"face_16m", TramScenarioSetup::front_view(*s.a.get(), AHEAD)},
                                       {"face_40m", TramScenarioSetup::front_view(*s.b.get(), FAR_AHEAD)}};
    // The toggle captures this pointer by value, so the list lives as long as any copy of the
    // toggle. A sign that has gone meanwhile is skipped.
    auto signs = std::make_shared<std::vector<engine::ObjectRef<DestinationSign>>>();
    collect_signs(*s.network.get(), *signs);
    co_await r._wait_sim(SIGNS_SETTLE);
    if (cam) {
        const auto toggle = [signs](bool on) {
            for (const engine::ObjectRef<DestinationSign>& sign : *signs) {
                if (sign) sign->set_visible(on);
            }
        };
        co_await AbMeasure::measure(r, *cam.get(), viewport, views, AB_NAME, toggle);
    }
    TramScenarioSetup::release(s);
}

}  // namespace game
