#pragma once
// The map streaming component: keeps a window of zoom-16 map tiles built around a centre (or a
// fixed rectangle of tiles), reading the prepared tile files and meshing them on worker
// threads, then standing each tile in the tree as a TileNode on the main thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/signal.h"
#include "engine/jobs/task_handle.h"
#include "engine/map/map_hooks.h"
#include "engine/map/tile_mesher.h"
#include "engine/map/tile_node.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/node3d.h"

namespace engine {
class Material;
}

namespace engine::map {

struct TileRect {
    int x = 0;       // first column
    int y = 0;       // first row
    int width = 0;   // tiles
    int height = 0;  // tiles
    [[nodiscard]] bool contains(int tx, int ty) const {
        return tx >= x && ty >= y && tx < x + width && ty < y + height;
    }
    [[nodiscard]] bool empty() const { return width <= 0 || height <= 0; }
};

struct LoadingCounts {
    int built = 0;   // start-zone tiles meshed by the workers
    int shown = 0;   // start-zone tiles standing in the tree
    int total = 0;   // tiles of the start zone
};

struct MapStreamerSettings {
    std::filesystem::path tiles_dir;            // folder of the prepared tile files
    glm::dvec2 reference_tile{0.0};             // fractional tile position of the world origin
    int sync_radius = 0;                        // tiles around the start built during the centre request; -1: all
    bool following = true;                      // the window follows `follow_target`
    std::optional<TileRect> fixed_rect;         // a fixed window on these tiles instead of a square
    bool far_ring_wait = false;                 // wait for the far ring before reporting complete
    int half_size = 3;                          // tiles: the window is (2 × half_size + 1) on a side
    int keep_margin = 0;                        // tiles kept built beyond the window
    int far_ring_size = 0;                      // tiles of the far ring, 0 for none
    bool deferred_start = false;                // build the start zone over the next frames
    bool loading_mode = false;                  // a loading screen is up: build faster
    int loading_radius = 1;                     // tiles of the start zone in loading mode; -1: the window
    int apply_per_frame = 2;                    // tiles stood in the tree per frame, normally (without a budget)
    int apply_per_frame_fast = 16;              // in loading mode or during a build boost (without a budget)
    bool keep_layer_arrays = false;             // layer meshes keep their arrays (to be cut into cells later)
    // With keep_layer_arrays, a tile whose results the results cache holds keeps none: whoever
    // cuts its layers reads them back from the cache (TileNode::layers_held).
    bool reread_layer_arrays = true;
    int max_in_flight = 0;                      // worker builds at once; 0: the pool's thread count
                                                // (as many built tiles again may wait to stand)
    // Whether tile (x, y) should have a file (the playable city); a window tile it expects but
    // that has no readable file is reported as missing. Empty: only the files found count.
    std::function<bool(int x, int y)> expected_tile;
};

class MapStreamer : public Node3D {
public:
    explicit MapStreamer(MapStreamerSettings settings = {}, std::string name = "Map");
    ~MapStreamer() override;

    // --- static services
    [[nodiscard]] static double tile_size();
    // Whether `name` is one of the layers the map meshes itself ("Ground", "Roads", ...), those
    // of a tile's results; hooks add others.
    [[nodiscard]] static bool is_map_layer(std::string_view name);
    [[nodiscard]] static std::optional<TileData> decode_tile_body(std::string_view body);
    [[nodiscard]] static std::filesystem::path tile_file(const std::filesystem::path& dir, int x, int y);

    // --- settings (before the centre request)
    [[nodiscard]] MapStreamerSettings& settings() { return config_; }
    [[nodiscard]] const MapStreamerSettings& settings() const { return config_; }
    void set_height_function(HeightFunction fn) { height_ = std::move(fn); }
    // The game's builders for the ground, its covers and its roads (thread-safe).
    void set_ground_shaper(std::shared_ptr<const GroundShaper> shaper) { mesher_.shaper = std::move(shaper); }
    // The game's building layer, before the first tile is asked for (plain boxes without one).
    void set_building_layer(std::shared_ptr<const BuildingLayer> layer) { mesher_.buildings = std::move(layer); }
    // The game's dressing layers, likewise (no dressing without them).
    void set_dressing_layers(std::shared_ptr<const DressingLayers> layers) { mesher_.dressing = std::move(layers); }
    void add_hooks(std::shared_ptr<MapTileHooks> hooks);
    // The time budget of the per-frame tile standing; it replaces the tile counts per frame.
    void set_apply_budget(std::shared_ptr<TileApplyBudget> budget) { apply_budget_ = std::move(budget); }
    // How a tile's layer nodes go under it in the per-frame standing; the at-once builds
    // (synchronous start, build all now) add them all in one go whatever it is.
    void set_layer_apply(std::shared_ptr<TileLayerApply> apply) { layer_apply_ = std::move(apply); }
    // Where built tile results are read back from and stored (before the centre request).
    void set_results_cache(std::shared_ptr<TileResultsCache> cache) { results_cache_ = std::move(cache); }
    // Tiles whose results were read back from the cache, and meshed, since the start.
    [[nodiscard]] int cached_tiles() const { return inbox_->cached.load(); }
    [[nodiscard]] int meshed_tiles() const { return inbox_->meshed.load(); }
    // The node whose position the following window tracks.
    void set_follow_target(const Node3D* target) { follow_ = ObjectRef<Node3D>(target); }
    [[nodiscard]] glm::dvec2 reference_position() const { return config_.reference_tile; }

    // Centres the window on `centre` (world x/z, m) and builds the start zone around `start`.
    void request_centre(glm::dvec2 centre, glm::dvec2 start);

    // --- queries
    [[nodiscard]] bool is_start_zone_loaded() const;
    [[nodiscard]] bool is_all_loaded() const;
    [[nodiscard]] int pending_count() const;
    [[nodiscard]] int retiring_count() const { return static_cast<int>(retiring_.size()); }
    // Tiles in the tree whose layer nodes are still going in (not loaded yet).
    [[nodiscard]] int standing_count() const { return static_cast<int>(standing_.size()); }
    [[nodiscard]] LoadingCounts loading_counts() const;
    // Tile nodes in the tree, loaded or with layers still going in (see TileNode::is_loaded).
    [[nodiscard]] TileNode* tile_at(double x, double z) const;
    [[nodiscard]] std::vector<TileNode*> tiles_in(double x, double z, double radius) const;
    // Tiles of the window (or asked for) within `radius` of the point, built or not.
    [[nodiscard]] int tile_count_in(double x, double z, double radius) const;
    [[nodiscard]] std::vector<TileNode*> tiles() const;
    [[nodiscard]] bool is_area_loaded(double x, double z, double radius) const;
    void request_area(double x, double z, double radius);
    [[nodiscard]] double area_progress(double x, double z, double radius) const;
    void begin_build_boost() { ++boost_; }
    void end_build_boost() { boost_ = boost_ > 0 ? boost_ - 1 : 0; }
    // Builds everything pending now, waiting for the workers.
    void build_all_now();
    void flush_retired();
    [[nodiscard]] TileRect window_rect() const { return window_; }
    // Tiles of the window that exist on disk.
    [[nodiscard]] int tile_count() const { return static_cast<int>(wanted_.size()); }
    // Expected tiles met in a window so far whose file is missing or could not be read.
    [[nodiscard]] int missing_count() const { return static_cast<int>(missing_.size()); }
    // Those of them within `radius` (m) of the world point.
    [[nodiscard]] int missing_count_in(double x, double z, double radius) const;
    [[nodiscard]] glm::ivec2 centre_tile() const { return centre_; }
    [[nodiscard]] int recentre_count() const { return recentres_; }
    [[nodiscard]] bool tile_exists(int x, int y) const;
    [[nodiscard]] int loading_threads() const;
    // "N tuiles construites (B bâtiments, R routes) en S s de calcul", then
    // ", M tuiles absentes ou illisibles" when some are missing.
    [[nodiscard]] std::string tile_results_report() const;
    [[nodiscard]] int64_t static_memory_bytes() const;

    // Emitted each time every tile of the window stands built.
    Signal<> all_tiles_loaded;

protected:
    void _ready() override;
    void _process(double delta) override;
    void _exit_tree() override;

private:
    using Key = std::pair<int, int>;
    // A tile in the tree whose layer nodes are still going in.
    struct Standing {
        Key key;
        TileNode* node = nullptr;
        TileNodesToAdd nodes;
        std::vector<std::shared_ptr<void>> hook_results;
    };

    void scan_tiles();
    void set_window(glm::ivec2 centre_tile_pos);
    void queue_missing();
    void submit_builds();
    // Stands up to `budget` tiles or layer steps; `at_once` adds every tile's nodes in one go.
    void apply_finished(int budget, bool at_once);
    void apply_within_budget();
    void collect_finished();
    void wait_for_workers();
    // The next ready build still wanted, or nullopt.
    [[nodiscard]] std::optional<TileBuild> take_ready();
    // Puts the tile in the tree and its first layer nodes under it (all of them when `at_once`).
    void apply(TileBuild build, bool at_once);
    // One layer step of the first standing tile.
    void step_standing();
    void stand_all_now();
    // Every layer stands: the tile is loaded and the hooks hear of it.
    void complete(Standing& s);
    // In the tree with every layer.
    [[nodiscard]] bool stands(const Key& k) const;
    void retire_outside();
    void check_complete();
    [[nodiscard]] glm::dvec3 tile_origin(int x, int y) const;
    [[nodiscard]] glm::ivec2 tile_of_world(double x, double z) const;
    [[nodiscard]] std::vector<Key> keys_in(double x, double z, double radius) const;
    // Tiles whose square comes within `radius` of the point and that `keep` accepts.
    template <typename Keep>
    [[nodiscard]] std::vector<Key> keys_near(double x, double z, double radius, Keep keep) const;
    // Records a missing or unreadable tile, with a warning the first time.
    void note_missing(const Key& k);
    [[nodiscard]] TileRect keep_rect() const;
    // Built, being built or waiting to stand: nothing to ask of the workers.
    [[nodiscard]] bool underway(const Key& k) const;
    void make_materials();

    MapStreamerSettings config_;
    HeightFunction height_;
    TileMesherSettings mesher_;
    std::vector<std::shared_ptr<MapTileHooks>> hooks_;
    std::shared_ptr<TileApplyBudget> apply_budget_;
    std::shared_ptr<TileLayerApply> layer_apply_;
    std::shared_ptr<TileResultsCache> results_cache_;
    ObjectRef<Node3D> follow_;
    std::set<Key> existing_;            // tiles with a file
    std::set<Key> wanted_;              // tiles of the window that exist
    std::set<Key> missing_;             // expected tiles without a readable file, each reported once
    std::set<Key> start_zone_;
    std::set<Key> requested_;           // areas asked for outside the window
    std::deque<Key> queue_;             // to submit, nearest first
    std::set<Key> in_flight_;
    std::vector<TileBuild> ready_;      // meshed, waiting to stand in the tree
    std::set<Key> ready_keys_;          // the tiles of `ready`
    std::map<Key, TileNode*> shown_;    // children, loaded or standing
    std::deque<Standing> standing_;     // children whose layers are still going in, oldest first
    std::set<Key> built_ok_;            // meshed by a worker at least once (for the counts)
    std::vector<Key> retiring_;
    TileRect window_;
    glm::ivec2 centre_{0, 0};
    int recentres_ = 0;
    int boost_ = 0;
    bool started_ = false;
    bool complete_reported_ = false;
    bool warmed_ = false;

    // Worker results, handed over under the inbox's lock; the inbox outlives the node for
    // builds still running when it goes.
    struct Inbox {
        std::mutex lock;
        std::vector<TileBuild> done;
        std::vector<Key> failed;
        std::atomic<int> cached{0};  // tiles whose results came from the cache
        std::atomic<int> meshed{0};  // tiles meshed by a worker
    };
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::map<Key, jobs::TaskHandle> tasks_;

    int built_tiles_ = 0;
    int building_count_ = 0;
    int road_count_ = 0;
    std::atomic<int64_t> worker_usec_{0};
    std::vector<std::shared_ptr<Material>> layer_materials_;
};

}  // namespace engine::map
