#include "src/systems/tile_detail.h"

#include <chrono>
#include <cmath>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/scene3d/camera3d.h"
#include "engine/scene3d/mesh_instance3d.h"

namespace game {

namespace {

int64_t usec_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

std::string layer_label(const char* what, const TileWorkItem& item) {
    const engine::MeshInstance3D* target = item.target.get();
    return std::string(what) + (target ? target->name() : std::string("?"));
}

}  // namespace

TileDetail::TileDetail() : engine::Node(TileChunks::DETAIL_NAME) { set_process(true); }

TileDetail::~TileDetail() { join_job(); }

double TileDetail::camera_distance() const {
    const auto* tile = dynamic_cast<const engine::map::TileNode*>(parent());
    const engine::Camera3D* camera = engine::Camera3D::current();
    if (!tile || !camera) return -1.0;
    const double half = engine::map::MapStreamer::tile_size() / 2.0;
    const glm::vec3 t = tile->global_position();
    const glm::vec3 c = camera->global_position();
    return std::hypot(t.x + half - c.x, t.z + half - c.z);
}

void TileDetail::prepare() {
    if (prepared_) return;
    auto* tile = dynamic_cast<engine::map::TileNode*>(parent());
    prepared_ = true;
    near_ = TileChunks::ranges().near;
    if (tile) work_ = TileChunks::prepare(*tile);
}

bool TileDetail::step() {
    if (work_.empty()) return false;
    const auto start = std::chrono::steady_clock::now();
    const TileWorkItem item = work_.front();
    work_.erase(work_.begin());
    TileChunks::split_item(item);
    TileChunks::add_stat("decoupage_us", usec_since(start), 1);
    return !work_.empty();
}

void TileDetail::start_job(std::unique_ptr<Job> job) {
    job_ = std::move(job);
    Job* j = job_.get();  // owned by the node, which waits for the task before dropping it
    TileChunks::take_task_slot();
    task_ = engine::jobs::WorkerPool::shared().submit(j->prepare ? "tuile lointaine" : "découpage de tuile", [j] {
        if (j->prepare) {
            TileChunks::prepare_meshes(j->inputs, j->meshes);
        } else if (j->mesh) {
            j->cells = TileChunks::cut_of(*j->mesh, j->position);
        }
    });
}

void TileDetail::join_job() {
    if (!job_) return;
    task_.wait();
    TileChunks::free_task_slot();
    job_.reset();
    task_ = {};
}

void TileDetail::complete_job() {
    const auto start = std::chrono::steady_clock::now();
    task_.wait();
    TileChunks::free_task_slot();
    std::unique_ptr<Job> job = std::move(job_);
    task_ = {};
    if (job->prepare) {
        auto* tile = dynamic_cast<engine::map::TileNode*>(parent());
        prepared_ = true;
        near_ = job->inputs.r.near;
        if (tile) work_ = TileChunks::prepare(*tile, &job->meshes);
        TileChunks::spend(usec_since(start), "TileChunks/préparation (pose)");
        return;
    }
    const std::string label = layer_label("TileChunks/découpage (pose) ", job->item);
    job->mesh.reset();
    TileChunks::split_item(job->item, &job->cells);
    TileChunks::spend(usec_since(start), label);
}

void TileDetail::_process(double) {
    if (job_) {
        if (!task_.is_done() || !TileChunks::has_budget()) return;
        complete_job();
        return;
    }
    if (!prepared_) {
        if (!TileChunks::has_budget()) return;
        const auto start = std::chrono::steady_clock::now();
        auto* tile = dynamic_cast<engine::map::TileNode*>(parent());
        if (!TileChunks::async_meshes() || !tile) {
            prepare();
        } else if (TileChunks::task_slot_free()) {
            auto job = std::make_unique<Job>();
            job->prepare = true;
            job->inputs = TileChunks::prepare_inputs(*tile);
            start_job(std::move(job));
        } else {
            return;
        }
        TileChunks::spend(usec_since(start), "TileChunks/préparation");
        return;
    }
    // Nothing is released back to the cache yet: a prepared node without work is done.
    if (work_.empty()) {
        set_process(false);
        return;
    }
    const double d = camera_distance();
    if (d < 0.0 || d > near_ + MARGIN) return;
    while (!work_.empty() && TileChunks::has_budget()) {
        const auto start = std::chrono::steady_clock::now();
        const TileWorkItem item = work_.front();
        const engine::MeshInstance3D* target = item.target.get();
        if (TileChunks::async_meshes() && target && target->mesh()) {
            if (!TileChunks::task_slot_free()) return;
            work_.erase(work_.begin());
            auto job = std::make_unique<Job>();
            job->item = item;
            job->mesh = target->mesh();
            job->position = target->position();
            start_job(std::move(job));
            TileChunks::spend(usec_since(start), "TileChunks/découpage");
            return;
        }
        const std::string label = layer_label("TileChunks/découpage ", item);
        step();
        TileChunks::spend(usec_since(start), label);
    }
}

void TileDetail::_exit_tree() { join_job(); }

}  // namespace game
