// The landmarks' far versions: beyond a begin distance each mesh of a landmark without levels of
// its own gives way to one vertex-coloured surface drawn with the distant tiles' shared material.
// The flattening shares the tile detail's one worker task and its frame budget.

#include <chrono>
#include <filesystem>

#include "engine/assets/model_loader.h"
#include "engine/jobs/worker_pool.h"
#include "engine/os/folders.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/decor/landmark_parts.h"
#include "src/decor/landmarks.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/tile_chunks.h"

namespace game {
namespace {

int64_t usec_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
}

// Adds the far node beside the job's mesh node; the near mesh then shows only nearer than its begin.
void add_far_node(const FarJob& job) {
    engine::MeshInstance3D* node = job.node.get();
    // The job may have waited for the worker, so its node is looked up again here. A node that is
    // gone, queued for deletion or without a parent gets no far version, and neither does a job
    // whose flattening gave no positions.
    if (!node || node->is_queued_for_deletion() || job.far.positions.empty() || !node->parent()) return;
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface(job.far, TileChunks::far_material()->id());
    // far_jobs skips names with this suffix, so a later pass over the same model does not flatten
    // the far node in its turn.
    auto far = std::make_unique<engine::MeshInstance3D>(node->name() + std::string(Landmarks::FAR_NAME_SUFFIX), std::move(mesh));
    far->set_material_override(TileChunks::far_material());
    far->set_cast_shadows(engine::render::ShadowCasting::off);
    // The far node becomes a sibling of the near one, so the same local transform puts it in the
    // same place.
    far->set_transform(node->transform());
    engine::render::VisibilityRange range;
    range.begin = static_cast<float>(Landmarks::far_begin());
    range.end = node->visibility_range().end;
    far->set_visibility_range(range);
    auto* placed = node->parent()->add(std::move(far));
    node->set_visibility_parent(placed);
}

}  // namespace

double Landmarks::far_begin() { return FAR_BEGIN * FurnitureQuality::profile().landmark_far_scale.value_or(1.0); }

// For the model "assets/a/tower.glb" and the mesh "roof:1" this gives "assets/a/tower_roof_1",
// then FAR_NAME_SUFFIX and ".glb". Dots in the mesh name are replaced as well, so the only
// extension is the one added here.
std::string Landmarks::far_mesh_path(std::string_view model_path, std::string_view mesh_name) {
    const std::filesystem::path model(model_path);
    std::string name(mesh_name);
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' || c == '.') c = '_';
    }
    const std::string folder = model.parent_path().generic_string();
    return (folder.empty() ? std::string() : folder + "/") + model.stem().string() + "_" + name + std::string(FAR_NAME_SUFFIX) + ".glb";
}

std::vector<FarJob> Landmarks::far_jobs(engine::Node3D& model, std::string_view model_path) {
    std::vector<FarJob> jobs;
    bool levels = false;
    // One near or far level anywhere in the model means no jobs at all, so this is settled over
    // the whole tree before the first job is made.
    LandmarkParts::each_mesh(model, [&](engine::MeshInstance3D& mi) { levels = levels || mi.name().ends_with(NEAR_SUFFIX) || mi.name().ends_with(FAR_SUFFIX); });
    if (levels) return jobs;
    LandmarkParts::each_mesh(model, [&](engine::MeshInstance3D& mi) {
        const std::string& name = mi.name();
        // A mesh with fewer than two surfaces has nothing to merge. The shadow, collision and far
        // suffixes mark helper meshes, which must not get a far version of their own.
        if (!mi.mesh() || mi.mesh()->surface_count() < 2 || name.ends_with(SHADOW_SUFFIX) || name.ends_with(COLLISION_SUFFIX) ||
            name.ends_with(FAR_NAME_SUFFIX) || mi.is_queued_for_deletion()) {
            return;
        }
        FarJob job;
        job.node = engine::ObjectRef<engine::MeshInstance3D>(&mi);
        job.mesh = mi.mesh();
        job.override_material = mi.material_override();
        if (!model_path.empty()) {
            const std::string baked = far_mesh_path(model_path, name);
            if (LandmarkParts::data_file_exists(baked)) job.baked = baked;
        }
        if (job.baked.empty()) {
            // The colours are read from the renderer here, so that the worker finds them cached.
            if (job.override_material) {
                (void)TileChunks::material_colour(job.override_material->id());
            } else {
                for (int s = 0; s < job.mesh->surface_count(); ++s) (void)TileChunks::material_colour(job.mesh->surface_material(s));
            }
        }
        jobs.push_back(std::move(job));
    });
    return jobs;
}

// Runs on the worker or on the calling thread, and only reads the job. A baked file gives the
// first surface of its first mesh; if it cannot be loaded the result is empty, with no return to
// flattening, and add_far_node then adds nothing.
engine::render::SurfaceArrays Landmarks::far_mesh_of(const FarJob& job) {
    if (!job.baked.empty()) {
        const std::shared_ptr<engine::assets::ModelScene> scene = engine::assets::ModelLoader::load_now(job.baked);
        if (scene && !scene->data().meshes.empty() && !scene->data().meshes[0].surfaces.empty()) {
            return scene->data().meshes[0].surfaces[0].arrays;
        }
        return {};
    }
    if (!job.mesh) return {};
    return TileChunks::flatten_arrays(*job.mesh, job.override_material ? job.override_material->id() : engine::render::MaterialId{}, true);
}

// The immediate form: it flattens and places on the calling thread, without the task slot or the
// frame budget.
void Landmarks::add_far_version(engine::Node3D& model, std::string_view model_path) {
    for (FarJob& job : far_jobs(model, model_path)) {
        job.far = far_mesh_of(job);
        add_far_node(job);
    }
}

void Landmarks::collect_far_task() {
    if (!far_task_) return;
    // The worker writes into the jobs that far_task_ owns, so the wait must come before the reset.
    // The results are dropped, not placed.
    far_task_->handle.wait();
    TileChunks::free_task_slot();
    far_task_.reset();
}

void Landmarks::advance_far_versions() {
    if (far_task_) {
        // A finished task also waits for a frame with budget left. Until it is placed, no queued
        // model is started.
        if (!far_task_->handle.is_done() || !TileChunks::has_budget()) return;
        const auto t0 = std::chrono::steady_clock::now();
        // Moving the task out empties far_task_, and with the slot freed the loop below can start
        // the next model in the same call.
        std::unique_ptr<FarTask> done = std::move(far_task_);
        TileChunks::free_task_slot();
        // A task that ended without running has no flattened arrays, so its jobs are dropped, but
        // its slot is still given back.
        if (done->handle.was_run()) {
            for (const FarJob& job : done->jobs) add_far_node(job);
        }
        TileChunks::spend(usec_since(t0), FAR_PLACE_LABEL);
    }
    while (!far_queue_.empty() && TileChunks::has_budget() && TileChunks::task_slot_free()) {
        const auto t0 = std::chrono::steady_clock::now();
        const FarQueued next = far_queue_.front();
        far_queue_.pop_front();
        engine::Node3D* model = next.model.get();
        // A model freed while it was queued gives an empty list, so its entry just leaves the
        // queue.
        std::vector<FarJob> jobs = model ? far_jobs(*model, next.path) : std::vector<FarJob>{};
        bool started = false;
        // Without worker meshes the work is done here, and the loop goes on to further models
        // while the budget lasts.
        if (!jobs.empty() && !TileChunks::async_meshes()) {
            for (FarJob& job : jobs) {
                job.far = far_mesh_of(job);
                add_far_node(job);
            }
        } else if (!jobs.empty()) {
            far_task_ = std::make_unique<FarTask>();
            far_task_->jobs = std::move(jobs);
            FarTask* task = far_task_.get();  // owned by the node, which waits for the task before dropping it
            TileChunks::take_task_slot();
            far_task_->handle = engine::jobs::WorkerPool::shared().submit(
                "monuments lointains",
                [task] {
                    for (FarJob& job : task->jobs) job.far = far_mesh_of(job);
                },
                1);
            started = true;
        }
        TileChunks::spend(usec_since(t0), FAR_LABEL);
        // far_task_ holds a single task, so the loop stops once one is started.
        if (started) break;
    }
}

void Landmarks::_exit_tree() {
    // The worker must be done with the jobs before the node leaves the tree.
    collect_far_task();
    Node3D::_exit_tree();
}

}  // namespace game
