/*
 * Keeps one merged mesh per wanted cell beyond the map window and swaps them as the window moves.
 * window_changed() or set_wanted() gives the cells, drops the nodes no longer wanted and turns
 * processing on; step() then lists the cache, picks the nearest cell, has its file read and places
 * the result. output_ is the single slot for a load: while it is set a task may be writing into
 * it, so no second load starts. Only the file reading goes to a worker; meshes and nodes are made
 * on the thread that runs step().
 */
#include "src/systems/far_ring.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/format.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/os/clock.h"
#include "engine/os/machine.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/socle/startup_profile.h"
#include "src/systems/far_ring_mesh.h"
#include "src/systems/tile_chunks.h"
#include "src/systems/water_surface.h"

namespace game {

namespace {

int64_t now_ms() { return engine::os::Clock::now_usec() / 1000; }

int ring_distance(glm::ivec2 a, glm::ivec2 b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

// Reads one entry file into arrays; any thread.
void read_entry(const std::filesystem::path& path, engine::render::SurfaceArrays& solid, engine::render::SurfaceArrays& water,
                bool& ok) {
    const std::optional<engine::io::Json> entry = TileCache::fetch_path(path);
    ok = entry && FarRingMesh::arrays_of(*entry, solid, water);
}

}  // namespace

FarRing::FarRing() : engine::Node3D(NAME) {
    threaded_ = !engine::os::Machine::is_headless() && !engine::os::UserArgs::current().has_flag(TileChunks::ARG_NO_THREAD);
}

FarRing::~FarRing() { join_task(); }

void FarRing::_exit_tree() {
    join_task();
    engine::Node3D::_exit_tree();
}

// The task writes through a plain pointer into the output, so it must end before the buffer is
// freed. The unplaced result is thrown away; its cell stays in wanted_ and can be loaded again.
void FarRing::join_task() {
    if (!output_) return;
    task_.wait();
    task_ = {};
    output_.reset();
}

// A 3 by 3 window at (10, 10) with a ring of 1 scans x and y from 9 to 13 and keeps the 16 of
// those 25 cells that lie outside, with (11, 11) as centre.
void FarRing::window_changed(const engine::map::TileRect& w, int ring_size) {
    std::vector<glm::ivec2> cells;
    for (int y = w.y - ring_size; y < w.y + w.height + ring_size; ++y) {
        for (int x = w.x - ring_size; x < w.x + w.width + ring_size; ++x) {
            if (!w.contains(x, y)) cells.push_back({x, y});
        }
    }
    set_wanted(cells, {w.x + w.width / 2, w.y + w.height / 2});
}

void FarRing::set_wanted(const std::vector<glm::ivec2>& cells, glm::ivec2 centre) {
    wanted_ = cells;
    centre_ = centre;
    // Collected first, since drop() erases from nodes_ and would invalidate the loop's iterator.
    std::vector<glm::ivec2> gone;
    for (const auto& [cell, node] : nodes_) {
        if (!wanted_cell(cell)) gone.push_back(cell);
    }
    for (const glm::ivec2 cell : gone) drop(cell);
    set_process(true);
}

bool FarRing::wanted_cell(glm::ivec2 cell) const { return std::find(wanted_.begin(), wanted_.end(), cell) != wanted_.end(); }

// Goes by the listing, not the file's content, and lists again for an unknown cell at most once
// per ENTRIES_REFRESH_MS.
bool FarRing::has_entry(glm::ivec2 cell) {
    if (!entries_.count(cell) && (refreshed_ms_ < 0 || now_ms() - refreshed_ms_ > ENTRIES_REFRESH_MS)) refresh_entries();
    return entries_.count(cell) > 0;
}

bool FarRing::is_idle() const { return !output_ && next_cell() == nullptr; }

void FarRing::drop(glm::ivec2 cell) {
    auto it = nodes_.find(cell);
    if (it == nodes_.end()) return;
    remove_child(it->second).reset();
    nodes_.erase(it);
    ++dropped_count_;
}

void FarRing::refresh_entries() {
    entries_ = TileCache::newest_entries(FarRingMesh::CACHE);
    refreshed_ms_ = now_ms();
}

bool FarRing::lacks_entry() const {
    for (const glm::ivec2 c : wanted_) {
        if (!nodes_.count(c) && !entries_.count(c)) return true;
    }
    return false;
}

// Returns a pointer into wanted_, valid until the next set_wanted(). A diagonal step counts as
// one, so (3, 1) is 3 away from (0, 0); among equals the first in wanted_ wins.
const glm::ivec2* FarRing::next_cell() const {
    const glm::ivec2* best = nullptr;
    int best_d = 0;
    for (const glm::ivec2& c : wanted_) {
        if (nodes_.count(c) || !entries_.count(c)) continue;
        const int d = ring_distance(c, centre_);
        if (!best || d < best_d) {
            best = &c;
            best_d = d;
        }
    }
    return best;
}

void FarRing::_process(double) { step(); }

void FarRing::step() {
    if (output_) {
        if (!task_.is_done()) return;
        task_.wait();
        task_ = {};
        // Emptied before place(), so the slot is free when the placed callback runs.
        std::unique_ptr<Output> out = std::move(output_);
        place(*out);
        return;
    }
    if (refreshed_ms_ < 0 || (lacks_entry() && now_ms() - refreshed_ms_ > ENTRIES_REFRESH_MS)) refresh_entries();
    const glm::ivec2* next = next_cell();
    if (!next) {
        // With nothing to load, processing stops only once every wanted cell is shown. If one has
        // no entry yet it goes on, so that a later listing can find a file written meanwhile.
        if (!lacks_entry()) set_process(false);
        return;
    }
    load(*next);
}

void FarRing::load(glm::ivec2 cell) {
    const std::filesystem::path path = entries_.at(cell);
    output_ = std::make_unique<Output>();
    output_->cell = cell;
    if (!threaded_) {
        read_entry(path, output_->solid, output_->water, output_->ok);
        std::unique_ptr<Output> out = std::move(output_);
        place(*out);
        return;
    }
    Output* o = output_.get();  // owned by the node, which waits for the task before dropping it
    task_ = engine::jobs::WorkerPool::shared().submit(TASK_NAME, [o, path] { read_entry(path, o->solid, o->water, o->ok); }, 10);
}

void FarRing::place(Output& out) {
    if (!out.ok) {
        // Unreadable: forgotten until the next refresh.
        entries_.erase(out.cell);
        return;
    }
    // The window may have moved while the file was being read, so a result no longer wanted is
    // dropped here.
    if (!wanted_cell(out.cell) || nodes_.count(out.cell)) return;
    const int64_t t0 = StartupProfile::begin();
    auto mesh = FarRingMesh::mesh_of(std::move(out.solid), std::move(out.water), water_material()->id());
    auto* node = emplace_child<engine::MeshInstance3D>(engine::format("lointain_%d_%d", out.cell.x, out.cell.y), std::move(mesh));
    node->set_cast_shadows(engine::render::ShadowCasting::off);
    const glm::dvec2 o = origin(out.cell);
    node->set_position(glm::vec3(static_cast<float>(o.x), 0.0f, static_cast<float>(o.y)));
    nodes_[out.cell] = node;
    ++shown_count_;
    StartupProfile::end("carte/anneau lointain (pose)", t0);
    if (placed_) placed_(out.cell);
}

glm::dvec2 FarRing::origin(glm::ivec2 cell) const {
    if (origin_of_) return origin_of_(cell);
    if (const auto* map = dynamic_cast<const engine::map::MapStreamer*>(parent())) {
        // Positions are relative to this node, which stands at the map's origin.
        return engine::map::tile_to_world(glm::dvec2(cell), map->reference_position());
    }
    return {0.0, 0.0};
}

std::shared_ptr<engine::Material> FarRing::water_material() {
    // The city's water material, made on the main thread when the first cell is placed.
    if (!water_material_) water_material_ = WaterSurface::material();
    // The fallback is kept like the real material, so later cells share it and WaterSurface is not
    // asked again.
    if (!water_material_) {
        engine::render::StandardMaterial m;
        m.albedo_color = {0.25f, 0.39f, 0.44f, 1.0f};
        m.roughness = 0.15f;
        water_material_ = std::make_shared<engine::Material>(m);
    }
    return water_material_;
}

}  // namespace game
