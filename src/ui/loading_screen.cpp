/*
 * Carries the game from launch to play behind a full-screen cover. Entering the tree publishes the
 * node as the running loading and starts the coroutine run(), which reads the main scene, adds it
 * to the tree, polls the world's parts until the progress is complete, warms up the renderer and
 * hands over to finish(). Each frame the presentation is refreshed from the same progress object
 * that the coroutine feeds. Other code learns of the loading through static functions backed by
 * one shared state, and a preview instance leaves that state alone. The last functions choose the
 * warm-up camera views.
 */
#include "src/ui/loading_screen.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "engine/os/machine.h"
#include "engine/render/render_server.h"
#include "engine/scene/background_loader.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "engine/ui/ui_layer.h"
#include "src/essais/contracts/capture_contracts.h"
#include "src/essais/contracts/run_progress.h"
#include "src/essais/contracts/scenario_run.h"
#include "src/npc/contracts/pedestrian_population.h"
#include "src/socle/affiches.h"
#include "src/ui/credits_notice.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/bridges_progress.h"
#include "src/systems/contracts/landmarks_progress.h"
#include "src/systems/contracts/map_node.h"
#include "src/systems/play_zone.h"
#include "src/systems/tile_chunks.h"
#include "src/traffic/contracts/road_traffic.h"
#include "src/tram/contracts/guided_network.h"

namespace game {

namespace {

// One instance serves the static functions, which work without a node at hand; last_total stays at
// -1 until a loading has run through finish().
struct ClassState {
    bool active = false;
    double last_total = -1.0;
    engine::ObjectRef<LoadingScreen> running;
};

ClassState& state() {
    static ClassState s;
    return s;
}

int64_t now_ms() { return engine::os::Clock::msec_since_launch(); }

engine::render::RenderServer* renderer() { return engine::World3D::current().render; }

// While loading, the main view shows only the loading screen: the world is not drawn.
void set_world_drawn(bool drawn) {
    if (auto* rs = renderer()) rs->viewport_set_3d_enabled(rs->main_viewport(), drawn);
}

// Tells the stall watchdog of an automated run, when there is one, that loading moved on.
void tell_monitor(const engine::SceneTree& tree, std::string_view step) {
    if (auto* monitor = tree.first_in_group<RunProgress>(RunProgress::GROUP)) monitor->mark(step);
}

// A well-known node of the world offering the contract `T`, or nullptr.
template <class T>
T* world_node(const engine::SceneTree& tree, const char* name) {
    return tree.service<T>(name).get();
}

}  // namespace

// --- class level

bool LoadingScreen::active() { return state().active; }
double LoadingScreen::last_total() { return state().last_total; }
LoadingScreen* LoadingScreen::instance() { return state().running.get(); }

void LoadingScreen::reset_state() { state() = ClassState{}; }

engine::Task<void> LoadingScreen::wait_done(engine::SceneTree&) {
    if (!state().active) co_return;
    LoadingScreen* screen = state().running.get();
    if (!screen) co_return;
    co_await engine::signal(screen->finished);
}

// Outside a loading the answer is true whatever the time spent; during one it turns true once
// BUILD_BUDGET_US has passed since frame_start_usec.
bool LoadingScreen::yield_after(int64_t frame_start_usec) {
    if (!state().active) return true;
    return engine::os::Clock::usec_since_launch() - frame_start_usec >= BUILD_BUDGET_US;
}

// The first argument naming a known plan wins. An unknown name is logged and the search goes on,
// so a later valid argument still counts before the default applies.
std::string LoadingScreen::plan_name(const engine::os::UserArgs& args) {
    constexpr std::string_view prefix = "--chargement=";
    for (const std::string& a : args.all()) {
        if (a.rfind(prefix, 0) != 0) continue;
        const std::string value = a.substr(prefix.size());
        for (const Plan& p : PLANS) {
            if (value == p.name) return value;
        }
        engine::log::warning_line(engine::format("LoadingScreen: plan inconnu %s (depart, large, carte)", value.c_str()));
    }
    return DEFAULT_PLAN;
}

int LoadingScreen::plan_radius(const engine::os::UserArgs& args) {
    const std::string name = plan_name(args);
    for (const Plan& p : PLANS) {
        if (name == p.name) return p.radius;
    }
    return -1;
}

int LoadingScreen::compilations() {
    auto* rs = renderer();
    return rs ? static_cast<int>(rs->pipeline_compilations()) : 0;
}

int LoadingScreen::planned_tiles(int radius) {
    const TileRect zone = PlayZone::tile_rect();
    if (radius < 0) return zone.w * zone.h;
    // A radius of 2 gives a square of 5 by 5 tiles, with each side cut to the zone: in a zone 4
    // wide and 10 high that leaves 4 * 5 = 20.
    return std::min(2 * radius + 1, zone.w) * std::min(2 * radius + 1, zone.h);
}

// --- node

LoadingScreen::LoadingScreen() : CanvasItem("Chargement", 1000) {
    set_process_mode(engine::ProcessMode::always);
    // The full-screen control over the screen's own drawing, which the credits notice joins.
    auto* layer = emplace_child<engine::ui::UiLayer>("Racine", 1001);
    auto* root = layer->emplace_child<engine::ui::Control>("Root");
    root->set_full_rect();
    root->set_mouse_filter(engine::ui::MouseFilter::ignore);
    root_ = root;
    emplace_child<CreditsNotice>();
    // The bar, the texts, the posters and the tips move on every frame.
    set_process(true);
}

LoadingScreen::~LoadingScreen() {
    // Only the published screen may clear the flag; destroying a preview must not end another
    // screen's loading.
    if (state().running.get() == this) state().active = false;
}

void LoadingScreen::_enter_tree() {
    if (preview) return;
    register_as(NODE_NAME);
    state().active = true;
    state().running = engine::ObjectRef<LoadingScreen>(this);
    headless_ = engine::os::Machine::is_headless();
    const auto& args = engine::os::UserArgs::current();
    plan_ = plan_name(args);
    std::map<std::string, double, std::less<>> weights;
    // The weight follows the number of tiles the plan asks for, so a large plan gives the tiles a
    // larger part of the bar.
    weights["tuiles"] = TILE_SECONDS * planned_tiles(plan_radius(args));
    loading_ = LoadingProgress(weights);
    // Skipping goes straight to the progress, not through complete(), so the stage gets no end
    // time and report_line() leaves it out.
    if (headless_ || args.has_flag("--sans-prechauffage")) loading_.skip("shaders");
    if (args.has_flag(LoadingCaptures::ARG) && !headless_) captures_.arm();
    // Nobody sees the posters of a headless run: it neither reads them nor moves their order on.
    if (!headless_) {
        presentation_.start(Affiches::ordre_chargement(nullptr), Affiches::index_path(),
                            engine::os::Folders::data_dir() / LoadingPosters::FALLBACK_IMAGE);
    }
    set_world_drawn(false);
    // A path that names no scene is reported unreadable by the run.
    (void)engine::BackgroundLoader::request(main_scene_path);
    tree()->call_deferred(this, [this] { start(run()); });
}

void LoadingScreen::_exit_tree() {
    if (state().running.get() == this) state().active = false;
}

void LoadingScreen::_process(double delta) {
    if (!preview) presentation_.refresh(delta, loading_);
}

// At each capture point: when the total has reached the next threshold, the screen is shot as
// soon as the frame showing it is drawn.
engine::Task<void> LoadingScreen::capture_if_due() {
    const std::optional<int> percent = captures_.due(loading_.total());
    if (!percent) co_return;
    presentation_.refresh(0.0, loading_);
    co_await engine::next_frame();
    co_await wait_drawn();
    (void)LoadingCaptures::save(LoadingCaptures::path_for(*percent));
}

engine::Task<void> LoadingScreen::run_off() {
    presentation_.finish_runner();
    const int64_t t0 = wall_clock();
    // The time limit ends the wait even if the figure has not left the screen; RUNNER_EXIT_MAX is
    // in seconds, the clock in milliseconds.
    while (!presentation_.runner_gone() && static_cast<double>(wall_clock() - t0) < RUNNER_EXIT_MAX * 1000.0) {
        co_await engine::next_frame();
    }
}

engine::Task<void> LoadingScreen::wait_drawn() {
    // Without a display or a renderer, waiting on the frame counter might never end, so the wait
    // is dropped.
    if (headless_) co_return;
    auto* rs = renderer();
    if (!rs) co_return;
    const uint64_t seen = rs->frames_drawn();
    co_await engine::until([rs, seen] { return rs->frames_drawn() > seen; });
}

engine::Task<void> LoadingScreen::run() {
    co_await engine::next_frame();
    co_await wait_drawn();
    StartupProfile::mark("écran de chargement");
    engine::log::report(engine::format("Chargement : écran affiché %.2f s après le lancement (plan %s)",
                                       static_cast<double>(now_ms()) / 1000.0, plan_.c_str()));
    co_await capture_if_due();

    const int64_t read_start = StartupProfile::begin();
    while (engine::BackgroundLoader::status(main_scene_path) == engine::LoadStatus::in_progress) {
        // Reading fills the stage only to 0.85, so half read shows as 0.425; the rest is granted
        // once the scene stands in the tree.
        loading_.set_stage("donnees", 0.85 * engine::BackgroundLoader::progress(main_scene_path));
        co_await engine::next_frame();
    }
    StartupProfile::end("chargement/lecture de la scène principale", read_start);
    loading_.set_stage("donnees", 0.85);
    // Lets the bar at 0.85 reach the screen before the scene is taken and added, work that runs
    // without yielding a frame.
    co_await wait_drawn();

    std::unique_ptr<engine::Node> scene = engine::BackgroundLoader::take(main_scene_path);
    if (!scene) {
        engine::log::error_line("LoadingScreen: " + main_scene_path + " illisible");
        tree()->quit(2);
        co_return;
    }
    const int64_t make_start = StartupProfile::begin();
    engine::Node* root = tree()->root();
    engine::Node* main_node = root->add_child(std::move(scene));
    main_root_ = engine::ObjectRef<engine::Node>(main_node);
    if (adopt_as_current) tree()->set_current_scene(main_node);
    root->move_child(this, root->child_count());
    StartupProfile::end("chargement/instanciation de la scène principale", make_start);
    complete("donnees", 1.0);
    // The stall time counts from here, so a slow scene read is not taken for a stuck stage.
    best_since_ms_ = wall_clock();
    // The tile finishing gets the frame time while only the loading screen is drawn.
    TileChunks::set_frame_source(tree());
    // The budget in force is remembered and put back after the loop; otherwise the loading's value
    // would stay on during play.
    const int64_t play_budget_us = TileChunks::frame_budget_us();
    TileChunks::set_frame_budget_us(LOADING_TILE_BUDGET_US);

    while (!loading_.is_done()) {
        poll_world();
        // "shaders" is last in the table, so current() names it only when the other stages are
        // complete. The second test covers a skipped warm-up, where warm_up() still runs once and
        // merely switches world drawing on.
        const bool world_ready = loading_.current() == "shaders" || loading_.is_done();
        if (!warm_started_ && world_ready) co_await warm_up();
        if (!warming_) stall_guard();
        co_await capture_if_due();
        co_await engine::next_frame();  // the loading ends in the frame after the world is ready
    }
    co_await capture_if_due();
    TileChunks::set_frame_budget_us(play_budget_us);
    engine::log::report(report_line());
    co_await finish();
}

// Passes a value to the progress and records the stage's end on the one call that brings it to 1.
// poll_world() can therefore repeat it every frame: later calls find the stage done and return
// before the profile and the watchdog are told again.
void LoadingScreen::complete(std::string_view id, double value) {
    const bool was_done = loading_.stage(id) >= 1.0;
    loading_.set_stage(id, value);
    if (was_done || loading_.stage(id) < 1.0) return;
    stage_ends_[std::string(id)] = now_ms();
    std::string lower(LoadingProgress::label(id));
    // The labels' capitals are plain ASCII letters.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    StartupProfile::mark("chargement : " + lower);
    tell_monitor(*tree(), "chargement : " + std::string(id));
}

void LoadingScreen::poll_world() {
    const engine::SceneTree& t = *tree();
    if (engine::map::MapStreamer* map = MapNode::of(t).get()) {
        const engine::map::LoadingCounts c = map->loading_counts();
        if (c.total > 0) {
            // Building and showing count for half each: with 10 tiles, 6 built and 4 shown give 10
            // / 20 = 0.5, and 10 built with none shown also give 0.5.
            complete("tuiles", static_cast<double>(c.built + c.shown) / (2.0 * c.total));
            if (c.shown != last_shown_) {
                last_shown_ = c.shown;
                tell_monitor(*tree(), engine::format("chargement : tuiles %d/%d", c.shown, c.total));
            }
        }
    } else {
        complete("tuiles", 1.0);
    }
    if (world_placed_ms_ < 0) {
        // A node that is absent counts as complete further down. Checking before the world is
        // placed would finish those stages too early, and a stage never goes back.
        if (StartupProfile::mark_ms("monde posé") < 0) return;
        world_placed_ms_ = now_ms();
    }

    double b = 1.0;
    if (auto* bridges = world_node<BridgesProgress>(t, BridgesProgress::NODE_NAME)) {
        // A negative total holds the share at 0, and max() keeps a total of zero from causing a
        // division by zero.
        b = bridges->all_built() ? 1.0 : bridges->total() < 0 ? 0.0 : static_cast<double>(bridges->built()) / std::max(bridges->total(), 1);
    }
    double l = 1.0;
    if (auto* landmarks = world_node<LandmarksProgress>(t, LandmarksProgress::NODE_NAME)) {
        l = landmarks->all_placed() ? 1.0 : static_cast<double>(landmarks->handled()) / std::max(landmarks->landmark_count(), 1);
    }
    complete("ponts", (b + l) / 2.0);

    int networks = 0;
    for (const char* name : {GuidedNetwork::TRAM_NODE, GuidedNetwork::BUS_NODE, GuidedNetwork::TRAIN_NODE}) {
        auto* n = world_node<GuidedNetwork>(t, name);
        // Each network is worth a third, and one without a node counts as ready: two out of three
        // give 0.67.
        networks += (!n || n->ready_all()) ? 1 : 0;
    }
    complete("transports", networks / 3.0);

    auto* traffic = world_node<RoadTraffic>(t, RoadTraffic::NODE_NAME);
    complete("circulation", (!traffic || traffic->ready_all()) ? 1.0 : 0.0);

    double share = 1.0;
    if (auto* npc = world_node<PedestrianPopulation>(t, PedestrianPopulation::NODE_NAME)) {
        // The stage is complete at PASSANTS_SHARE, not at a full population; a fill ratio of half
        // that share gives 0.5.
        share = std::clamp(npc->fill_ratio() / PASSANTS_SHARE, 0.0, 1.0);
    }
    // The time limit runs from the placing of the world and applies only once the traffic stage is
    // complete.
    if (share < 1.0 && now_ms() - world_placed_ms_ > PASSANTS_MAX_MS && loading_.stage("circulation") >= 1.0) {
        // The streets did not fill in time: the stage is forced, and said so once.
        if (loading_.stage("passants") < 1.0) {
            engine::log::warning_line(engine::format("LoadingScreen: étape « passants » forcée après %d s (%.0f %% des passants posés)",
                                                     PASSANTS_MAX_MS / 1000, share * PASSANTS_SHARE * 100.0));
        }
        share = 1.0;
    }
    complete("passants", share);
}

// The stall guard reads the run's real clock, not game time: the main loop shortens long
// frames, so on a machine whose loading frames are slow game time would lag far behind and the
// run's own stall watch would end it before a stuck stage is ever forced.
void LoadingScreen::stall_guard() {
    const double t = loading_.total();
    if (t > best_seen_) {
        best_seen_ = t;
        best_since_ms_ = wall_clock();
        return;
    }
    if (wall_clock() - best_since_ms_ <= STALL_MS) return;
    const std::string_view stuck = loading_.current();
    engine::log::warning_line(engine::format("LoadingScreen: étape « %.*s » bloquée depuis %d s, on passe",
                                             static_cast<int>(stuck.size()), stuck.data(), STALL_MS / 1000));
    // Only the first unfinished stage in table order is forced. The clock then restarts, which
    // gives the next one its own full STALL_MS.
    complete(stuck, 1.0);
    best_since_ms_ = wall_clock();
}

std::vector<WarmView> LoadingScreen::warm_views() {
    const bool start_only = LoadingWarmViews::start_only_for(engine::os::UserArgs::current(), engine::os::Machine::is_mobile());
    return LoadingWarmViews::views(*tree(), main_root_.get(), start_only);
}

// Each view primes the renderer's pipelines from the warm-up camera without drawing the world
// (a pixel per pipeline); the world stays covered until the fade-out shows it.
engine::Task<void> LoadingScreen::warm_up() {
    warm_started_ = true;
    if (loading_.stage("shaders") >= 1.0) {
        set_world_drawn(true);
        co_return;
    }
    warming_ = true;
    const int64_t t0 = StartupProfile::begin();
    // Held by reference because the loop yields frames in which that camera may go away; it is
    // checked before being made current again.
    engine::ObjectRef<engine::Camera3D> previous(engine::Camera3D::current());
    auto* camera = tree()->root()->emplace_child<engine::Camera3D>("CameraPrechauffage", engine::render::CameraSettings{.far = 4000.0f});
    camera->make_current();
    const std::vector<WarmView> views = warm_views();
    const int before = compilations();
    int64_t frame_start = engine::os::Clock::usec_since_launch();
    for (size_t i = 0; i < views.size(); ++i) {
        const WarmView& v = views[i];
        engine::Transform3D t;
        t.origin = v.position;
        const glm::vec3 d = v.target - v.position;
        // Coinciding points give no direction to normalise, so such a view keeps the default
        // orientation.
        if (glm::length(d) > 0.01f) {
            const glm::vec3 dir = glm::normalize(d);
            // Within about 8 degrees of the vertical, the Y axis is nearly parallel to the view
            // and no longer fixes the roll, so -Z takes its place.
            const glm::vec3 up = std::abs(dir.y) >= 0.99f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
            t = engine::Transform3D::looking_at(v.position, v.target, up);
        }
        camera->set_transform(t);
        if (auto* rs = renderer()) (void)rs->viewport_warm_up(rs->main_viewport());
        complete("shaders", static_cast<double>(i + 1) / static_cast<double>(views.size()));
        co_await capture_if_due();
        // Views are cheap: several share a frame, which only shows the progress.
        if (engine::os::Clock::usec_since_launch() - frame_start >= WARM_FRAME_BUDGET_US) {
            co_await engine::next_frame();
            frame_start = engine::os::Clock::usec_since_launch();
        }
    }
    warm_views_done_ = static_cast<int>(views.size());
    warm_compiled_ = compilations() - before;
    if (engine::Camera3D* p = previous.get()) p->make_current();
    // The earlier camera is made current first; then the temporary one is taken out of the tree
    // and destroyed.
    tree()->root()->remove_child(camera).reset();
    StartupProfile::end("chargement/précompilation", t0);
    complete("shaders", 1.0);
    warming_ = false;
}

// The world is drawn again before the run-off and the fade, so that it shows through as the cover
// thins. A headless run skips both and signals the end at once.
engine::Task<void> LoadingScreen::finish() {
    set_world_drawn(true);
    if (engine::map::MapStreamer* map = MapNode::of(*tree()).get()) map->settings().loading_mode = false;
    if (!headless_) {
        co_await run_off();
        const int64_t t0 = wall_clock();
        while (alpha_ > 0.0f) {
            co_await engine::next_frame();
            // Computed from the elapsed real time, not summed per frame: half of FADE_SECONDS
            // gives 0.5. A long last frame can push it below 0, which _draw() clamps.
            alpha_ = 1.0f - static_cast<float>(static_cast<double>(wall_clock() - t0) / 1000.0 / FADE_SECONDS);
        }
    }
    // Cleared before the signal, so code woken by `finished` already sees active() as false and
    // last_total() filled in.
    state().active = false;
    state().last_total = loading_.total();
    finished.emit();
    // A run that asked only for pictures of the loading screen ends here.
    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    const auto* captures = tree()->service<CaptureRun>(CaptureRun::NODE_NAME).get();
    const auto* scenarios = tree()->service<ScenarioRun>(ScenarioRun::NODE_NAME).get();
    if (args.has_flag(LoadingCaptures::ARG) && !(captures && captures->takes_captures()) &&
        !(scenarios && scenarios->plays_scenarios())) {
        tree()->quit(0);
    }
    queue_free();
}

// Stages appear in table order, with the time since launch at which each ended, not how long it
// took; a stage without a recorded end is left out.
std::string LoadingScreen::report_line() const {
    std::string stages;
    for (const auto& s : LoadingProgress::STAGES) {
        const auto it = stage_ends_.find(s.id);
        if (it == stage_ends_.end()) continue;
        if (!stages.empty()) stages += ", ";
        stages += engine::format("%s %.1f s", s.id, static_cast<double>(it->second) / 1000.0);
    }
    return engine::format("Chargement : fini %.1f s après le lancement (plan %s ; %s) ; précompilation : %d vues, %d pipelines",
                          static_cast<double>(now_ms()) / 1000.0, plan_.c_str(), stages.c_str(), warm_views_done_, warm_compiled_);
}

void LoadingScreen::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    presentation_.draw(canvas, screen, std::clamp(alpha_, 0.0f, 1.0f), engine::os::Clock::usec_since_launch());
}

// --- warm views

bool LoadingWarmViews::start_only_for(const engine::os::UserArgs& args, bool phone) {
    // ARG_TOUT outranks the others: it asks for the full list even on a phone or beside
    // ARG_DEPART.
    if (args.has_flag(ARG_TOUT)) return false;
    return args.has_flag(ARG_DEPART) || phone;
}

std::vector<engine::Node3D*> LoadingWarmViews::targets(engine::SceneTree& tree, engine::Node* main) {
    // Trams, buses, trains, the first vehicle, the helicopter and the first pedestrian come with
    // their own areas; until then the list holds what the tree already offers.
    std::vector<engine::Node3D*> out;
    if (auto* v = tree.first_in_group<engine::Node3D>("vehicles")) out.push_back(v);
    if (auto* h = tree.first_in_group<engine::Node3D>("helico_medical")) out.push_back(h);
    (void)main;
    return out;
}

// Eight looks around from 1.7 above the player, 45 degrees apart: k = 0 faces -Z and k = 2 faces
// +X, each tipped slightly down. Without a player they are centred on the origin. The full list
// adds two high views and one per target, so 10 to 12 views against 8.
std::vector<WarmView> LoadingWarmViews::views(engine::SceneTree& tree, engine::Node* main, bool start_only) {
    glm::vec3 p(0.0f);
    if (auto* player = tree.first_in_group<engine::Node3D>("player")) p = player->global_position();
    const glm::vec3 eye = p + glm::vec3(0, 1.7f, 0);
    std::vector<WarmView> out;
    for (int k = 0; k < 8; ++k) {
        const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(k) / 8.0f;
        out.push_back({eye, eye + glm::vec3(std::sin(a), -0.08f, -std::cos(a)) * 10.0f});
    }
    if (start_only) return out;
    out.push_back({p + glm::vec3(-150, 180, 220), p});
    out.push_back({p + glm::vec3(300, 500, -200), p + glm::vec3(-300, 0, 200)});
    for (engine::Node3D* t : targets(tree, main)) {
        const glm::vec3 q = t->global_position();
        out.push_back({q + glm::vec3(9, 4, 9), q + glm::vec3(0, 1, 0)});
    }
    return out;
}

}  // namespace game
