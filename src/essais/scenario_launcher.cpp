/*
 * Drives the named scenarios through one chain of coroutines and turns the failures they record
 * into an exit code. Entering the tree queues _run_all, which waits for the start-up to end, saves
 * the player's place and the clock, then checks the map and calls ScenarioTable for each name in
 * turn, with a world reset in between. Checks append to _failures, which _run empties at its start
 * and reads at its end, so two scenarios must not run at once. Waits on the world count physics
 * time; waits on tile building count the wall clock.
 */
#include "src/essais/scenario_launcher.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/capture_director.h"
#include "src/essais/contracts/reset_contracts.h"
#include "src/essais/remise_essai.h"
#include "src/essais/scenario_table.h"
#include "src/essais/test_monitor.h"
#include "src/npc/contracts/pedestrian_population.h"
#include "src/player/contracts/player_character.h"
#include "src/profiles/wallet.h"
#include "src/scenes/world/startup_settled.h"
#include "src/scenes/world/world_extras.h"
#include "src/socle/captures_folder.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/contracts/world_clock.h"
#include "src/temps/frame_perf.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/vehicles/contracts/drivable_car.h"

namespace game {

namespace {

double seconds_since_launch() { return static_cast<double>(engine::os::Clock::msec_since_launch()) / 1000.0; }

// Content of tiles: buildings and roads of their data, and their meshed layers.
struct TileSum {
    int buildings = 0;
    int roads = 0;
    int layers = 0;
};

// With built_only false, tiles not yet loaded count too: _wait_area uses this to ask meshed layers
// of its whole area, while _check_world counts the loaded tiles alone.
TileSum sum_tiles(const std::vector<engine::map::TileNode*>& tiles, bool built_only) {
    TileSum s;
    for (const engine::map::TileNode* t : tiles) {
        if (built_only && !t->is_loaded()) continue;
        s.buildings += static_cast<int>(t->data().buildings.size());
        s.roads += static_cast<int>(t->data().roads.size());
        s.layers += t->meshed_layer_count();
    }
    return s;
}

}  // namespace

ScenarioLauncher::ScenarioLauncher() : Node(NODE_NAME) { register_as(NODE_NAME); }

std::vector<std::string> ScenarioLauncher::parse_scenarios(const engine::os::UserArgs& args) {
    std::vector<std::string> names;
    const auto list = args.value_of("--scenario=");
    if (!list) return names;
    size_t start = 0;
    // The test is <= because a list ending in a comma leaves start equal to the size: substr then
    // gives an empty part, which is dropped. "perf,,shadows," gives perf and shadows.
    while (start <= list->size()) {
        const size_t comma = list->find(',', start);
        const std::string part = list->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) names.push_back(part);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

void ScenarioLauncher::_enter_tree() {
    names_to_run_ = parse_scenarios(engine::os::UserArgs::current());
    if (names_to_run_.empty()) return;
    set_process_mode(engine::ProcessMode::always);
    TestMonitor::start(*tree(), engine::join(names_to_run_, ","));
    // The frame statistics join the root at the end of this frame.
    if (FramePerf::requested()) {
        engine::SceneTree* t = tree();
        t->call_deferred(this, [t] {
            if (!t->root()->find_child(FramePerf::NODE_NAME)) t->root()->emplace_child<FramePerf>();
        });
    }
    tree()->call_deferred(this, [this] { start(_run_all(names_to_run_)); });
}

// --- ready

engine::Task<void> ScenarioLauncher::settle() {
    co_await _wait_sim(SETTLE_DELAY);
}

engine::Task<void> ScenarioLauncher::wait_ready() {
    _waiting_for("attente de « jouable »");
    co_await engine::until([] { return StartupProfile::mark_ms("jouable") >= 0; });
    TestMonitor::progress(*tree(), "jouable");
    _waiting_for("attente des ponts, monuments, tram et bus (all_built, all_placed, ready_all)");
    co_await world_extras_built(*tree());
    // Every task the start-up set going ends first (the networks' analyses and the first start's
    // cache writes on the workers, the tiles' finishing), so that no scenario counts or times them.
    _waiting_for("attente de la fin du démarrage (tâches de fond, cache, finition des tuiles)");
    co_await StartupSettled::wait(*tree());
    TestMonitor::progress(*tree(), "démarrage fini");
    co_await settle();
}

engine::Task<void> ScenarioLauncher::_run_all(std::vector<std::string> names) {
    const double t0 = seconds_since_launch();
    co_await wait_ready();
    TestMonitor::progress(*tree(), "carte prête");
    engine::map::MapStreamer* map = _map();
    _waiting_for(engine::format("carte prête en %.1f s (jeu lancé depuis %.1f s) ; %s", seconds_since_launch() - t0,
                                seconds_since_launch(), map ? map->tile_results_report().c_str() : ""));
    // Must come after wait_ready and before the first scenario, since each later reset returns to
    // this state; saved any later, it would hold what a scenario changed.
    _save_initial_state();
    int passed = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) co_await _reset_world();
        TestMonitor::progress(*tree(), "début de " + names[i]);
        const double s0 = seconds_since_launch();
        if (co_await _run(names[i])) ++passed;
        _waiting_for(engine::format("%s en %.1f s", names[i].c_str(), seconds_since_launch() - s0));
    }
    engine::log::report(engine::format("SCENARIOS %d/%d PASS en %.1f s depuis le lancement", passed,
                                       static_cast<int>(names.size()), seconds_since_launch()));
    tree()->quit(passed == static_cast<int>(names.size()) ? 0 : 1);
}

engine::Task<bool> ScenarioLauncher::_run(std::string name) {
    // Emptied before the world check, whose failures belong to this scenario's verdict.
    _failures.clear();
    TestMonitor::set_title(*tree(), name);
    if (std::find(FULL_MAP.begin(), FULL_MAP.end(), name) != FULL_MAP.end()) {
        co_await _wait_full_map();
    } else {
        _check_world();
    }
    // Runs even when the world check failed: the verdict is then already lost, but the log still
    // shows the scenario's own checks. The answer only says whether the name is known; a scenario
    // reports failure through _failures alone.
    const bool known = co_await ScenarioTable::run(*this, name);
    if (!known) _fail("scénario inconnu");
    if (_failures.empty()) {
        engine::log::report("SCENARIO PASS " + name);
        co_return true;
    }
    engine::log::report(engine::format("SCENARIO FAIL %s: %s", name.c_str(), engine::join(_failures, "; ").c_str()));
    co_return false;
}

// --- world check

void ScenarioLauncher::_check_world(bool full) {
    engine::map::MapStreamer* map = _map();
    if (!_check(map != nullptr, "carte présente")) return;
    std::vector<engine::map::TileNode*> set;
    int in_set = 0;
    int missing = 0;
    const char* place = full ? "dans les tuiles" : "autour du joueur";
    if (full) {
        set = map->tiles();
        missing = map->missing_count();
        in_set = std::max(map->tile_count(), static_cast<int>(set.size()));
    } else {
        // The vector holds ground coordinates, its y being the world's z. Without a player the
        // check is made around the origin.
        glm::dvec2 p(0.0);
        if (auto* player = tree()->first_in_group<engine::Node3D>("player")) {
            const glm::vec3 g = player->global_position();
            p = {g.x, g.z};
        }
        set = map->tiles_in(p.x, p.y, PLAYER_AREA);
        // Tiles of the area that exist but do not stand yet count in the set as not built.
        in_set = map->tile_count_in(p.x, p.y, PLAYER_AREA);
        missing = map->missing_count_in(p.x, p.y, PLAYER_AREA);
    }
    // Tiles of the city whose file is missing or unreadable count as not built.
    in_set += missing;
    int built = 0;
    for (const auto* t : set) built += t->is_loaded() ? 1 : 0;
    const TileSum sum = sum_tiles(set, true);
    // The floor of 4 tiles refuses an area where nothing stands, which would otherwise pass as 0
    // built of 0. Over the whole map, the equality below already asks for at least this minimum.
    const int minimum = full ? map->tile_count() : 4;
    const std::string absent = missing > 0 ? engine::format(", %d absentes ou illisibles", missing) : std::string();
    // Equality makes one absent tile enough to fail: 9 tiles standing and 1 file missing give
    // in_set 10, and 9 is above the floor of 4 but not equal to 10.
    _check(built >= minimum && built == in_set,
           engine::format("tuiles construites %s (%d sur %d%s)", place, built, in_set, absent.c_str()));
    _check(sum.buildings >= (full ? 10000 : 1500), engine::format("bâtiments %s (%d)", place, sum.buildings));
    _check(sum.roads >= (full ? 3000 : 500), engine::format("routes %s (%d)", place, sum.roads));
    _check(sum.layers >= 3 * built, engine::format("couches maillées %s (%d)", place, sum.layers));
}

engine::Task<void> ScenarioLauncher::_wait_full_map() {
    // An ObjectRef, not a bare pointer: the map can be freed while this coroutine is suspended, so
    // it is tested again after each frame.
    engine::ObjectRef<engine::map::MapStreamer> map(_map());
    if (!_check(map.alive(), "carte présente")) co_return;
    // Tiles build on workers in wall time: the guard against a stalled build reads the clock.
    const double t0 = seconds_since_launch();
    map->begin_build_boost();
    while (map && !map->is_all_loaded() && seconds_since_launch() - t0 < AREA_TIMEOUT) co_await engine::next_frame();
    // Reached on success and on timeout alike, so the boost begun above ends with the wait.
    if (map) map->end_build_boost();
    // A timeout shows here as a failure; _check_world still follows, to log how many tiles were
    // built.
    _check(map && map->is_all_loaded(), engine::format("carte complète construite (%.1f s)", seconds_since_launch() - t0));
    _check_world(true);
}

// --- reset

void ScenarioLauncher::_save_initial_state() {
    if (auto* player = tree()->first_in_group<engine::Node3D>("player")) initial_.player = player->global_transform();
    if (auto* clock = tree()->first_in_group<WorldClock>(WorldClock::GROUP)) {
        initial_.time = clock->current_time();
        initial_.time_speed = clock->time_speed();
    }
}

void ScenarioLauncher::reset_player() {
    if (auto* player = tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP)) player->reset_for_scenario(initial_.player);
}

engine::Task<void> ScenarioLauncher::_reset_world() {
    engine::SceneTree& t = *tree();
    t.set_time_scale(1.0);
    if (RoadTraffic* traffic = t.service<RoadTraffic>(RoadTraffic::NODE_NAME).get()) traffic->set_enabled(true);
    engine::input::InputMap& actions = engine::input::Input::map();
    // An action a scenario still held, such as a walk direction, would go on acting in the next
    // one.
    for (size_t i = 0; i < actions.action_count(); ++i) engine::input::Input::action_release(actions.action_name(i));
    // Rides and missions hear of the jump while the player and the vehicles still stand where the
    // scenario left them; both are moved further down.
    t.for_each_in_group<WorldJumpListener>("rides", [](WorldJumpListener& l) { l.on_world_jump(); });
    t.for_each_in_group<WorldJumpListener>("missions", [](WorldJumpListener& l) { l.on_world_jump(); });
    if (Wallet* wallet = Wallet::find(t)) wallet->reset();
    reset_player();
    RoadTraffic* traffic = t.service<RoadTraffic>(RoadTraffic::NODE_NAME).get();
    for (engine::Node* vehicle : t.nodes_in_group("vehicles")) {
        // Only a SpawnResettable that is not a DrivableCar resets itself. A DrivableCar goes to
        // RemiseEssai even if it also implements the contract, and so does a node that implements
        // neither.
        if (auto* other = dynamic_cast<SpawnResettable*>(vehicle); other && !dynamic_cast<DrivableCar*>(vehicle)) {
            other->reset_to_spawn();
        } else {
            RemiseEssai::vehicule(*vehicle, traffic);
        }
    }
    t.for_each_in_group<ScriptedDuty>("helico_medical", [](ScriptedDuty& h) { h.reset_to_auto(); });
    // The clock is touched only if a time was saved. Time and speed are saved together, so
    // value_or is a mere fallback that keeps the present speed.
    if (auto* clock = t.first_in_group<WorldClock>(WorldClock::GROUP); clock && initial_.time) {
        clock->set_time_speed(initial_.time_speed.value_or(clock->time_speed()));
        clock->set_time(*initial_.time);
    }
    if (engine::Node* spawner = t.registered(PedestrianPopulation::NODE_NAME)) {
        spawner->set_process_mode(engine::ProcessMode::inherit);
        if (auto* population = dynamic_cast<PedestrianPopulation*>(spawner)) {
            // The last scenario's pedestrians go before spawning is switched on, so that no newly
            // drawn one is removed with them. This also undoes _clear_pedestrians.
            population->despawn_all();
            population->set_auto_spawn(true);
        }
    }
    co_await settle();
}

// --- checks and waits

bool ScenarioLauncher::_check(bool condition, std::string_view label) {
    TestMonitor::progress(*tree(), label);
    if (condition) {
        engine::log::report("  ok: " + std::string(label));
    } else {
        _fail(label);
    }
    // A failed check does not end the scenario by itself: the caller gets the condition back and
    // decides whether going on makes sense, as _check_world does when there is no map.
    return condition;
}

void ScenarioLauncher::_fail(std::string_view reason) {
    _failures.emplace_back(reason);
    engine::log::warning_line("Scenario: échec : " + std::string(reason));
}

void ScenarioLauncher::_progress(std::string_view label) { TestMonitor::progress(*tree(), label); }

void ScenarioLauncher::_waiting_for(std::string_view label) { engine::log::report("Scenario: " + std::string(label)); }

engine::Task<bool> ScenarioLauncher::_wait_until(std::function<bool()> predicate, double seconds) {
    double budget = std::min(seconds, TIMEOUT);
    while (budget > 0) {
        if (predicate()) co_return true;
        co_await engine::physics_frame();
        // Each tick takes off the game time it simulated, not wall time: with a step of 1/60 s and
        // a time scale of 2, a budget of 1 s lasts about 30 ticks.
        budget -= tree()->physics_step() * tree()->get_time_scale();
    }
    // One last look after the tick that used up the budget; with 0 s or less asked, this is the
    // only test.
    co_return predicate();
}

// The end is fixed once, at the start. The margin of 1e-9 keeps a sum of steps that falls a hair
// short of it from costing one more tick. No TIMEOUT applies here, and 0 s returns at once.
engine::Task<void> ScenarioLauncher::_wait_sim(double seconds) {
    // The world's clock counts no tick while the game is paused (a capture's frames, the pause
    // menu): the world stands still then.
    const double end = _sim_time() + seconds;
    while (_sim_time() < end - 1e-9) co_await engine::physics_frame();
}

double ScenarioLauncher::_sim_time() const { return tree() ? tree()->physics_time() : 0.0; }

// Returns whether the area is loaded, while the verdict goes through _check: a loaded area without
// buildings or roads returns true and still records a failure.
engine::Task<bool> ScenarioLauncher::_wait_area(glm::dvec2 p, double radius, std::string label) {
    engine::ObjectRef<engine::map::MapStreamer> map(_map());
    if (!map) {
        _check(false, "carte présente");
        co_return false;
    }
    const double t0 = seconds_since_launch();
    if (!map->is_area_loaded(p.x, p.y, radius)) {
        map->request_area(p.x, p.y, radius);
        map->begin_build_boost();
        while (map && !map->is_area_loaded(p.x, p.y, radius) && seconds_since_launch() - t0 < AREA_TIMEOUT) {
            co_await engine::next_frame();
        }
        if (map) map->end_build_boost();
    }
    if (!map) co_return false;
    const bool loaded = map->is_area_loaded(p.x, p.y, radius);
    const auto tiles = map->tiles_in(p.x, p.y, radius);
    const TileSum sum = sum_tiles(tiles, false);
    const int content = sum.buildings + sum.roads;
    _check(loaded && content > 0 && sum.layers >= 3 * static_cast<int>(tiles.size()),
           engine::format("zone %s construite (%d tuiles, %d bâtiments et routes, %d couches maillées, %.1f s)",
                          label.c_str(), static_cast<int>(tiles.size()), content, sum.layers, seconds_since_launch() - t0));
    co_return loaded;
}

engine::map::MapStreamer* ScenarioLauncher::_map() const {
    return tree() ? MapNode::of(*tree()).get() : nullptr;
}

bool ScenarioLauncher::_map_settled() const {
    const engine::map::MapStreamer* map = _map();
    // No map counts as settled, so that a wait on this does not hang where there is none.
    // Otherwise the tiles on their way out must be gone as well as the others loaded.
    return !map || (map->is_all_loaded() && map->retiring_count() == 0);
}

namespace {

// "scenario_<step>.png" in the captures folder (made when missing); none for an unsafe name.
std::optional<std::filesystem::path> shot_file(const std::string& step) {
    const std::filesystem::path folder = CapturesFolder::path();
    const std::string name = "scenario_" + step;
    if (!CaptureDirector::is_safe_shot_name(name)) {
        engine::log::warning("ScenarioLauncher", "nom de capture refusé (séparateur ou « .. ») : " + name);
        return std::nullopt;
    }
    if (!engine::io::make_dirs(folder, "ScenarioLauncher")) return std::nullopt;
    return folder / (name + ".png");
}

}  // namespace

engine::Task<void> ScenarioLauncher::_capture(std::string step) {
    // Without a renderer that draws (a headless run) there is no picture to take.
    auto* rs = engine::World3D::current().render;
    if (engine::os::Machine::is_headless() || !rs || !rs->is_gl()) co_return;
    TestMonitor::progress(*tree(), "capture " + step);
    TestMonitor::hide_banner(*tree(), true);
    // The world stands still while the frames are drawn, so a shot costs no game time and a
    // drawn run goes on from the state a headless run would be in.
    engine::SceneTree& t = *tree();
    // Remembered so that a capture made while the game is already paused leaves it paused.
    const bool was_paused = t.is_paused();
    t.set_pause(true);
    const uint64_t drawn = rs->frames_drawn();
    // Two more frames, as one already under way at the call may still show the banner. From 500
    // drawn, the wait ends at 502. The lambda captures only a pointer and a number, as the header
    // asks.
    co_await engine::until([rs, drawn] { return rs->frames_drawn() >= drawn + 2; });
    const std::optional<std::filesystem::path> file = shot_file(step);
    if (file && !rs->viewport_save_png(rs->main_viewport(), *file)) {
        engine::log::warning("ScenarioLauncher", "capture non écrite : " + file->string());
    }
    // Reached whether or not the file was written, so a refused name or a failed write leaves
    // neither the pause nor the hidden banner behind.
    t.set_pause(was_paused);
    TestMonitor::hide_banner(*tree(), false);
}

engine::Task<engine::render::Image> ScenarioLauncher::_capture_live(std::string step) {
    auto* rs = engine::World3D::current().render;
    if (engine::os::Machine::is_headless() || !rs || !rs->is_gl()) co_return engine::render::Image{};
    TestMonitor::progress(*tree(), "capture " + step);
    TestMonitor::hide_banner(*tree(), true);
    const uint64_t drawn = rs->frames_drawn();
    co_await engine::until([rs, drawn] { return rs->frames_drawn() >= drawn + 2; });
    // Read before the banner comes back, and returned even if the file cannot be named or written,
    // so a scenario can judge the pixels without it.
    engine::render::Image image = rs->viewport_get_image(rs->main_viewport());
    TestMonitor::hide_banner(*tree(), false);
    const std::optional<std::filesystem::path> file = shot_file(step);
    if (file && !image.is_empty()) {
        const engine::io::Image png{image.width, image.height, 4, image.rgba};
        if (!engine::io::write_png(*file, png, "ScenarioLauncher")) {
            engine::log::warning("ScenarioLauncher", "capture non écrite : " + file->string());
        }
    }
    co_return image;
}

void ScenarioLauncher::_press_interact() {
    // Press and release are sent in the same call, so the action is not left held for the steps
    // that follow.
    engine::input::Input::parse_input_event(engine::input::InputEvent::action_event("interact", true, 1.0f));
    engine::input::Input::parse_input_event(engine::input::InputEvent::action_event("interact", false, 0.0f));
}

std::string ScenarioLauncher::_user_arg(std::string_view prefix, std::string_view fallback) {
    const auto v = engine::os::UserArgs::current().value_of(prefix);
    return v ? *v : std::string(fallback);
}

}  // namespace game
