#pragma once
// TileDetail: the node TileChunks::finish puts under every map tile. Over many frames, within
// the shared frame budget and the one shared worker-task slot, it prepares the tile's far
// meshes (built on a worker task) and hands the layers over to them, then, while the camera
// is near the tile, cuts its layers into cells one work item at a time (the cut on the worker,
// the cells' nodes on the main thread).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "engine/jobs/task_handle.h"
#include "src/systems/tile_chunks.h"

namespace game {

class TileDetail : public engine::Node {
public:
    static constexpr double MARGIN = 250.0;          // m beyond `near` within which cutting goes on
    static constexpr double RELEASE_MARGIN = 200.0;  // m beyond that from which cells may be released

    TileDetail();
    ~TileDetail() override;

    // Horizontal metres from the current 3D camera to the tile's centre; -1 without either.
    [[nodiscard]] double camera_distance() const;
    // Prepares at once on the main thread, when not yet prepared.
    void prepare();
    // Runs the first work item on the main thread; true while work remains.
    bool step();
    [[nodiscard]] bool is_prepared() const { return prepared_; }
    [[nodiscard]] size_t work_left() const { return work_.size(); }

protected:
    void _process(double delta) override;
    void _exit_tree() override;

private:
    // What a worker task reads and fills; the node owns it and reads it only once joined.
    struct Job {
        bool prepare = false;
        FarInputs inputs;
        PreparedMeshes meshes;
        TileWorkItem item;
        std::shared_ptr<const engine::Mesh> mesh;  // kept alive for the cut
        glm::vec3 position{0.0f};
        CellArrays cells;
    };

    void start_job(std::unique_ptr<Job> job);
    void complete_job();
    void join_job();

    std::vector<TileWorkItem> work_;
    std::unique_ptr<Job> job_;
    engine::jobs::TaskHandle task_;
    float near_ = 0.0f;  // m, the preset's near distance when the tile was prepared
    bool prepared_ = false;
};

}  // namespace game
