#pragma once
// TileDetail: the node TileChunks::finish puts under every map tile. Over many frames, within
// the shared frame budget and the one shared worker-task slot, it prepares the tile's far
// meshes (built on a worker task) and hands the layers over to them, then, while the camera
// is near the tile, cuts its layers into cells one work item at a time (the cut on the worker,
// the cells' nodes on the main thread). On presets that allow it, while the camera is far it
// releases the cells of its layers one by one, their arrays kept in the tile cache, and reads
// them back when the camera returns. Far from the camera with nothing left to do there, it
// waits out of the frame's processing in the TileFarWatch.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/node.h"
#include "engine/jobs/task_handle.h"
#include "src/systems/tile_chunks.h"

namespace engine {
class Camera3D;
}  // namespace engine
namespace engine::map {
class TileNode;
}  // namespace engine::map

namespace game {

class TileDetail : public engine::Node {
public:
    static constexpr double MARGIN = 250.0;          // m beyond `near` within which cutting goes on
    static constexpr double RELEASE_MARGIN = 200.0;  // m beyond that from which cells may be released
    static constexpr const char* CACHE_PREFIX = "blocs_";
    static constexpr int CHECK_EVERY = 8;            // frames between the looks of a node away from the camera

    TileDetail();
    ~TileDetail() override;

    // Horizontal metres from the current 3D camera to the tile's centre; -1 without either.
    [[nodiscard]] double camera_distance() const;
    // Prepares at once on the main thread, when not yet prepared.
    void prepare();
    // Runs the first work item on the main thread; true while work remains.
    bool step();
    // Releases every stored layer at once; the number of layers newly released.
    int release_now();
    [[nodiscard]] bool is_prepared() const { return prepared_; }
    [[nodiscard]] size_t work_left() const { return work_.size(); }
    [[nodiscard]] size_t released_layers() const { return released_.size(); }
    // "<results key>|blocs v1|<preset>|4", remembered once known; "" for a tile without key.
    [[nodiscard]] const std::string& blocs_key();

protected:
    void _process(double delta) override;
    void _exit_tree() override;
    void _parent_changed() override;

private:
    // What a worker task reads and fills; the node owns it and reads it only once joined.
    struct Job {
        bool prepare = false;
        FarInputs inputs;
        PreparedMeshes meshes;
        TileWorkItem item;
        std::string dir;                                  // the cache layer, "blocs_<layer>"
        glm::ivec2 tile{0, 0};
        std::vector<engine::render::MaterialId> materials;
        std::string key;                                  // "" for no caching
        bool load = false;                                // read the cells back
        bool release = false;                             // cut and store, no cells placed
        std::shared_ptr<const engine::Mesh> mesh;         // kept alive for the cut
        glm::vec3 position{0.0f};
        std::string layer;                                // the layer node's name
        LayerSource source;                               // where its arrays are read back from
        bool stored = false;                              // the cells are in the cache
        bool missing = false;                             // a read-back found nothing usable
        CellArrays cells;
    };

    static void run_job(Job& job);
    void start_job(std::unique_ptr<Job> job);
    // Completes the job on the main thread; the label its time is booked under.
    std::string complete_job(std::unique_ptr<Job> job);
    void join_job();
    [[nodiscard]] bool is_mesh_job(const TileWorkItem& item) const;
    [[nodiscard]] std::unique_ptr<Job> make_job(const TileWorkItem& item);
    [[nodiscard]] bool release_step(bool now);
    void update_far();
    [[nodiscard]] bool releasing();
    [[nodiscard]] bool check_frame() const;
    // Whether the camera may have come within the cutting distance since the last look.
    [[nodiscard]] bool camera_may_be_near() const;
    void remember_look(double distance);

    // The tile this node finishes: its parent, which owns it, so the pointer lives as long as
    // the node stays under it; set when the parent changes, never cast again per frame.
    engine::map::TileNode* tile_ = nullptr;
    std::vector<TileWorkItem> work_;
    std::vector<TileWorkItem> split_items_;  // cut merged layers, the release candidates
    std::set<uint64_t> released_;            // layer nodes whose cells live in the cache
    std::set<uint64_t> stored_;              // layer nodes whose cells are in the cache
    std::set<uint64_t> kept_whole_;          // merged layers that cut into nothing: never released
    std::map<uint64_t, std::vector<engine::render::MaterialId>> materials_;
    std::string blocs_key_;
    std::unique_ptr<Job> job_;
    engine::jobs::TaskHandle task_;
    float near_ = 0.0f;  // m, the preset's near distance when the tile was prepared
    bool prepared_ = false;
    bool near_camera_ = false;  // the camera was within the cutting distance at the last look
    // Where the last look saw the camera from (x, z), which camera (compared, never followed),
    // and how far it could move from there before it may be within the cutting distance.
    glm::vec2 looked_from_{0.0f};
    const engine::Camera3D* looked_camera_ = nullptr;
    float slack_ = 0.0f;
};

}  // namespace game
