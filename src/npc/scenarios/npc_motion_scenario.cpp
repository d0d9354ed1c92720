/*
 * Plays the whole crowd watch from spawning to verdict. Each site gets an emptied street, a
 * reseeded spawner and a settling wait before its crowd is sampled into a Watch; the player's
 * sprint adds one more. The watches are then pooled into an array of measures, which is compared
 * with the limits read from the data file. Spawner settings, clock, shown camera and the static
 * gait switch are changed for the run and put back at its end. The scene objects are held through
 * ObjectRef and tested again after waits, since they can disappear while the coroutine is
 * suspended.
 */
#include "src/npc/scenarios/npc_motion_scenario.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include <glm/ext/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/file_system.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/camera3d.h"
#include "src/essais/capture_director.h"
#include "src/essais/scenario_launcher.h"
#include "src/npc/npc_avoidance.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_gait.h"
#include "src/npc/npc_spawner.h"
#include "src/npc/scenarios/npc_locomotion_scenario.h"
#include "src/npc/scenarios/npc_sequence_shots.h"
#include "src/npc/scenarios/npc_sites.h"
#include "src/npc/sidewalk_network.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/contracts/world_clock.h"
#include "src/systems/terrain_manager.h"

namespace game {

namespace {

using Watch = NpcCrowdWatch::Watch;

// The product turns by roll first, then pitch, then yaw, so yaw stays about the world's vertical.
// The columns are the camera's axes and the view direction is minus the third one.
glm::mat3 camera_basis(double yaw_deg, double pitch_deg) {
    const glm::vec3 e = CaptureDirector::camera_rotation(yaw_deg, pitch_deg);
    return glm::mat3(glm::rotate(glm::mat4(1.0f), e.y, {0, 1, 0}) * glm::rotate(glm::mat4(1.0f), e.x, {1, 0, 0}) *
                     glm::rotate(glm::mat4(1.0f), e.z, {0, 0, 1}));
}

// The camera 1.7 m above the terrain at the site, turned to its heading; answers the site's
// ground-plane point.
glm::dvec2 place_camera(engine::Camera3D& cam, const NpcSite& site) {
    const glm::dvec2 xz = TerrainManager::gps_to_world(site.lon, site.lat);
    const double ground = TerrainManager::get_height_at({xz.x, 0.0, xz.y});
    cam.set_global_transform(
        {camera_basis(site.yaw, NpcMotionScenario::PITCH),
         glm::vec3(static_cast<float>(xz.x), static_cast<float>(ground + NpcMotionScenario::EYE), static_cast<float>(xz.y))});
    cam.make_current();
    return xz;
}

// Called right after the crowd is despawned and before the settling wait, so each new crowd starts
// from a full warm-up.
void restart_warmup(NPCSpawner& spawner) { spawner._warmup = NPCSpawner::WARMUP; }

// Who came within reach of the running player, and whether they made room.
struct RunReactions {
    // Stop signal shared with the watching coroutine: it samples while this is true, and
    // player_run clears it before reading the map.
    bool on = true;
    std::unordered_map<int64_t, std::pair<double, bool>> near;  // id to the smallest distance, reacted
};

// A sidestep to either side counts once its goal exceeds 0.05, as does a pace goal under 0.95:
// -0.06 or 0.9 is enough alone. Otherwise the state decides, and a state outside the four ordinary
// ones counts as a reaction.
bool reacted(const NPCBase& npc) {
    if (const NpcAvoidanceAgent* a = npc.avoidance; a && (std::abs(a->off_goal) > 0.05 || a->pace_goal < 0.95)) return true;
    const std::string_view s = npc.current_state();
    return s != "Stroll" && s != "Wait" && s != "Idle" && s != "Walking";
}

// Runs beside the sprint, one sample per physics frame. The shared pointer is taken by value so
// that the map outlives whichever coroutine ends first. Flag and player are tested again after the
// wait because both may change during it; without that a sample could land after the stop or use a
// player that is gone.
engine::Task<void> watch_reactions(engine::SceneTree* tree, engine::ObjectRef<engine::Node3D> player, std::shared_ptr<RunReactions> out) {
    while (out->on && player) {
        co_await engine::physics_frame();
        if (!out->on || !player) break;
        const glm::vec3 at = player->global_position();
        tree->for_each_in_group<NPCBase>(NPCBase::GROUP, [&](NPCBase& npc) {
            if (npc.seated) return;
            const double d = glm::length(npc.global_position() - at);
            if (d > NpcMotionScenario::REACT_NEAR) return;
            // An existing entry is left untouched by try_emplace, so the distance only shrinks and
            // a reaction once seen stays set. A walker first met at 2.8 m and later at 1.1 m keeps
            // 1.1.
            auto [it, made] = out->near.try_emplace(static_cast<int64_t>(npc.instance_id()), d, false);
            it->second.first = std::min(it->second.first, d);
            it->second.second = it->second.second || reacted(npc);
        });
    }
}

// The player's sprint away from the camera of the first site; its watch joins `watches` when it
// could run.
engine::Task<void> player_run(ScenarioLauncher& r, engine::ObjectRef<NPCSpawner> spawner, engine::ObjectRef<engine::Camera3D> cam,
                              std::vector<std::unique_ptr<Watch>>& watches) {
    engine::SceneTree& tree = *r.tree();
    engine::Node3D* player_node = tree.first_in_group<engine::Node3D>(PlayerCharacter::GROUP);
    const engine::ObjectRef<engine::Node3D> player(player_node);
    if (!player || !dynamic_cast<PlayerCharacter*>(player_node) || !cam) co_return;
    const glm::dvec2 xz = place_camera(*cam.get(), SITES[0]);
    // Leaving here, or at a later early return, adds no watch, so the totals then cover the sites
    // alone.
    if (!co_await r._wait_area(xz, NpcMotionScenario::AREA, "course du joueur")) co_return;
    if (spawner) {
        spawner->despawn_all();
        restart_warmup(*spawner.get());
    }
    co_await r._wait_sim(NpcMotionScenario::SETTLE);
    if (!player || !cam) co_return;
    // A camera looks along its negative z axis, hence the sign.
    const glm::vec3 fwd = -glm::normalize(cam->global_transform().basis[2]);
    const SidewalkSpot spot =
        SidewalkNetwork::nearest(cam->global_position() + NpcMotionScenario::RUN_AHEAD * fwd, NpcMotionScenario::RUN_SEEK);
    if (spot.empty()) co_return;
    const glm::vec3 start = spot.point + glm::vec3(0.0f, NpcMotionScenario::RUN_LIFT, 0.0f);
    // The heading is the yaw that turns the negative z axis towards fwd: (0, 0, -1) gives 0 and
    // (1, 0, 0) gives minus 90 degrees.
    if (auto* pc = dynamic_cast<PlayerCharacter*>(player.get())) pc->place_at(glm::dvec3(start), std::atan2(-fwd.x, -fwd.z));
    co_await r._wait_sim(NpcMotionScenario::RUN_PAUSE);
    auto w = std::make_unique<Watch>();
    w->site = "course";
    auto reactions = std::make_shared<RunReactions>();
    // Started before the keys go down, so the first strides are sampled too.
    r.start(watch_reactions(&tree, player, reactions));
    // Both actions stay pressed during the whole watch and must be released after it, or the
    // player would keep sprinting.
    engine::input::Input::action_press("move_forward");
    engine::input::Input::action_press("sprint");
    co_await NpcCrowdWatch::_watch(r, cam, *w, NpcMotionScenario::RUN_WATCH, player);
    reactions->on = false;
    engine::input::Input::action_release("move_forward");
    engine::input::Input::action_release("sprint");
    int through = 0;
    // Counts the pairs whose first id is the player's, not the hits stored in them: one walker run
    // through three times adds 1.
    for (const auto& [key, count] : w->pair_hits) through += key.first == NpcCrowdWatch::PLAYER_ID ? 1 : 0;
    // Straight-line distance from the starting point, so a bent path reads shorter than it was; 0
    // when the player no longer exists.
    const double moved = player ? glm::length(player->global_position() - start) : 0.0;
    int made_room = 0;
    for (const auto& [id, e] : reactions->near) made_room += e.second ? 1 : 0;
    NpcCrowdWatch::_report(*w, "joueur qui court");
    engine::log::report(
        engine::format("  ok: PNJ_DEPLACEMENTS joueur qui court : %.0f m parcourus ; %d "
                       "passants à moins de 3 m, %d ont réagi "
                       "(écart ou allure), %d traversés par le joueur",
                       moved, static_cast<int>(reactions->near.size()), made_room, through));
    watches.push_back(std::move(w));
}

}  // namespace

// Each failure returns at once with the reason in problem and seuils still the empty object, so
// callers can pass seuils to judge without testing it first.
NpcMotionScenario::Thresholds NpcMotionScenario::read_thresholds(const std::filesystem::path& file) {
    Thresholds out;
    const std::optional<std::string> text = engine::io::read_file(file);
    if (!text) {
        out.problem = file.string() + " absent ou illisible";
        return out;
    }
    engine::io::JsonParse parsed = engine::io::try_parse_json(*text);
    if (!parsed.value) {
        out.problem = file.string() + " : " + parsed.error;
        return out;
    }
    if (!parsed.value->is_object()) {
        out.problem = file.string() + " n'est pas un objet";
        return out;
    }
    const auto it = parsed.value->find("seuils");
    // A "seuils" entry of another type is treated like a missing one.
    if (it == parsed.value->end() || !it->is_object()) {
        out.problem = file.string() + " sans objet \"seuils\"";
        return out;
    }
    out.seuils = *it;
    return out;
}

NpcMotionScenario::Thresholds NpcMotionScenario::read_thresholds() {
    const std::optional<std::filesystem::path> file = engine::os::Folders::data_path(DATA_PATH);
    // An unresolved path takes the same form as a failed read, which lets run report it through
    // the same check.
    if (!file) return Thresholds{engine::io::Json::object(), "data/npc/deplacements.json hors du dossier des données"};
    return read_thresholds(*file);
}

// Drops the reason, so here an unreadable file and an empty "seuils" object look the same.
engine::io::Json NpcMotionScenario::thresholds() { return read_thresholds().seuils; }

// The index ties each name in MEASURES to its value, so both arrays must keep one order. Names
// without a limit are passed over silently. The comparison uses full precision while the label
// rounds to two decimals: 0.051 against 0.05 fails although both print as 0.05. A NaN measure
// fails as well.
std::vector<NpcMotionScenario::Judged> NpcMotionScenario::judge(const engine::io::Json& seuils, const Measures& measures) {
    std::vector<Judged> out;
    if (!seuils.is_object()) return out;
    for (size_t i = 0; i < MEASURES.size(); ++i) {
        const std::string key(MEASURES[i]);
        const auto it = seuils.find(key);
        if (it == seuils.end()) continue;
        if (!it->is_number()) {
            engine::log::warning(CLASS, engine::format("seuil « %s » qui n'est pas un nombre : non jugé", key.c_str()));
            continue;
        }
        const double limit = it->get<double>();
        out.push_back({engine::format("%s : %.2f (seuil %.2f)", key.c_str(), measures[i], limit), measures[i] <= limit});
    }
    return out;
}

// Counts are summed over the watches before any rate is taken, so a long watch weighs more than a
// short one. The probes are borrowed by pointer and the watches must live until the call returns.
NpcMotionScenario::Pooled NpcMotionScenario::pool(std::span<const Watch* const> watches) {
    Pooled p;
    std::vector<const NpcMotionProbe*> probes;
    size_t pairs = 0, contacts = 0, lanes = 0;
    int sharp = 0, vanish = 0;
    for (const Watch* w : watches) {
        for (const auto& [id, probe] : w->probes) probes.push_back(&probe);
        for (const auto& [id, probe] : w->crossing_probes) probes.push_back(&probe);
        // The size of the map is the number of distinct pairs; repeated hits of one pair add
        // nothing.
        pairs += w->pair_hits.size();
        contacts += w->obstacle_hits.size();
        lanes += w->on_lane.size();
        sharp += w->appear_sharp;
        vanish += w->vanish;
        p.time += w->time;
    }
    p.t = NpcMotionProbe::total(probes);
    // The floor of 0.01 min, or 0.6 s, keeps the rates finite when nothing was watched. With 68 s
    // in total, 4 pairs give 4 / 1.133, about 3.5 per minute.
    p.minutes = std::max(p.time / 60.0, 0.01);
    // The order must follow MEASURES, and total_line also reads entries 3 and 7 to 10 by position.
    // Forward slip is stored without its sign so that a limit holds in both directions; the signed
    // value stays in p.t.
    p.measures = {p.t.glissement,
                  std::abs(p.t.glissement_avant),
                  p.t.rotation_max,
                  p.t.a_coups / p.minutes,
                  static_cast<double>(p.t.demi_tours),
                  p.t.reculons_s,
                  p.t.blocage_max,
                  static_cast<double>(pairs) / p.minutes,
                  static_cast<double>(contacts) / p.minutes,
                  static_cast<double>(sharp),
                  static_cast<double>(vanish),
                  static_cast<double>(lanes)};
    return p;
}

// Slips are fractions and are multiplied by 100 for display: 0.042 prints as 4.2 %. Forward slip
// comes from the totals, which keep its sign.
std::string NpcMotionScenario::total_line(const Pooled& p) {
    const NpcMotionTotals& t = p.t;
    return engine::format(
        "PNJ_DEPLACEMENTS total : %d passants, %.0f m, %.0f s ; glissement %.1f "
        "%% (vers l'avant %+.1f %%) ; rotation max %.0f °/s (%.1f s en "
        "excès) ; à-coups %.1f/min ; demi-tours %d ; à reculons %.1f s ; blocage "
        "max %.1f s ; passants traversés %.1f/min ; obstacles "
        "traversés %.1f/min ; apparitions nettes en vue %d ; disparitions en vue "
        "%d",
        t.passants, t.distance, p.time, t.glissement * 100.0, t.glissement_avant * 100.0, t.rotation_max, t.rotation_exces_s, p.measures[3],
        t.demi_tours, t.reculons_s, t.blocage_max, p.measures[7], p.measures[8], static_cast<int>(p.measures[9]),
        static_cast<int>(p.measures[10]));
}

// Changes shared state first, visits the sites, lets the player run, restores, and only then
// judges, so a failed check cannot skip the restoring.
engine::Task<void> NpcMotionScenario::run(ScenarioLauncher& r, bool previous) {
    engine::SceneTree& tree = *r.tree();
    engine::ObjectRef<NPCSpawner> spawner(dynamic_cast<NPCSpawner*>(tree.registered(NPCSpawner::NODE_NAME)));
    if (!r._check(spawner && !spawner->npc_scenes.empty(), "passants disponibles")) co_return;
    const bool rendering = !engine::os::Machine::is_headless();
    const bool avant = previous || engine::os::UserArgs::current().has_flag(FLAG_AVANT);
    const std::string tag = avant ? "avant" : "apres";
    // A static switch that acts on all walkers, hence its reset once the watches are done.
    NpcGait::enabled = !avant;
    const bool auto_spawn = spawner->auto_spawn;
    const bool center_on_camera = spawner->center_on_camera;
    spawner->set_process_mode(engine::ProcessMode::inherit);

    // Taken before the scenario's own camera becomes current; afterwards current() would no longer
    // give the view to return to.
    engine::ObjectRef<engine::Camera3D> shown(engine::Camera3D::current());
    engine::Node* scene = tree.current_scene() ? tree.current_scene() : tree.root();
    engine::render::CameraSettings settings;
    settings.fov = FOV;
    engine::ObjectRef<engine::Camera3D> cam(scene->emplace_child<engine::Camera3D>("CameraDeplacements", settings));
    cam->make_current();

    // The raw pointer gives access to the clock's methods, while clock_node tells whether the
    // object still exists. After a wait, clock may be used only if clock_node is set. The first
    // clock in the group is kept.
    WorldClock* clock = nullptr;
    engine::ObjectRef<engine::Node> clock_node;
    tree.for_each_in_group<engine::Node>(WorldClock::GROUP, [&](engine::Node& n) {
        if (clock_node) return;
        if (auto* c = dynamic_cast<WorldClock*>(&n)) {
            clock = c;
            clock_node = engine::ObjectRef<engine::Node>(&n);
        }
    });
    const double hour = clock ? clock->current_time() : RUSH_HOUR;
    if (clock) clock->set_time(RUSH_HOUR);

    std::vector<std::unique_ptr<Watch>> watches;
    for (const NpcSite& site : SITES) {
        if (!cam || !spawner) break;
        const glm::dvec2 xz = place_camera(*cam.get(), site);
        // A site that cannot be built is left out of the pooled figures and the tour goes on.
        if (!co_await r._wait_area(xz, AREA, std::string(site.id))) continue;
        if (!spawner || !cam) break;
        // Crowd, clock, generator and warm-up are all reset before the settling wait, so that no
        // walker of the previous site is measured here and each site starts its draws from the
        // same seed.
        spawner->despawn_all();
        spawner->auto_spawn = true;
        spawner->center_on_camera = true;
        if (clock_node) clock->set_time(RUSH_HOUR);
        spawner->rng.seed(SEED);
        restart_warmup(*spawner.get());
        co_await r._wait_sim(SETTLE);
        r._progress(engine::format("pnj_deplacements %.*s peuplé", static_cast<int>(site.id.size()), site.id.data()));
        if (rendering) co_await NpcSequenceShots::shoot(r, spawner, cam, site, tag);
        // Held by pointer so that its address stays valid as the vector grows.
        auto w = std::make_unique<Watch>();
        w->site = std::string(site.id);
        co_await NpcCrowdWatch::_watch(r, cam, *w, WATCH);
        NpcCrowdWatch::_report(*w, site.nom);
        watches.push_back(std::move(w));
        // Done after this site's watch is complete, because it switches the follower on and off
        // and would otherwise mix both gaits into the judged figures.
        if (site.id == "rue" && !avant && spawner) {
            const std::string line = co_await NpcLocomotionScenario::measure(r, *spawner.get());
            engine::log::report("  ok: " + line);
        }
    }
    if (spawner && cam) {
        co_await player_run(r, spawner, cam, watches);
    }

    if (spawner) {
        spawner->despawn_all();
        spawner->auto_spawn = auto_spawn;
        spawner->center_on_camera = center_on_camera;
    }
    if (clock_node) clock->set_time(hour);
    if (cam) cam->queue_free();
    if (shown) shown->make_current();
    NpcGait::enabled = true;

    std::vector<const Watch*> all;
    for (const auto& w : watches) all.push_back(w.get());
    const Thresholds limits = read_thresholds();
    const Pooled pooled = pool(all);
    engine::log::report("  ok: " + total_line(pooled));
    // Guards against an empty street, whose zero counts would satisfy the limits. Exactly 50 m is
    // not enough, whereas exactly 8 walkers are.
    r._check(pooled.t.passants >= LEAST_PROBES && pooled.t.distance > LEAST_DISTANCE,
             engine::format("assez de passants suivis (%d, %.0f m)", pooled.t.passants, pooled.t.distance));
    if (!avant) {
        // Without readable thresholds nothing would be judged and the run would pass unseen.
        if (!limits.problem.empty()) r._check(false, engine::format("seuils de déplacements lisibles (%s)", limits.problem.c_str()));
        // Baseline runs skip this, so their figures are logged without being held to the limits.
        for (const Judged& j : judge(limits.seuils, pooled.measures)) r._check(j.pass, j.label);
    }
    (void)NpcCrowdWatch::_save_journal(all, tag);
}

}  // namespace game
