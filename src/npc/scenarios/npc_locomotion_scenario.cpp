/*
 * Measures the same populated street with NpcGait::enabled on and off, and logs frame rate,
 * physics tick time and GPU time for both in one line. `run` sets the scene: it places its own
 * camera at the first site, waits for the area, refills the street from a fixed seed and passes
 * the spawner to `measure`. `measure` flips the switch from slice to slice and adds each slice to
 * one of two sums, whose means form the returned text. The switch is global, so both set it back
 * to true. Nodes are held through ObjectRef and tested again after waits, because they can be
 * freed while a coroutine is suspended.
 */
#include "src/npc/scenarios/npc_locomotion_scenario.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include <glm/ext/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/clock.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/capture_director.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_gait.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/scenarios/npc_sites.h"
#include "src/services/settings_manager.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

// One side of the comparison, summed over its slices.
struct Side {
    double fps = 0.0;
    double physics = 0.0;  // ms per frame
    double gpu = 0.0;      // ms per frame
    int slices = 0;

    // The divisor is at least 1, so a side without slices gives 0 instead of dividing by zero.
    [[nodiscard]] double mean(double Side::*field) const { return this->*field / std::max(slices, 1); }
};

// Applied to a vector, the product turns about z first, then x, then y; another order would tilt
// the horizon once yaw and pitch combine.
glm::mat3 camera_basis(double yaw_deg, double pitch_deg) {
    const glm::vec3 e = CaptureDirector::camera_rotation(yaw_deg, pitch_deg);
    return glm::mat3(glm::rotate(glm::mat4(1.0f), e.y, {0, 1, 0}) * glm::rotate(glm::mat4(1.0f), e.x, {1, 0, 0}) *
                     glm::rotate(glm::mat4(1.0f), e.z, {0, 0, 1}));
}

}  // namespace

engine::Task<std::string> NpcLocomotionScenario::measure(ScenarioLauncher& r, NPCSpawner& spawner_node, int rounds, double slice) {
    engine::ObjectRef<NPCSpawner> spawner(&spawner_node);
    engine::render::RenderServer* rs = engine::World3D::current().render;
    const engine::render::ViewportId viewport = rs ? rs->main_viewport() : engine::render::ViewportId{};
    if (rs) rs->viewport_set_measure_render_time(viewport, true);
    Side a, b;
    for (int k = 0; k < 2 * rounds && r.tree(); ++k) {
        // Even slices are A, odd ones B, so slow drift in load touches both sides alike: k = 5 is
        // B of round 2.
        const bool on = k % 2 == 0;
        NpcGait::enabled = on;
        r._progress(engine::format("pnj_perf_locomotion %s %d", on ? "A" : "B", k / 2));
        co_await r._wait_sim(SWITCH_SETTLE);
        const uint64_t drawn_before = rs ? rs->frames_drawn() : 0;
        uint64_t seen = drawn_before;
        const int64_t wall = engine::os::Clock::now_usec();
        double physics = 0.0, gpu = 0.0;
        int frames = 0;
        int64_t now = wall;
        // Slices last `slice` seconds of wall time, not simulated time, and end on the first frame
        // past it.
        while (r.tree() && static_cast<double>(now - wall) / 1e6 < slice) {
            co_await engine::next_frame();
            now = engine::os::Clock::now_usec();
            // Without a drawing renderer every frame counts as drawn.
            if (rs && rs->is_gl()) {
                // A pass that drew nothing new is not counted; `now` is already refreshed, so the
                // slice still ends if drawing stalls.
                if (rs->frames_drawn() == seen) continue;
                seen = rs->frames_drawn();
            }
            physics += r.tree()->last_physics_tick_ms();
            gpu += rs ? rs->viewport_get_render_time_ms(viewport) : 0.0;
            ++frames;
        }
        // Dividing by the time really elapsed absorbs the overshoot: 180 frames in 3.01 s give
        // 59.8, not 60.
        const double elapsed = std::max(static_cast<double>(now - wall) / 1e6, 1e-6);
        Side& s = on ? a : b;
        s.fps += frames / elapsed;
        // Averaged per frame first, so each slice weighs the same however many frames it had.
        s.physics += physics / std::max(frames, 1);
        s.gpu += gpu / std::max(frames, 1);
        ++s.slices;
    }
    // The last slice is a B one, which leaves the switch off.
    NpcGait::enabled = true;
    const SettingsManager* settings = SettingsManager::instance();
    const double fa = a.mean(&Side::fps), fb = b.mean(&Side::fps);
    co_return engine::format(
        "PERF_AB locomotion (%d passants, %s, qualité %s) : A (lot 1) %.1f i/s, pas physique %.2f ms, gpu %.2f ms | "
        "B (ancienne) %.1f i/s, pas physique %.2f ms, gpu %.2f ms | écart i/s %+.1f %%",
        spawner ? spawner->get_npc_count() : 0, engine::os::Machine::display_driver().c_str(),
        settings ? settings->graphics_quality.c_str() : "moyen", fa, a.mean(&Side::physics), a.mean(&Side::gpu), fb,
        b.mean(&Side::physics), b.mean(&Side::gpu), 100.0 * (fa / std::max(fb, 0.001) - 1.0));
}

engine::Task<void> NpcLocomotionScenario::run(ScenarioLauncher& r) {
    engine::SceneTree& tree = *r.tree();
    engine::ObjectRef<NPCSpawner> spawner(dynamic_cast<NPCSpawner*>(tree.registered(NPCSpawner::NODE_NAME)));
    if (!r._check(static_cast<bool>(spawner), "passants disponibles")) co_return;
    const NpcSite& site = SITES[0];
    const glm::dvec2 xz = TerrainManager::gps_to_world(site.lon, site.lat);
    const double ground = TerrainManager::get_height_at({xz.x, 0.0, xz.y});
    engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    engine::Node* scene = tree.current_scene() ? tree.current_scene() : tree.root();
    engine::ObjectRef<engine::Camera3D> camera(scene->emplace_child<engine::Camera3D>("CameraLocomotion"));
    camera->set_global_transform({camera_basis(site.yaw, PITCH), glm::vec3(static_cast<float>(xz.x), static_cast<float>(ground + EYE),
                                                                           static_cast<float>(xz.y))});
    camera->make_current();
    if (co_await r._wait_area(xz, AREA, std::string(site.id)) && spawner) {
        // Kept to be restored below, since the spawner outlives this run.
        const bool auto_spawn = spawner->auto_spawn;
        const bool center_on_camera = spawner->center_on_camera;
        spawner->despawn_all();
        spawner->auto_spawn = true;
        spawner->center_on_camera = true;
        spawner->rng.seed(SEED);
        spawner->_warmup = NPCSpawner::WARMUP;
        co_await r._wait_sim(POPULATE);
        if (spawner) {
            const int count = spawner->get_npc_count();
            r._check(count >= LEAST, engine::format("rue peuplée (%d passants)", count));
            // 8 rounds make 16 slices of 3 s, so at least 48 s plus the settling waits.
            const std::string line = co_await measure(r, *spawner.get(), 8, 3.0);
            engine::log::report("  ok: " + line);
        }
        if (spawner) {
            spawner->despawn_all();
            spawner->auto_spawn = auto_spawn;
            spawner->center_on_camera = center_on_camera;
        }
    }
    // Also reached when the area never became ready and nothing was measured.
    NpcGait::enabled = true;
    if (camera) camera->queue_free();
    if (shown) shown->make_current();
}

}  // namespace game
