/*
 * Moves each tile layer between three states: whole, cut into cells, and released to the cache.
 * Work items wait in work_; make_job snapshots what one needs, run_job does the heavy part on a
 * worker or inline, and complete_job applies the result to the scene on the main thread. Cut
 * merged layers go to split_items_, from which release_step returns them to work_ marked in
 * released_, so that their next job is a read-back instead of a cut. _process drives this one
 * frame at a time: collect a finished job, prepare, then look at the camera distance to cut,
 * release or park.
 */
#include "src/systems/tile_detail.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/tile_cache.h"
#include "src/systems/tile_far_watch.h"

namespace game {

namespace {

int64_t usec_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

std::string layer_name(const TileWorkItem& item) {
    const engine::MeshInstance3D* target = item.target.get();
    return target ? target->name() : std::string("?");
}

// A merged layer hands over to the tile's far mesh; a self-parented one is its own far version.
bool is_merged(const TileWorkItem& item) {
    return item.far_partner.get() != nullptr && item.far_partner.get() != item.target.get();
}

uint64_t id_of(const TileWorkItem& item) { return item.target.object_id(); }

}  // namespace

TileDetail::TileDetail() : engine::Node(TileChunks::DETAIL_NAME) { set_process(true); }

TileDetail::~TileDetail() {
    TileFarWatch::forget(*this);
    // The worker holds a raw pointer into job_, so the task must end before the members are
    // destroyed.
    join_job();
}

double TileDetail::camera_distance() const {
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!tile_ || !camera) return -1.0;
    // The tile's position is its corner, so half a tile is added on both axes: a 500 m tile at x =
    // 1000 has its centre at x = 1250.
    const double half = engine::map::MapStreamer::tile_size() / 2.0;
    const glm::vec3 t = tile_->global_position();
    const glm::vec3 c = camera->global_position();
    return std::hypot(t.x + half - c.x, t.z + half - c.z);
}

bool TileDetail::camera_may_be_near() const {
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!camera) return false;
    // looked_camera_ is null before the first look, so with any current camera that first look is
    // not held back.
    if (camera != looked_camera_) return true;
    const glm::vec3 c = camera->global_position();
    return std::hypot(c.x - looked_from_.x, c.z - looked_from_.y) >= slack_;
}

void TileDetail::remember_look(double distance) {
    const engine::Camera3D* camera = engine::Camera3D::current();
    looked_camera_ = camera;
    if (!camera) return;
    const glm::vec3 c = camera->global_position();
    looked_from_ = {c.x, c.z};
    // Nearer than its distance less the cutting distance, the camera cannot be within it.
    slack_ = static_cast<float>(distance - (near_ + MARGIN));
}

const std::string& TileDetail::blocs_key() {
    // Only a non-empty key is remembered, so a tile whose results key comes late is asked again.
    // Once built, the key stays the same for this node, and cells are stored and read back under
    // one name.
    if (blocs_key_.empty()) {
        if (tile_ && !tile_->results_key().empty()) {
            blocs_key_ = engine::format("%s|blocs v1|%s|%d", tile_->results_key().c_str(), FurnitureQuality::preset().c_str(),
                                        TileChunks::CELLS);
        }
    }
    return blocs_key_;
}

bool TileDetail::releasing() { return prepared_ && TileChunks::release_enabled() && !blocs_key().empty(); }

bool TileDetail::check_frame() const {
    const engine::SceneTree* t = tree();
    const uint64_t frame = t ? t->frame_count() : 0;
    // Adding the instance id staggers the nodes: instance 13 looks on frames 3, 11, 19, and
    // instance 14 on frames 2, 10, 18.
    return (frame + instance_id()) % CHECK_EVERY == 0;
}

void TileDetail::prepare() {
    if (prepared_) return;
    prepared_ = true;
    near_ = TileChunks::ranges().near;
    if (tile_) work_ = TileChunks::prepare(*tile_);
}

bool TileDetail::is_mesh_job(const TileWorkItem& item) const {
    // A merged layer counts even without a mesh, because a released one has had its mesh dropped
    // and still needs its cells read from the cache.
    if (is_merged(item)) return true;
    const engine::MeshInstance3D* target = item.target.get();
    return target && target->mesh();
}

// Runs on the main thread and copies out of the scene what run_job needs, so that the worker never
// touches a node.
std::unique_ptr<TileDetail::Job> TileDetail::make_job(const TileWorkItem& item) {
    auto job = std::make_unique<Job>();
    job->item = item;
    job->dir = std::string(CACHE_PREFIX) + layer_name(item);
    if (tile_) job->tile = {tile_->tile_x(), tile_->tile_y()};
    const engine::MeshInstance3D* target = item.target.get();
    if (released_.count(id_of(item))) {
        job->load = true;
        // A released layer may have no mesh left to ask, so its materials come from the copy
        // complete_job kept.
        job->materials = materials_[id_of(item)];
        job->key = blocs_key();
        return job;
    }
    if (target && target->mesh()) {
        job->materials = TileChunks::materials_of(*target->mesh());
        job->mesh = target->mesh();
        job->position = target->position();
        job->layer = target->name();
        if (tile_) job->source = TileChunks::layer_source(*tile_);
    } else {
        job->materials = materials_[id_of(item)];
    }
    // Only merged layers get a key, since only they have a far mesh to stand in for them once
    // released. An empty key makes run_job skip the cache.
    if (TileChunks::release_enabled() && is_merged(item)) job->key = blocs_key();
    return job;
}

// Static and limited to the Job, because it may run on a worker while the node goes on. It either
// reads cells back or cuts the mesh and stores the result.
void TileDetail::run_job(Job& job) {
    if (job.load) {
        const std::optional<engine::io::Json> value = TileCache::fetch(job.dir, job.tile.x, job.tile.y, job.key);
        std::optional<CellArrays> cells = value ? TileChunks::cells_of_value(*value) : std::nullopt;
        // An absent entry and one that cannot be turned into cells are treated alike.
        job.missing = !cells;
        if (cells) job.cells = std::move(*cells);
        return;
    }
    if (!job.mesh) return;
    job.cells = TileChunks::cut_of(*job.mesh, job.position, job.layer, job.source);
    job.mesh.reset();
    if (!job.key.empty() && !job.cells.empty()) {
        TileCache::store(job.dir, job.tile.x, job.tile.y, job.key, TileChunks::cells_value(job.cells));
        // The cache is asked whether the entry is there instead of assuming the store worked:
        // complete_job drops a layer's mesh on the strength of this flag.
        job.stored = TileCache::has_entry(job.dir, job.tile.x, job.tile.y, job.key);
    }
}

bool TileDetail::step() {
    if (work_.empty()) return false;
    const auto start = std::chrono::steady_clock::now();
    // Copied before the erase, which would invalidate a reference into work_.
    const TileWorkItem item = work_.front();
    work_.erase(work_.begin());
    if (is_merged(item)) {
        std::unique_ptr<Job> job = make_job(item);
        run_job(*job);
        (void)complete_job(std::move(job));
    } else {
        TileChunks::split_item(item);
    }
    TileChunks::add_stat("decoupage_us", usec_since(start), 1);
    return !work_.empty();
}

void TileDetail::start_job(std::unique_ptr<Job> job) {
    job_ = std::move(job);
    // The Job is on the heap, so this address stays valid when the unique_ptr moves.
    Job* j = job_.get();  // owned by the node, which waits for the task before dropping it
    TileChunks::take_task_slot();
    task_ = engine::jobs::WorkerPool::shared().submit(j->prepare ? "tuile lointaine" : "découpage de tuile", [j] {
        if (j->prepare) {
            TileChunks::prepare_meshes(j->inputs, j->meshes);
        } else {
            run_job(*j);
        }
    });
}

// Waits for a running task and throws its result away. A discarded preparation leaves prepared_
// false, so it can be started again.
void TileDetail::join_job() {
    if (!job_) return;
    task_.wait();
    TileChunks::free_task_slot();
    job_.reset();
    task_ = {};
}

void TileDetail::update_far() {
    auto* far = dynamic_cast<engine::MeshInstance3D*>(parent() ? parent()->find_child(TileChunks::FAR_NAME) : nullptr);
    if (!far) return;
    engine::render::VisibilityRange range = far->visibility_range();
    // While any layer is released, the far mesh is shown from distance 0 to fill the gap;
    // otherwise it begins at near_, where the cut layers end.
    range.begin = released_.empty() ? near_ : 0.0f;
    far->set_visibility_range(range);
}

std::string TileDetail::complete_job(std::unique_ptr<Job> job) {
    const TileWorkItem& item = job->item;
    const std::string name = layer_name(item);
    engine::MeshInstance3D* node = item.target.get();
    // The layer node may have been freed while the worker ran; the result is then dropped.
    if (!node) return "TileChunks/découpage ?";
    const uint64_t id = id_of(item);
    materials_[id] = job->materials;
    // Remembered for release_step, which drops placed cells only for layers listed here.
    if (job->stored) stored_.insert(id);
    if (job->release) {
        if (job->stored) {
            // The item itself stays in work_, so when the camera returns the same item goes
            // through make_job again and, being in released_, is loaded.
            node->set_mesh(nullptr);
            released_.insert(id);
            TileChunks::count_release(1, 0);
            update_far();
        } else {
            // Nothing to store (a mesh that keeps no arrays cuts into no cell): the layer stays
            // whole, and is not cut again on every look round.
            kept_whole_.insert(id);
        }
        return "TileChunks/libération (pose) " + name;
    }
    if (job->load) {
        released_.erase(id);
        update_far();
        if (job->missing) {
            const std::string tile = parent() ? parent()->name() : std::string("?");
            engine::log::warning_line(engine::format("TileChunks: blocs de %s absents du cache (%s), couche laissée au loin",
                                                     name.c_str(), tile.c_str()));
            return "TileChunks/relecture (absente)";
        }
        TileChunks::count_release(0, 1);
    }
    TileChunks::split_item(item, &job->cells, &job->materials);
    if (is_merged(item)) split_items_.push_back(item);
    update_far();
    return (job->load ? "TileChunks/relecture (pose) " : "TileChunks/découpage (pose) ") + name;
}

// Does one small piece of releasing and returns true if it did. False means nothing is left or the
// worker slot is taken; _process tells the two apart by checking the slot.
bool TileDetail::release_step(bool now) {
    if (blocs_key().empty()) return false;
    // Cut layers whose cells are in the cache go first, one node of their holder at a time.
    for (auto it = split_items_.begin(); it != split_items_.end(); ++it) {
        engine::MeshInstance3D* node = it->target.get();
        if (!node || !stored_.count(id_of(*it))) continue;
        engine::Node* holder = node->parent() ? node->parent()->find_child("Chunks" + node->name()) : nullptr;
        // A holder with three cells takes three calls: two remove the last child, and the third
        // removes the holder with the remaining one and marks the layer released.
        if (holder && holder->child_count() > 1) {
            holder->remove_child(holder->child(holder->child_count() - 1)).reset();
            return true;
        }
        const TileWorkItem item = *it;
        split_items_.erase(it);
        if (holder && holder->parent()) holder->parent()->remove_child(holder).reset();
        released_.insert(id_of(item));
        // Queued again so that the cells are read back once the camera is near.
        work_.push_back(item);
        TileChunks::count_release(1, 0);
        update_far();
        return true;
    }
    // Then merged layers never cut: cut on the worker and stored, then dropped.
    for (const TileWorkItem& item : work_) {
        engine::MeshInstance3D* node = item.target.get();
        if (!is_merged(item) || !node || !node->mesh() || released_.count(id_of(item)) || kept_whole_.count(id_of(item))) {
            continue;
        }
        std::unique_ptr<Job> job = make_job(item);
        job->release = true;
        // Set here as well because make_job leaves the key empty when releasing is not enabled,
        // and release_now does not check that.
        job->key = blocs_key();
        // Cells already in the cache, perhaps from an earlier load of the tile, make the cut
        // unnecessary: the job goes straight to completion.
        if (stored_.count(id_of(item)) || TileCache::has_entry(job->dir, job->tile.x, job->tile.y, job->key)) {
            job->stored = true;
            job->mesh.reset();
            (void)complete_job(std::move(job));
            return true;
        }
        if (now || !TileChunks::async_meshes()) {
            run_job(*job);
            (void)complete_job(std::move(job));
            return true;
        }
        if (!TileChunks::task_slot_free()) return false;
        start_job(std::move(job));
        return true;
    }
    return false;
}

int TileDetail::release_now() {
    const size_t before = released_.size();
    // Ends because each true step removes a cell node, marks a layer released or adds it to
    // kept_whole_.
    while (release_step(true)) {
    }
    return static_cast<int>(released_.size() - before);
}

void TileDetail::_process(double) {
    if (job_) {
        // A finished result also waits for budget, since placing it costs main-thread time.
        if (!task_.is_done() || !TileChunks::has_budget()) return;
        const auto start = std::chrono::steady_clock::now();
        task_.wait();
        TileChunks::free_task_slot();
        // Moved out first, so job_ is empty and the node can start another job on a later frame.
        std::unique_ptr<Job> job = std::move(job_);
        task_ = {};
        if (job->prepare) {
            prepared_ = true;
            // Taken from the inputs the meshes were built with, so the distance matches them even
            // if the preset has changed meanwhile.
            near_ = job->inputs.r.near;
            if (tile_) work_ = TileChunks::prepare(*tile_, &job->meshes);
            TileChunks::spend(usec_since(start), "TileChunks/préparation (pose)");
            return;
        }
        const std::string label = complete_job(std::move(job));
        TileChunks::spend(usec_since(start), label);
        return;
    }
    if (!prepared_) {
        if (!TileChunks::has_budget()) return;
        const auto start = std::chrono::steady_clock::now();
        if (!TileChunks::async_meshes() || !tile_) {
            prepare();
        } else if (TileChunks::task_slot_free()) {
            auto job = std::make_unique<Job>();
            job->prepare = true;
            job->inputs = TileChunks::prepare_inputs(*tile_);
            start_job(std::move(job));
        } else {
            return;
        }
        TileChunks::spend(usec_since(start), "TileChunks/préparation");
        return;
    }
    // Only a node near the camera works every frame. A far one with nothing to do waits in the
    // far watch (below); one that could not finish its look (no budget, the task slot taken)
    // looks again one frame in eight, spread over the nodes, or as soon as the camera has moved
    // far enough since its last look to have come within the cutting distance.
    if (!near_camera_ && !check_frame() && !camera_may_be_near()) return;
    const bool release = releasing();
    // No work and no releasing means the node is finished, so it stops its processing without
    // parking.
    if (work_.empty() && !release) {
        set_process(false);
        return;
    }
    const double d = camera_distance();
    if (d < 0.0) return;
    near_camera_ = d <= near_ + MARGIN;
    remember_look(d);
    if (!near_camera_) {
        // Far away, the node has nothing to do until the camera comes within the cutting
        // distance (or, on presets that release, goes past the release distance): it waits in
        // the far watch, out of the frame's processing. Releasing, it stays while cells remain.
        const double release_from = near_ + MARGIN + RELEASE_MARGIN;
        float slack = slack_;
        if (release && d > release_from) {
            if (!TileChunks::has_budget()) return;
            const auto start = std::chrono::steady_clock::now();
            if (release_step(false)) {
                TileChunks::spend(usec_since(start), "TileChunks/libération");
                return;
            }
            // release_step also returns false when the slot is taken, so the node parks only if
            // the slot is free; otherwise cells could be left unreleased.
            if (!TileChunks::task_slot_free()) return;
        } else if (release) {
            // Between the two distances, moving away matters too. With near_ at 300, release
            // starts beyond 750 m: at 700 m the slack towards cutting is 150 m but only 50 m
            // towards release, so the node parks with 50.
            slack = std::min(slack, static_cast<float>(release_from - d));
        }
        TileFarWatch::park(*this, looked_from_, slack, looked_camera_);
        return;
    }
    while (!work_.empty() && TileChunks::has_budget()) {
        const auto start = std::chrono::steady_clock::now();
        const TileWorkItem item = work_.front();
        if (TileChunks::async_meshes() && is_mesh_job(item)) {
            // The item stays at the front of work_ and is tried again next frame, as near_camera_
            // keeps the node looking.
            if (!TileChunks::task_slot_free()) return;
            work_.erase(work_.begin());
            start_job(make_job(item));
            TileChunks::spend(usec_since(start), "TileChunks/découpage");
            return;
        }
        const std::string label = "TileChunks/découpage " + layer_name(item);
        step();
        TileChunks::spend(usec_since(start), label);
    }
}

void TileDetail::_exit_tree() {
    TileFarWatch::forget(*this);
    // Joined here because the parent tile may go away once the node has left the tree.
    join_job();
}

void TileDetail::_parent_changed() { tile_ = dynamic_cast<engine::map::TileNode*>(parent()); }

}  // namespace game
