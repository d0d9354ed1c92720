/*
 * Keeps the shared state behind tile finishing: the switches, the frame budget, the worker-task
 * count, the preset table and the counters. A tile that stands reaches finish through FinishHooks,
 * which first points the frame counter at the tile's tree. Builders ask has_budget or
 * has_budget_for, do a piece of work, then book it with spend; has_budget is what turns the count
 * over to a new frame, so it comes first. Only the switches are guarded by a lock.
 */
#include "src/systems/tile_chunks.h"

#include <mutex>
#include <optional>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/map/map_hooks.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/socle/startup_profile.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/tile_detail.h"
#include "src/systems/tile_far_watch.h"

namespace game {

namespace {

constexpr std::array<const char*, 3> LOW_WHOLE{"Ground", "Water", "Bed"};

// Per preset, in the order the settings list them.
const std::array<TileRanges, 6> RANGES{{
    {"tres_bas", 330, 300, 1000, 0, 130, true, 0, false, 2, 64, 70, LOW_WHOLE, true, true},
    {"mobile", 330, 300, 1000, 0, 130, true, 0, false, 2, 64, 70, LOW_WHOLE, true, true},
    {"bas", 350, 300, 1300, 0, 150, true, 0, false, 2, 32, 90, LOW_WHOLE, true, true},
    {"moyen", 450, 650, 0, 80, 180, true, 1200, true, 1, 0, 0, {}, false, false},
    {"eleve", 500, 900, 0, 120, 250, true, 1600, true, 1, 0, 0, {}, false, false},
    {"ultra", 550, 1100, 0, 150, 300, true, 2000, true, 1, 0, 0, {}, false, false},
}};

struct Switches {
    bool disabled = false;
    bool no_release = false;
    bool async = true;
    // Read here only to turn release off, since released cells come back from the tile cache.
    bool no_cache = false;
};

struct State {
    std::optional<Switches> switches;
    int64_t frame_budget_us = TileChunks::FRAME_BUDGET_US;
    // No frame has this number, so the first has_budget call that gets past the world check starts
    // a fresh count.
    int64_t budget_frame = -1;
    int64_t budget_used = 0;
    // Far enough back that is_idle holds before any work: at frame 0 the gap is 1000, above 5.
    int64_t last_work_frame = -1000;
    int running_tasks = 0;
    int released = 0;
    int reloaded = 0;
    std::map<std::string, std::pair<int64_t, int64_t>, std::less<>> stats;
    std::shared_ptr<engine::Material> far_material;
    engine::ObjectRef<engine::Node> root;  // of the tree whose frames the budget follows; gone with it
};

State& state() {
    static State s;
    return s;
}

// The switches may first be asked while the main scene is built on the background loader.
std::mutex switches_lock;

// Returns a copy made under the lock, because clear() may replace the state behind it. The command
// line is read once, then again after a clear().
Switches switches() {
    State& s = state();
    const std::lock_guard<std::mutex> hold(switches_lock);
    if (!s.switches) {
        const engine::os::UserArgs& args = engine::os::UserArgs::current();
        s.switches = Switches{args.has_flag(TileChunks::ARG_NO_CHUNKS), args.has_flag(TileChunks::ARG_NO_RELEASE),
                              !engine::os::Machine::is_headless() && !args.has_flag(TileChunks::ARG_NO_THREAD),
                              args.has_flag("--no-tile-cache")};
    }
    return *s.switches;
}

// Without a living root in a tree the number stays 0, so all spending then counts as one frame.
int64_t frame_number() {
    const engine::Node* root = state().root.get();
    const engine::SceneTree* tree = root ? root->tree() : nullptr;
    return tree ? static_cast<int64_t>(tree->frame_count()) : 0;
}

bool world_standing() { return StartupProfile::mark_ms("monde posé") >= 0; }

// The map stands at least one tile per frame before the world stands, within the frame budget
// measured on its own (nothing else draws from the budget then); afterwards it draws from the
// shared budget like every other builder.
class MapApplyBudget : public engine::map::TileApplyBudget {
public:
    // Before the world stands, the first tile passes whatever it costs: with a 5000 µs budget, a
    // tile that took 7000 µs is applied and the second is refused. Afterwards both arguments are
    // ignored and the shared count decides.
    bool may_apply(int applied, int64_t used_usec) override {
        if (!world_standing()) return applied == 0 || used_usec < TileChunks::frame_budget_us();
        return TileChunks::has_budget();
    }
    // Time spent before the world stands is not booked at all, neither to the budget nor to the
    // profile labels.
    void spent(int64_t usec) override {
        if (world_standing()) TileChunks::spend(usec, "carte/pose des tuiles");
    }
};

// Finishes each tile once its layers stand in the tree.
class FinishHooks : public engine::map::MapTileHooks {
public:
    void tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>&) override {
        TileChunks::set_frame_source(tile.tree());
        TileChunks::finish(tile);
    }
};

// Frees now every node below `node` whose name begins with `prefix` (at any depth when `deep`).
void free_named(engine::Node& node, std::string_view prefix, bool deep) {
    // Goes backwards, so removing a child does not shift the indices still to visit. A child that
    // matches goes with its whole subtree and is not searched.
    for (size_t i = node.child_count(); i-- > 0;) {
        engine::Node* child = node.child(i);
        if (child->name().starts_with(prefix)) {
            node.remove_child(child);
            continue;
        }
        if (deep) free_named(*child, prefix, deep);
    }
}

}  // namespace

bool TileRanges::is_whole(std::string_view layer) const {
    for (const char* w : whole) {
        // Unused slots are null and must be skipped before the comparison, which would read
        // through the pointer.
        if (w && layer == w) return true;
    }
    return false;
}

bool TileChunks::disabled() { return switches().disabled; }
bool TileChunks::async_meshes() { return switches().async; }

bool TileChunks::release_enabled() {
    return ranges().release && !switches().no_release && !switches().no_cache;
}

int64_t TileChunks::frame_budget_us() { return state().frame_budget_us; }
void TileChunks::set_frame_budget_us(int64_t usec) { state().frame_budget_us = usec; }
void TileChunks::set_frame_source(const engine::SceneTree* tree) {
    state().root = engine::ObjectRef<engine::Node>(tree ? tree->root() : nullptr);
}

// The count is reset lazily, at the first question asked in a new frame. A piece may start with 1
// µs left and overrun; the excess is not carried into the next frame.
bool TileChunks::has_budget() {
    if (!world_standing()) return false;
    State& s = state();
    const int64_t frame = frame_number();
    if (frame != s.budget_frame) {
        s.budget_frame = frame;
        s.budget_used = 0;
    }
    return s.budget_used < s.frame_budget_us;
}

bool TileChunks::has_budget_for(int64_t usec) {
    // Must run before budget_used is read, since it zeroes the count on a new frame. With 3000 of
    // 5000 µs spent, a 2000 µs piece may start and a 2500 µs one may not; with nothing spent, even
    // 9000 µs may.
    if (!has_budget()) return false;
    const State& s = state();
    return s.budget_used == 0 || s.budget_used + usec <= s.frame_budget_us;
}

void TileChunks::spend(int64_t usec, std::string_view label) {
    State& s = state();
    s.budget_used += usec;
    StartupProfile::add(PROFILE_LABEL, usec);
    if (!label.empty()) StartupProfile::add(label, usec);
    s.last_work_frame = frame_number();
}

// Setting the frame as well as the count matters: otherwise the next has_budget would see a new
// frame and reopen the budget.
void TileChunks::skip_frame() {
    State& s = state();
    s.budget_frame = frame_number();
    s.budget_used = s.frame_budget_us;
}

std::shared_ptr<engine::map::TileApplyBudget> TileChunks::map_budget() { return std::make_shared<MapApplyBudget>(); }

bool TileChunks::task_slot_free() { return state().running_tasks < MAX_TASKS; }
void TileChunks::take_task_slot() { ++state().running_tasks; }
void TileChunks::free_task_slot() {
    State& s = state();
    // An extra call leaves the count at zero rather than letting it go negative and admit more
    // than MAX_TASKS.
    if (s.running_tasks > 0) --s.running_tasks;
}
int TileChunks::running_tasks() { return state().running_tasks; }

// Removes what an earlier finishing left before adding the new detail node, so finishing a tile
// again does not pile up nodes.
void TileChunks::finish(engine::map::TileNode& tile) {
    if (disabled()) return;
    free_named(tile, "Chunks", true);
    // Matching is by prefix, so this also removes FAR_GROUND_NAME, "TileFarSol".
    free_named(tile, FAR_NAME, false);
    free_named(tile, SHADOW_NAME, false);
    free_named(tile, DETAIL_NAME, false);
    tile.emplace_child<TileDetail>();
}

bool TileChunks::is_idle() {
    const State& s = state();
    // After a spend in frame 100, this turns true at frame 106 at the earliest.
    return s.running_tasks == 0 && frame_number() - s.last_work_frame > 5;
}

bool TileChunks::all_prepared(const engine::map::MapStreamer& map) {
    if (disabled()) return true;
    if (running_tasks() > 0) return false;
    for (const engine::map::TileNode* tile : map.tiles()) {
        if (!tile->is_loaded()) return false;
        const auto* detail = dynamic_cast<const TileDetail*>(tile->find_child(DETAIL_NAME));
        // A loaded tile without a detail node counts as prepared; an empty map does too, once no
        // task runs.
        if (detail && !detail->is_prepared()) return false;
    }
    return true;
}

const TileRanges& TileChunks::ranges_for(std::string_view preset) {
    for (const TileRanges& r : RANGES) {
        if (preset == r.preset) return r;
    }
    // An unknown preset gets "moyen", found by its position: keep it fourth when changing the
    // table.
    return RANGES[3];
}

const TileRanges& TileChunks::ranges() { return ranges_for(FurnitureQuality::preset()); }

// Built on first use and shared by all callers. The reference points into the state, so copy the
// pointer to keep the material past a clear().
const std::shared_ptr<engine::Material>& TileChunks::far_material() {
    // Asked on the main thread only: far meshes are placed there.
    State& s = state();
    if (!s.far_material) {
        engine::render::StandardMaterial m;
        // Merged far meshes carry their layers' colours in the vertices, which lets one material
        // serve them all.
        m.use_vertex_color = true;
        m.vertex_color_is_srgb = true;
        m.roughness = 0.95f;
        s.far_material = std::make_shared<engine::Material>(m);
    }
    return s.far_material;
}

int TileChunks::released_count() { return state().released; }
int TileChunks::reloaded_count() { return state().reloaded; }
void TileChunks::count_release(int released, int reloaded) {
    state().released += released;
    state().reloaded += reloaded;
}
const std::map<std::string, std::pair<int64_t, int64_t>, std::less<>>& TileChunks::stats() { return state().stats; }

void TileChunks::add_stat(std::string_view name, int64_t first, int64_t second) {
    auto& stats = state().stats;
    // The map's transparent comparison finds the name without building a string; one is made only
    // for a new entry. Booking (2, 3) then (1, 4) under one name gives (3, 7).
    auto it = stats.find(name);
    if (it == stats.end()) it = stats.emplace(std::string(name), std::pair<int64_t, int64_t>{0, 0}).first;
    it->second.first += first;
    it->second.second += second;
}

std::shared_ptr<engine::map::MapTileHooks> TileChunks::map_hooks() { return std::make_shared<FinishHooks>(); }

void TileChunks::clear() {
    TileFarWatch::clear();
    forget_material_colours();
    // Held while the whole state is replaced, since switches() may be reading it on the loader
    // thread. The mutex lives outside State so that the assignment leaves it alone. A budget
    // changed by set_frame_budget_us returns to its default too.
    const std::lock_guard<std::mutex> hold(switches_lock);
    state() = State{};
}

}  // namespace game
