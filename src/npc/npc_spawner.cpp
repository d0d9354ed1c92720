#include "src/npc/npc_spawner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/world3d.h"
#include "src/npc/npc_base.h"
#include "src/npc/npc_camera_view.h"
#include "src/npc/npc_population.h"
#include "src/npc/plaza_walks.h"
#include "src/npc/sidewalk_network.h"
#include "src/npc/terrace_layer.h"
#include "src/player/contracts/player_character.h"
#include "src/services/graphics_quality.h"
#include "src/services/settings_manager.h"
#include "src/socle/startup_profile.h"
#include "src/systems/contracts/world_clock.h"
#include "src/ui/contracts/loading_view.h"

namespace game {

namespace {

// The main scene's milestone once the player stands at its start point.
constexpr std::string_view WORLD_STANDS = "monde posé";

float flat_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Degrees between two ground directions; 0 when either is degenerate.
double flat_angle(glm::vec3 a, glm::vec3 b) {
    const glm::vec2 u(a.x, a.z), v(b.x, b.z);
    const float lu = glm::length(u), lv = glm::length(v);
    if (lu < 1e-6f || lv < 1e-6f) return 0.0;
    const float c = std::clamp(glm::dot(u, v) / (lu * lv), -1.0f, 1.0f);
    return std::acos(static_cast<double>(c)) * 180.0 / std::numbers::pi;
}

}  // namespace

NPCSpawner::NPCSpawner() : engine::Node3D(NODE_NAME) {
    register_as(NODE_NAME);
    load_scenes();
}

NPCSpawner::~NPCSpawner() = default;

// Every pedestrian scene known to the game, each read once now so that placing one later only
// instances it.
void NPCSpawner::load_scenes() {
    const int64_t start = StartupProfile::begin();
    std::vector<std::string> wanted(SCENES.begin(), SCENES.end());
    wanted.emplace_back(CHILD_SCENE);
    for (std::string& p : NpcPopulation::scene_paths()) wanted.push_back(std::move(p));
    for (const std::string& path : wanted) {
        if (std::find(npc_scenes.begin(), npc_scenes.end(), path) != npc_scenes.end()) continue;
        if (!engine::SceneRegistry::has(path)) continue;
        if (!dynamic_cast<NPCBase*>(engine::SceneRegistry::instantiate(path).get())) continue;
        npc_scenes.push_back(path);
    }
    StartupProfile::end(PROFILE_LABEL, start);
    if (npc_scenes.empty()) engine::log::warning_line("NPCSpawner: Aucune scène NPC trouvée");
}

bool NPCSpawner::scene_loaded(std::string_view path) const {
    return std::find(npc_scenes.begin(), npc_scenes.end(), path) != npc_scenes.end();
}

void NPCSpawner::_enter_tree() {
    Node3D::_enter_tree();
    add_to_group(GROUP);
    const auto clock = std::chrono::steady_clock::now().time_since_epoch().count();
    rng.seed(static_cast<uint64_t>(clock));
    spawn_timer_ = rng.next_double() * spawn_interval;
    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    capture_ = args.has_flag("--capture") || args.starts_with_any("--capture=");
    capture_fill_ = args.has_flag("--pnj");
    live_capture_ = args.starts_with_any("--pnj-jeu=");
    if (args.has_flag("--sans-groupes")) groups_enabled = false;
    if (!terraces) terraces = TerraceLayer::attach(*this);
    if (capture_) add_to_group(CaptureViewpointListener::GROUP);
    set_process(true);
}

void NPCSpawner::_exit_tree() {
    despawn_all();
    Node3D::_exit_tree();
}

int NPCSpawner::cap() const {
    if (max_npcs >= 0) return max_npcs;
    const SettingsManager* settings = SettingsManager::instance();
    const std::string_view preset = settings ? std::string_view(settings->graphics_quality) : GraphicsQuality::DEFAULT;
    const QualityValue v = GraphicsQuality::value(preset, "pnj");
    if (const int* n = std::get_if<int>(&v)) return *n;
    if (const double* d = std::get_if<double>(&v)) return static_cast<int>(*d);
    return DEFAULT_CAP;
}

double NPCSpawner::_hour() const {
    const engine::SceneTree* t = tree();
    const WorldClock* clock = t ? t->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
    return clock ? clock->current_time() : 15.0;
}

bool NPCSpawner::_raining() const {
    const engine::SceneTree* t = tree();
    const WorldClock* clock = t ? t->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr;
    return clock && (clock->weather() == "rain" || clock->wetness() > 0.5);
}

// --- the view

void NPCSpawner::refresh_view() { view_ = SpawnerView::of(engine::Camera3D::current(), npc_view_aspect()); }

// A ray from the camera that meets no collider but the player's body and the pedestrians;
// everything is in sight without a physics world. A pedestrian is no cover: it stands in the line
// for a moment at most, and one ray past its head says little of the body behind, so a newcomer
// placed there unfaded would soon stand in plain view, as the crowd watch rightly counts.
bool NPCSpawner::in_sight(glm::vec3 p) const {
    const engine::physics::PhysicsWorld* world = engine::World3D::current().physics;
    if (!world || !view_.camera) return true;
    engine::physics::BodyHandle skip[1];
    engine::physics::RayQuery q;
    q.from = view_.position;
    q.to = p;
    q.filter.mask = engine::physics::ALL_LAYERS & ~NPCBase::LAYER;
    if (const engine::SceneTree* t = tree()) {
        if (const auto* player = t->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP)) {
            skip[0] = player->body_handle();
            if (!skip[0].is_null()) q.filter.exclude = std::span<const engine::physics::BodyHandle>(skip, 1);
        }
    }
    return !world->cast_ray(q).has_value();
}

int NPCSpawner::count_in_view(const engine::Camera3D* camera) const { return count_seen(spawned, camera); }

int NPCSpawner::count_seen(const std::vector<engine::ObjectRef<NPCBase>>& list, const engine::Camera3D* camera) const {
    if (!camera) return 0;
    const SpawnerView v = camera == view_.camera ? view_ : SpawnerView::of(camera, npc_view_aspect());
    int n = 0;
    for (const auto& ref : list) {
        const NPCBase* npc = ref.get();
        if (!npc || npc->is_queued_for_deletion()) continue;
        const glm::vec3 head = npc->global_position() + glm::vec3(0.0f, 1.0f, 0.0f);
        if (glm::distance(head, v.position) <= COUNT_RANGE && v.seen(head)) ++n;
    }
    return n;
}

// --- the loop

void NPCSpawner::update(double delta) {
    if ((capture_ && !live_capture_) || !auto_spawn) return;
    engine::SceneTree* t = tree();
    if (!t) return;
    refresh_view();
    glm::vec3 center;
    bool on_foot = true;
    if (capture_ || center_on_camera) {
        if (!view_.camera) return;
        center = view_.position;
    } else {
        const auto* player = t->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP);
        if (!player) return;
        center = glm::vec3(player->world_origin());
        on_foot = !player->is_driving();
    }
    if (!on_foot || !warmup_enabled) {
        _warmup = 0.0;
    } else if (!(glm::distance(center, _last_center) <= JUMP)) {
        _warmup = WARMUP;
        view_misses_ = 0;
        check_timer_ = 0.0;
        spawn_timer_ = 0.0;
    }
    _last_center = center;

    check_timer_ -= delta;
    if (check_timer_ <= 0.0) {
        check_timer_ = CHECK_INTERVAL;
        check(center, on_foot);
    }
    if (_warmup > 0.0 && !SidewalkNetwork::is_empty()) _warmup = std::max(_warmup - delta, 0.0);

    const bool warm = _warmup > 0.0;
    spawn_timer_ -= delta;
    if (!warm && spawn_timer_ > 0.0) return;
    if (spawn_timer_ <= 0.0) spawn_timer_ = spawn_interval;
    if (warm) {
        warm_fill(center);
        return;
    }
    for (int k = 0; k < spawn_per_tick && get_npc_count() < target_; ++k) _try_spawn_npc(center);
}

// The warm-up fills the view first, up to half the target, then the streets around; once the
// view has no free spot left (WARMUP_VIEW_MISSES tries in a row placed nobody there) it goes on
// around rather than wait for one. Two tries a frame while the streets are seen; while the
// loading screen hides the standing world, as many as WARMUP_HIDDEN_BUDGET_US of the frame holds.
void NPCSpawner::warm_fill(glm::vec3 center) {
    const bool hidden = loading_hides_world();
    const int64_t start = hidden ? warm_clock() : 0;
    for (int k = 0; get_npc_count() < target_; ++k) {
        if (k >= WARMUP_PER_FRAME && (!hidden || warm_clock() - start >= WARMUP_HIDDEN_BUDGET_US)) break;
        if (view_.camera && view_misses_ < WARMUP_VIEW_MISSES && count_in_view(view_.camera) < target_ / 2) {
            view_misses_ = _try_spawn_npc(center, 2, 6.0f, 60.0f) ? 0 : view_misses_ + 1;
        } else {
            _try_spawn_npc(center, 1, 6.0f, spawn_radius);
        }
    }
}

// Not before the world stands: until then the player waits away from its start point.
bool NPCSpawner::loading_hides_world() const {
    const engine::SceneTree* t = tree();
    const LoadingView* loading = t ? t->service<LoadingView>(LoadingView::NODE_NAME).get() : nullptr;
    return loading && loading->hides_world() && StartupProfile::mark_ms(WORLD_STANDS) >= 0;
}

void NPCSpawner::check(glm::vec3 center, bool on_foot) {
    drop_freed();
    // Not before the map's tiles have registered their sidewalks: the walkable surface is not
    // there yet for the loops to stand on.
    if (SidewalkNetwork::owner_count() > 0) PlazaWalks::update_around(center, false, plaza_space());
    target_ = NpcPopulation::target_count(NpcPopulation::affluence_at(center), _hour(), _raining(), cap());
    target_known_ = true;
    remove_far(center);
    recycle_behind();
    if (on_foot) keep_foreground_groups();
}

void NPCSpawner::drop_freed() {
    std::erase_if(spawned, [](const engine::ObjectRef<NPCBase>& r) {
        const NPCBase* npc = r.get();
        return !npc || npc->is_queued_for_deletion();
    });
}

void NPCSpawner::free_npc(NPCBase& npc) { npc.queue_free(); }

void NPCSpawner::remove_far(glm::vec3 center) {
    int excess = get_npc_count() - target_;
    for (size_t k = spawned.size(); k-- > 0;) {
        NPCBase* npc = spawned[k].get();
        if (!npc || npc->is_queued_for_deletion()) {
            spawned.erase(spawned.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        const glm::vec3 p = npc->global_position();
        const float d = glm::distance(p, center);
        const bool far = d > despawn_radius;
        const bool spare = excess > 0 && (!view_.camera || !seen(p + glm::vec3(0.0f, 1.0f, 0.0f))) && d > min_spawn_distance;
        if (!far && !spare) continue;
        free_npc(*npc);
        spawned.erase(spawned.begin() + static_cast<std::ptrdiff_t>(k));
        --excess;
    }
}

void NPCSpawner::recycle_behind() {
    if (!view_.camera || !refill_enabled) return;
    if (count_in_view(view_.camera) >= target_ / 2) return;
    int freed = 0;
    for (size_t k = spawned.size(); k-- > 0 && freed < RECYCLE_PER_CHECK;) {
        NPCBase* npc = spawned[k].get();
        if (!npc) continue;
        if (npc->partner.get()) continue;
        if (std::isfinite(npc->group_center.x) || npc->wait_reason() == "group") continue;
        if (npc->is_in_state("Dead")) continue;
        const glm::vec3 p = npc->global_position();
        if (flat_distance(p, view_.position) < RECYCLE_MIN) continue;
        if (flat_angle(view_.forward, p - view_.position) < RECYCLE_ANGLE) continue;
        free_npc(*npc);
        spawned.erase(spawned.begin() + static_cast<std::ptrdiff_t>(k));
        ++freed;
    }
}

// --- the contract

double NPCSpawner::fill_ratio() const {
    if ((capture_ && !live_capture_) || !auto_spawn) return 1.0;
    if (!target_known_) return -1.0;
    if (target_ <= 0) return 1.0;
    return std::min(static_cast<double>(get_npc_count()) / target_, 1.0);
}

void NPCSpawner::despawn_all() {
    for (const auto& ref : spawned) {
        if (NPCBase* npc = ref.get(); npc && !npc->is_queued_for_deletion()) free_npc(*npc);
    }
    spawned.clear();
}

std::vector<engine::Node3D*> NPCSpawner::spawned_npcs() const {
    std::vector<engine::Node3D*> out;
    out.reserve(spawned.size());
    for (const auto& ref : spawned) {
        if (NPCBase* npc = ref.get(); npc && !npc->is_queued_for_deletion()) out.push_back(npc);
    }
    return out;
}

}  // namespace game
