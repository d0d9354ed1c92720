/*
 * Turns a window of tile files into TileNode children. set_window decides which tiles are wanted
 * and queues them; submit_builds hands them to the worker pool; each job leaves its result in the
 * locked inbox, which collect_finished empties into ready_. The apply functions then put ready
 * tiles in the tree, either whole or layer by layer through standing_, and complete marks them
 * loaded and tells the hooks. The jobs work on captured copies, so the key sets and the tree are
 * changed by the calling thread alone. _process runs this chain once per call, while
 * request_centre and build_all_now loop over it and block.
 */
#include "engine/map/map_streamer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_coords.h"
#include "engine/os/clock.h"
#include "engine/os/heap.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "engine/map/tile_reader.h"
#include "engine/map/tile_results_codec.h"

namespace engine::map {

namespace {

// Layers of a tile, in the order their materials are made.
constexpr const char* LAYER_NAMES[] = {"Ground", "GrassAreas", "Pedestrians", "Roads", "Water", "Buildings"};

// The result also indexes layer_materials_, which make_materials fills in the same order. A name
// outside the list, such as a layer added by a hook, gets 0 and so shares the "Ground" material.
int layer_index(const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(LAYER_NAMES)); ++i) {
        if (name == LAYER_NAMES[i]) return i;
    }
    return 0;
}

// The tile's results read back from the cache under its key, or meshed now and stored there.
TileBuild fetch_or_mesh(std::shared_ptr<const TileData> data, glm::dvec3 origin, const std::string& key,
                        const HeightFunction& height, const TileMesherSettings& mesher, TileResultsCache* cache,
                        bool& from_cache) {
    // The order of attempts is cache first, then mesher. An entry that is absent or fails to
    // decode falls through to meshing, and the new result is stored under the same key. An empty
    // key or a null cache skips both the read and the store.
    from_cache = false;
    if (cache && !key.empty()) {
        if (std::optional<io::Json> value = cache->fetch(data->x, data->y, key)) {
            TileBuild build;
            if (decode_tile_results(*value, build)) {
                build.x = data->x;
                build.y = data->y;
                build.origin = origin;
                // The data is moved out only once decoding has succeeded; moved earlier, it would
                // be null for mesh_tile below when an entry does not decode.
                build.data = std::move(data);
                build.results_held = true;
                from_cache = true;
                return build;
            }
        }
    }
    TileBuild build = mesh_tile(data, origin, height, mesher);
    if (cache && !key.empty()) {
        cache->store(build.x, build.y, key, encode_tile_results(build));
        // Asked of the cache after the store rather than assumed, because apply may drop the layer
        // arrays on the strength of this flag.
        build.results_held = cache->holds(build.x, build.y, key);
    }
    return build;
}

}  // namespace

MapStreamer::MapStreamer(MapStreamerSettings settings, std::string name)
    : Node3D(std::move(name)), config_(std::move(settings)) {}

// Blocks until every submitted job has ended.
MapStreamer::~MapStreamer() { wait_for_workers(); }

double MapStreamer::tile_size() { return TILE_SIZE; }

std::optional<TileData> MapStreamer::decode_tile_body(std::string_view body) {
    // The map:: prefix selects the free function; the bare name would find this member instead.
    return map::decode_tile_body(body, "Map");
}

std::filesystem::path MapStreamer::tile_file(const std::filesystem::path& dir, int x, int y) {
    return dir / tile_file_name(ZOOM, x, y);
}

void MapStreamer::add_hooks(std::shared_ptr<MapTileHooks> h) {
    if (h) hooks_.push_back(std::move(h));
}

void MapStreamer::_ready() {
    set_process(true);
    scan_tiles();
}

void MapStreamer::_exit_tree() {
    wait_for_workers();
    Node3D::_exit_tree();
}

// Waits for the jobs without collecting them: their keys stay in in_flight_ and their results in
// the inbox until the next collect_finished.
void MapStreamer::wait_for_workers() {
    for (auto& [key, handle] : tasks_) handle.wait();
    tasks_.clear();
}

// Rebuilds existing_ from the folder's file names alone; no file is opened. This also brings back
// tiles that collect_finished had struck off as unreadable, if their files are still there. A
// folder that cannot be listed counts as empty and gives the warning.
void MapStreamer::scan_tiles() {
    existing_.clear();
    const auto prefix = format("tile_%d_", ZOOM);
    const auto listing = io::list_dir(config_.tiles_dir);
    for (const auto& entry : listing ? *listing : std::vector<io::DirEntry>{}) {
        int x = 0;
        int y = 0;
        const std::string& n = entry.name;
        if (n.rfind(prefix, 0) != 0) continue;
        // Reads the two numbers after the prefix and ignores what follows them: with prefix
        // "tile_16_", a name going on with "120_45.bin" gives tile (120, 45).
        if (std::sscanf(n.c_str() + prefix.size(), "%d_%d", &x, &y) == 2) existing_.insert({x, y});
    }
    if (existing_.empty()) log::warning("Map", "aucune tuile préparée dans " + config_.tiles_dir.string());
}

bool MapStreamer::tile_exists(int x, int y) const { return existing_.count({x, y}) > 0; }

int MapStreamer::loading_threads() const { return jobs::WorkerPool::shared().thread_count(); }

// The second tile coordinate maps to world z, and the origin sits at height 0.
glm::dvec3 MapStreamer::tile_origin(int x, int y) const {
    const glm::dvec2 xz = tile_to_world(glm::dvec2(x, y), config_.reference_tile);
    return {xz.x, 0.0, xz.y};
}

// Floor rather than a plain cast, which rounds towards zero: a tile position of -0.3 belongs to
// tile -1, and a cast would put it in tile 0.
glm::ivec2 MapStreamer::tile_of_world(double x, double z) const {
    const glm::dvec2 t = world_to_tile(glm::dvec2(x, z), config_.reference_tile);
    return {static_cast<int>(std::floor(t.x)), static_cast<int>(std::floor(t.y))};
}

// --- window

void MapStreamer::request_centre(glm::dvec2 centre_xz, glm::dvec2 start_xz) {
    // Outside the tree _ready may not have run, and set_window needs existing_ to find any tile.
    if (!is_inside_tree()) scan_tiles();
    started_ = true;
    set_window(tile_of_world(centre_xz.x, centre_xz.y));

    // The start zone: the window, or the tiles within the radius around the start.
    start_zone_.clear();
    const int radius = config_.loading_mode ? config_.loading_radius : config_.sync_radius;
    const glm::ivec2 s = tile_of_world(start_xz.x, start_xz.y);
    for (const Key& k : wanted_) {
        // A negative radius takes the whole window. Otherwise it is a square: radius 1 around tile
        // (10, 20) takes columns 9 to 11 and rows 19 to 21, limited to tiles that are wanted.
        if (radius < 0 || (std::abs(k.first - s.x) <= radius && std::abs(k.second - s.y) <= radius)) start_zone_.insert(k);
    }
    // Nearest the start point first.
    std::sort(queue_.begin(), queue_.end(), [&](const Key& a, const Key& b) {
        // Start-zone tiles go ahead whatever their distance, so they take the limited worker
        // places before the rest of the window does.
        const bool za = start_zone_.count(a) > 0;
        const bool zb = start_zone_.count(b) > 0;
        if (za != zb) return za;
        const int da = std::abs(a.first - s.x) + std::abs(a.second - s.y);
        const int db = std::abs(b.first - s.x) + std::abs(b.second - s.y);
        return da < db;
    });
    if (!config_.deferred_start) {
        // No loading screen: the start zone (or the synchronous radius) is built now.
        submit_builds();
        // Each turn waits for the start-zone jobs, stands what they made and refills the workers.
        // Tiles that fail leave start_zone_ in collect_finished, so they do not hold the loop.
        while (!is_start_zone_loaded()) {
            bool waiting = false;
            for (const Key& k : start_zone_) waiting |= in_flight_.count(k) > 0;
            // Nothing running, ready or queued could still bring a start-zone tile, so waiting
            // longer would never end.
            if (!waiting && ready_.empty() && queue_.empty()) break;
            for (auto& [key, handle] : tasks_) {
                if (start_zone_.count(key)) handle.wait();
            }
            collect_finished();
            apply_finished(1 << 30, true);
            submit_builds();
        }
    }
}

void MapStreamer::set_window(glm::ivec2 centre_tile_pos) {
    centre_ = centre_tile_pos;
    if (config_.fixed_rect) {
        window_ = *config_.fixed_rect;
    } else {
        // A negative half size counts as 0, a window of one tile. Half size 3 around (100, 200)
        // starts at (97, 197) and is 7 tiles wide, so columns 97 to 103.
        const int h = std::max(0, config_.half_size);
        window_ = TileRect{centre_.x - h, centre_.y - h, 2 * h + 1, 2 * h + 1};
    }
    wanted_.clear();
    for (int y = window_.y; y < window_.y + window_.height; ++y) {
        for (int x = window_.x; x < window_.x + window_.width; ++x) {
            if (tile_exists(x, y)) {
                wanted_.insert({x, y});
            } else if (config_.expected_tile && config_.expected_tile(x, y)) {
                note_missing({x, y});
            }
        }
    }
    // Every new window can report completion again, even if all its tiles already stand.
    complete_reported_ = false;
    queue_missing();
    // Only marks the tiles; they leave the tree in flush_retired.
    retire_outside();
    if (config_.far_ring_size > 0) {
        // The ring is looked up by child name at each window change; a missing child, or one that
        // is not a FarRingHook, is passed over.
        if (auto* ring = dynamic_cast<FarRingHook*>(find_child("Lointain"))) ring->window_changed(window_, config_.far_ring_size);
    }
}

// With a margin of 1, a 7 by 7 window at (97, 197) becomes 9 by 9 at (96, 196). Tiles in the
// margin are kept if built, but are not queued for being there.
TileRect MapStreamer::keep_rect() const {
    return TileRect{window_.x - config_.keep_margin, window_.y - config_.keep_margin, window_.width + 2 * config_.keep_margin,
                    window_.height + 2 * config_.keep_margin};
}

// A tile marked for retirement is still in shown_, so it counts here and is not built a second
// time if the window comes back.
bool MapStreamer::underway(const Key& k) const {
    return shown_.count(k) > 0 || in_flight_.count(k) > 0 || ready_keys_.count(k) > 0;
}

// Rebuilds the queue from nothing, so keys that are no longer wanted drop out of it. Requested
// tiles are pushed first and the sort is stable, so they win ties only: around (10, 10), a
// requested (12, 10) goes before a window tile (11, 11), both at distance 2, but after (10, 11) at
// distance 1.
void MapStreamer::queue_missing() {
    queue_.clear();
    auto want = [&](const Key& k) {
        if (!underway(k)) queue_.push_back(k);
    };
    for (const Key& k : requested_) want(k);
    for (const Key& k : wanted_) {
        if (!requested_.count(k)) want(k);
    }
    const glm::ivec2 c = centre_;
    std::stable_sort(queue_.begin(), queue_.end(), [c](const Key& a, const Key& b) {
        return std::abs(a.first - c.x) + std::abs(a.second - c.y) < std::abs(b.first - c.x) + std::abs(b.second - c.y);
    });
}

void MapStreamer::retire_outside() {
    const TileRect keep = keep_rect();
    for (const auto& [key, node] : shown_) {
        if (!keep.contains(key.first, key.second) && !requested_.count(key) &&
            std::find(retiring_.begin(), retiring_.end(), key) == retiring_.end()) {
            retiring_.push_back(key);
        }
    }
}

void MapStreamer::flush_retired() {
    const TileRect keep = keep_rect();
    for (const Key& key : retiring_) {
        auto it = shown_.find(key);
        if (it == shown_.end()) continue;
        // Wanted again since it was marked (the window came back, or an area asks for it).
        if (keep.contains(key.first, key.second) || requested_.count(key)) continue;
        TileNode* node = it->second;
        // Hooks let go of the tile while its node is still alive and in the tree.
        for (const auto& h : hooks_) h->release(*node);
        shown_.erase(it);
        // Layer nodes not yet under it go with it.
        std::erase_if(standing_, [&key](const Standing& s) { return s.key == key; });
        // Destroys the node, so this comes last: shown_ and standing_ hold bare pointers to it,
        // and a standing entry left behind would have step_standing use a dead node.
        remove_child(node).reset();
    }
    retiring_.clear();
}

// --- building

void MapStreamer::submit_builds() {
    // Runs once, before the first job is submitted. A hook added after that gets no warm_up call.
    if (!warmed_) {
        warmed_ = true;
        for (const auto& h : hooks_) h->warm_up();
    }
    const int cap = config_.max_in_flight > 0 ? config_.max_in_flight : std::max(1, loading_threads());
    // A built tile waits to stand with all its arrays: the workers keep at most as many waiting
    // as they build at once, rather than running ahead of the frames that stand them.
    const auto waiting = [this] { return in_flight_.size() + ready_.size(); };
    // Two limits apply. With a cap of 4, at most 4 tiles build at once and fewer than 8 may be
    // building or ready when another is submitted: with 6 ready, only 2 can build. A finished job
    // counts as in flight until collect_finished picks it up.
    while (!queue_.empty() && static_cast<int>(in_flight_.size()) < cap && static_cast<int>(waiting()) < 2 * cap) {
        const Key key = queue_.front();
        queue_.pop_front();
        if (underway(key)) continue;
        in_flight_.insert(key);
        const std::filesystem::path path = tile_file(config_.tiles_dir, key.first, key.second);
        const glm::dvec3 origin = tile_origin(key.first, key.second);
        // Everything the job needs is captured by value or shared pointer, never through this.
        // Settings, hooks or builders changed later therefore affect only tiles submitted
        // afterwards.
        auto job = [path, origin, key, height_fn = height_, mesher = mesher_, hook_list = hooks_, box = inbox_,
                    cache = results_cache_]() {
            const int64_t t0 = os::Clock::now_usec();
            std::optional<TileBuild> built;
            // Whatever goes wrong in a hook or the mesher, the tile must come back, built or failed,
            // or the window would wait for it for ever.
            try {
                // A file that cannot be read leaves built empty, which is reported below as a
                // failure, just like an exception.
                if (std::optional<TileData> data = read_tile_file(path)) {
                    auto shared = std::make_shared<const TileData>(std::move(*data));
                    std::string results_key;
                    for (const auto& h : hook_list) {
                        // The first hook to give a non-empty key decides; if none does, the tile
                        // bypasses the cache.
                        if (results_key.empty()) results_key = h->results_key(*shared, path);
                    }
                    for (const auto& h : hook_list) h->begin_worker(*shared, origin);
                    bool from_cache = false;
                    built = fetch_or_mesh(shared, origin, results_key, height_fn, mesher, cache.get(), from_cache);
                    (from_cache ? box->cached : box->meshed) += 1;
                    built->results_key = results_key;
                    for (const auto& h : hook_list) {
                        // Pushed in hook order, one entry per hook even when null, because
                        // complete pairs results with hooks by position.
                        built->hook_results.push_back(h->end_worker(*shared, origin));
                        if (built->collision_key.empty()) built->collision_key = h->collision_cache_key(key.first, key.second);
                        // Hook surfaces are added after fetch_or_mesh has stored the tile, so they
                        // are not in that cache entry and are worked out again for cached tiles
                        // too.
                        std::vector<glm::vec3> faces = h->collision_faces(*shared, origin);
                        if (faces.size() < 3) continue;
                        auto mesh = std::make_shared<physics::TriangleMesh>();
                        mesh->vertices = std::move(faces);
                        // Every three vertices make a triangle of their own, with no sharing.
                        // Seven vertices give (0, 1, 2) and (3, 4, 5), and the leftover one is in
                        // no triangle.
                        for (uint32_t i = 0; i + 2 < mesh->vertices.size(); i += 3) mesh->indices.insert(mesh->indices.end(), {i, i + 1, i + 2});
                        built->colliders.push_back(TileCollider{"Surfaces", std::move(mesh), {}});
                    }
                }
            } catch (const std::exception& e) {
                log::warning("Map", format("tuile %d,%d : %s", key.first, key.second, e.what()));
                built.reset();
            } catch (...) {
                built.reset();
            }
            std::lock_guard guard(box->lock);
            if (!built) {
                box->failed.push_back(key);
                return;
            }
            // The tile is the one asked for, whatever its body says.
            built->x = key.first;
            built->y = key.second;
            built->build_usec = os::Clock::now_usec() - t0;
            box->done.push_back(std::move(*built));
        };
        tasks_[key] = jobs::WorkerPool::shared().submit(format("tuile %d,%d", key.first, key.second), std::move(job),
                                                       start_zone_.count(key) ? 5 : 0);
    }
}

// Swaps the inbox lists out under the lock and does the rest without it, so workers handing over
// results are held up only briefly.
void MapStreamer::collect_finished() {
    std::vector<TileBuild> finished;
    std::vector<Key> broken;
    {
        std::lock_guard guard(inbox_->lock);
        finished.swap(inbox_->done);
        broken.swap(inbox_->failed);
    }
    for (const Key& k : broken) {
        in_flight_.erase(k);
        tasks_.erase(k);
        // A tile that cannot be read is no longer wanted, so that the window can complete.
        existing_.erase(k);
        wanted_.erase(k);
        start_zone_.erase(k);
        requested_.erase(k);
        note_missing(k);
    }
    for (TileBuild& b : finished) {
        const Key k{b.x, b.y};
        in_flight_.erase(k);
        tasks_.erase(k);
        // Keys are never taken out of this set, so loading_counts still sees a tile as built while
        // it waits in ready_.
        built_ok_.insert(k);
        worker_usec_ += b.build_usec;
        ready_keys_.insert(k);
        ready_.push_back(std::move(b));
    }
}

void MapStreamer::note_missing(const Key& k) {
    if (!missing_.insert(k).second) return;
    log::warning("Map", format("tuile %d,%d absente ou illisible", k.first, k.second));
}

// Hands out the oldest build that is still of use. Builds that already stand, or that the window
// left behind while they were being made, are dropped here; their keys are then no longer
// underway, so a later queue_missing can ask for them again.
std::optional<TileBuild> MapStreamer::take_ready() {
    while (!ready_.empty()) {
        TileBuild b = std::move(ready_.front());
        ready_.erase(ready_.begin());
        const Key k{b.x, b.y};
        ready_keys_.erase(k);
        const TileRect keep = keep_rect();
        if (shown_.count(k) || (!keep.contains(k.first, k.second) && !requested_.count(k))) continue;
        return b;
    }
    return std::nullopt;
}

void MapStreamer::apply_within_budget() {
    // Start-zone tiles stand first; a tile whose layers are going in finishes before the next starts.
    std::stable_partition(ready_.begin(), ready_.end(), [&](const TileBuild& b) { return start_zone_.count({b.x, b.y}) > 0; });
    int applied = 0;
    int64_t used = 0;
    // The budget is asked before each step, never during one, so a step that has begun can run
    // past it. A step is either one layer step of the front tile or the start of a new tile.
    while ((!standing_.empty() || !ready_.empty()) && apply_budget_->may_apply(applied, used)) {
        const auto start = std::chrono::steady_clock::now();
        if (!standing_.empty()) {
            step_standing();
        } else if (std::optional<TileBuild> b = take_ready()) {
            apply(std::move(*b), false);
        } else {
            break;
        }
        const int64_t usec =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        used += usec;
        ++applied;
        apply_budget_->spent(usec);
    }
}

void MapStreamer::apply_finished(int budget, bool at_once) {
    // Tiles caught halfway by an earlier per-frame pass are finished first, so an at-once call
    // leaves none standing partly built.
    if (at_once) stand_all_now();
    // Start-zone tiles stand first.
    std::stable_partition(ready_.begin(), ready_.end(), [&](const TileBuild& b) { return start_zone_.count({b.x, b.y}) > 0; });
    for (int applied = 0; applied < budget; ++applied) {
        if (!standing_.empty()) {
            step_standing();
        } else if (std::optional<TileBuild> b = take_ready()) {
            apply(std::move(*b), at_once);
        } else {
            break;
        }
    }
}

bool MapStreamer::is_map_layer(std::string_view name) {
    return std::find(std::begin(LAYER_NAMES), std::end(LAYER_NAMES), name) != std::end(LAYER_NAMES);
}

// Runs at the first tile applied and not again, so builders set after that do not change the
// materials. Each turn of the loop pushes exactly one entry, which keeps the positions equal to
// those layer_index returns.
void MapStreamer::make_materials() {
    if (!layer_materials_.empty()) return;
    for (size_t i = 0; i < std::size(LAYER_NAMES); ++i) {
        // The building layer may draw its surfaces with a material of its own.
        if (std::string_view(LAYER_NAMES[i]) == "Buildings" && mesher_.buildings) {
            if (std::shared_ptr<Material> own = mesher_.buildings->material()) {
                layer_materials_.push_back(std::move(own));
                continue;
            }
        }
        // The ground layers may too.
        if (mesher_.shaper) {
            if (std::shared_ptr<Material> own = mesher_.shaper->material(LAYER_NAMES[i])) {
                layer_materials_.push_back(std::move(own));
                continue;
            }
        }
        render::StandardMaterial m;
        m.use_vertex_color = true;
        m.vertex_color_is_srgb = true;  // the layer colours are picked as sRGB
        m.roughness = std::string(LAYER_NAMES[i]) == "Water" ? 0.15f : 0.9f;
        layer_materials_.push_back(std::make_shared<Material>(m));
    }
}

// The layer and collision nodes are prepared apart from the tile node, which enters the tree and
// shown_ empty. From then on tile_at finds it, but stands() is false until complete has run.
void MapStreamer::apply(TileBuild b, bool at_once) {
    make_materials();
    for (const auto& h : hooks_) h->prepare(b.data, b.origin);
    auto node = std::make_unique<TileNode>(b.x, b.y, b.data);
    node->key_ = b.results_key;
    node->fronts_ = std::move(b.fronts);
    node->dressing_ = std::move(b.dressing);
    // Layers whose results the cache holds are read back from there by whoever reshapes them.
    const bool keep = config_.keep_layer_arrays && !(config_.reread_layer_arrays && b.results_held);
    // Tells readers of the node that its arrays must come from the cache. With both settings on, a
    // tile the cache holds gives keep false and this true; a tile it does not hold keeps its
    // arrays and gives false.
    node->layers_held_ = config_.keep_layer_arrays && !keep;
    node->set_position(glm::vec3(b.origin));
    Standing s{{b.x, b.y}, nullptr, {}, std::move(b.hook_results)};
    for (TileLayer& layer : b.layers) {
        auto mesh = std::make_shared<Mesh>();
        const render::MaterialId material = layer_materials_[static_cast<size_t>(layer_index(layer.name))]->id();
        if (keep) {
            mesh->add_kept_surface(std::make_shared<const render::SurfaceArrays>(std::move(layer.arrays)), material, layer.digest);
        } else {
            mesh->add_surface(layer.arrays, material, layer.digest);
        }
        s.nodes.nodes.push_back(std::make_unique<MeshInstance3D>(layer.name, std::move(mesh)));
    }
    auto body = std::make_unique<StaticBody3D>("Collisions");
    for (TileCollider& c : b.colliders) {
        physics::Shape shape = c.mesh ? physics::Shape::triangle_mesh(std::move(c.mesh))
                                      : physics::Shape::convex_hull(std::move(c.hull));
        body->emplace_child<CollisionShape3D>(c.name, std::move(shape));
    }
    body->add_to_group("building_colliders");
    s.nodes.nodes.push_back(std::move(body));
    // These are running totals: retiring a tile takes nothing off, and one that is built again
    // counts again.
    building_count_ += static_cast<int>(b.data->buildings.size());
    road_count_ += static_cast<int>(b.data->roads.size());
    ++built_tiles_;
    s.node = add(std::move(node));
    shown_[s.key] = s.node;
    // add_some returns true while nodes remain to be added. False means the tile can be completed
    // at once, without passing through standing_.
    if (at_once || !layer_apply_ || !layer_apply_->add_some(*s.node, s.nodes)) {
        complete(s);
    } else {
        standing_.push_back(std::move(s));
    }
}

void MapStreamer::step_standing() {
    Standing& s = standing_.front();
    if (layer_apply_ && layer_apply_->add_some(*s.node, s.nodes)) return;
    // Taken out of the deque before complete runs, so hooks called from there no longer find this
    // tile in standing_count.
    Standing done = std::move(s);
    standing_.pop_front();
    complete(done);
}

void MapStreamer::stand_all_now() {
    while (!standing_.empty()) {
        Standing s = std::move(standing_.front());
        standing_.pop_front();
        complete(s);
    }
}

void MapStreamer::complete(Standing& s) {
    TileNodesToAdd& n = s.nodes;
    // Whatever add_all leaves from n.i onwards is added by the loop below; entries already moved
    // out are null and skipped.
    if (layer_apply_ && n.i < n.nodes.size()) layer_apply_->add_all(*s.node, n);
    for (; n.i < n.nodes.size(); ++n.i) {
        if (n.nodes[n.i]) s.node->add_child(std::move(n.nodes[n.i]));
    }
    // Set before the dressing and the hooks run, so queries they make already count this tile as
    // loaded.
    s.node->loaded_ = true;
    if (mesher_.dressing) mesher_.dressing->grass(*s.node);
    for (size_t i = 0; i < hooks_.size(); ++i) {
        // A hook added after this tile was submitted lies beyond the stored results and receives
        // null.
        hooks_[i]->tile_ready(*s.node, i < s.hook_results.size() ? s.hook_results[i] : nullptr);
    }
}

bool MapStreamer::stands(const Key& k) const {
    const auto it = shown_.find(k);
    return it != shown_.end() && it->second->is_loaded();
}

// Works in rounds: with a cap of 4 and ten tiles queued, it builds 4, 4 and then 2, waiting for
// each round. Failed tiles leave in_flight_ as well, so the loop ends.
void MapStreamer::build_all_now() {
    queue_missing();
    while (!queue_.empty() || !in_flight_.empty() || !ready_.empty()) {
        submit_builds();
        for (auto& [key, handle] : tasks_) handle.wait();
        collect_finished();
        apply_finished(1 << 30, true);
    }
    stand_all_now();
    check_complete();
}

void MapStreamer::_process(double) {
    if (!started_) return;
    if (config_.following && !config_.fixed_rect) {
        if (const Node3D* target = follow_.get()) {
            const glm::vec3 p = target->global_position();
            const glm::ivec2 t = tile_of_world(p.x, p.z);
            // Compared by whole tile, so movement within one tile costs nothing. A fixed rectangle
            // is never recentred.
            if (t != centre_) {
                ++recentres_;
                // Areas asked for around the old place go with it.
                requested_.clear();
                // requested_ has to be cleared before this call, since its queueing and retiring
                // both spare requested tiles.
                set_window(t);
            }
        }
    }
    collect_finished();
    const bool fast = config_.loading_mode || boost_ > 0;
    if (apply_budget_) {
        apply_within_budget();
    } else {
        apply_finished(fast ? config_.apply_per_frame_fast : config_.apply_per_frame, false);
    }
    // Comes after the apply step, because tiles taken from ready_ there free places under the
    // submission limit.
    submit_builds();
    if (!retiring_.empty()) flush_retired();
    check_complete();
}

void MapStreamer::check_complete() {
    // Once told, the window is looked over again only when it moves.
    if (complete_reported_) return;
    if (is_all_loaded()) {
        // Set before the calls below: if one of them moves the window, set_window clears the flag
        // and it stays cleared for the new window.
        complete_reported_ = true;
        for (const auto& h : hooks_) h->all_tiles_built();
        all_tiles_loaded.emit();
        // The tiles' working memory on the workers is freed by now: its pages go back.
        os::Heap::give_back();
    }
}

// --- queries

bool MapStreamer::is_start_zone_loaded() const {
    if (!started_) return false;
    for (const Key& k : start_zone_) {
        if (!stands(k)) return false;
    }
    return true;
}

// A window with no existing tile counts as loaded once started, so completion is reported for it
// too.
bool MapStreamer::is_all_loaded() const {
    if (!started_) return false;
    for (const Key& k : wanted_) {
        if (!stands(k)) return false;
    }
    return true;
}

int MapStreamer::pending_count() const {
    int n = 0;
    for (const Key& k : wanted_) n += stands(k) ? 0 : 1;
    return n;
}

LoadingCounts MapStreamer::loading_counts() const {
    LoadingCounts c;
    c.total = static_cast<int>(start_zone_.size());
    for (const Key& k : start_zone_) {
        if (stands(k)) {
            ++c.shown;
            ++c.built;
        } else if (built_ok_.count(k)) {
            ++c.built;
        }
    }
    return c;
}

TileNode* MapStreamer::tile_at(double x, double z) const {
    const glm::ivec2 t = tile_of_world(x, z);
    const auto it = shown_.find({t.x, t.y});
    return it == shown_.end() ? nullptr : it->second;
}

template <typename Keep>
std::vector<MapStreamer::Key> MapStreamer::keys_near(double x, double z, double radius, Keep keep) const {
    // Tiles whose square comes within `radius` of the point.
    std::vector<Key> out;
    const glm::dvec2 t = world_to_tile(glm::dvec2(x, z), config_.reference_tile);
    const double r = std::max(0.0, radius) / TILE_SIZE;
    // Works in tile units. For a point at (10.2, 5.5) and r = 0.5, columns 9 to 10 and rows 5 to 6
    // are tried. Tile (10, 6) is 0.5 away and kept; (9, 6) is 0.2 and 0.5 away, 0.29 against 0.25
    // squared, and left out.
    for (int ty = static_cast<int>(std::floor(t.y - r)); ty <= static_cast<int>(std::floor(t.y + r)); ++ty) {
        for (int tx = static_cast<int>(std::floor(t.x - r)); tx <= static_cast<int>(std::floor(t.x + r)); ++tx) {
            const double dx = std::max({tx - t.x, 0.0, t.x - (tx + 1)});
            const double dy = std::max({ty - t.y, 0.0, t.y - (ty + 1)});
            if (dx * dx + dy * dy <= r * r && keep(Key{tx, ty})) out.push_back({tx, ty});
        }
    }
    return out;
}

std::vector<MapStreamer::Key> MapStreamer::keys_in(double x, double z, double radius) const {
    return keys_near(x, z, radius, [this](const Key& k) { return tile_exists(k.first, k.second); });
}

int MapStreamer::missing_count_in(double x, double z, double radius) const {
    return static_cast<int>(keys_near(x, z, radius, [this](const Key& k) { return missing_.count(k) > 0; }).size());
}

std::vector<TileNode*> MapStreamer::tiles_in(double x, double z, double radius) const {
    std::vector<TileNode*> out;
    for (const Key& k : keys_in(x, z, radius)) {
        if (auto it = shown_.find(k); it != shown_.end()) out.push_back(it->second);
    }
    return out;
}

// Files on disk that are neither in the window, requested nor shown are not counted.
int MapStreamer::tile_count_in(double x, double z, double radius) const {
    int n = 0;
    for (const Key& k : keys_in(x, z, radius)) n += (wanted_.count(k) || requested_.count(k) || shown_.count(k)) ? 1 : 0;
    return n;
}

std::vector<TileNode*> MapStreamer::tiles() const {
    std::vector<TileNode*> out;
    out.reserve(shown_.size());
    for (const auto& [k, node] : shown_) out.push_back(node);
    return out;
}

// Looks at every tile with a file in the circle, wanted or not, so an area beyond the window stays
// false until request_area has brought it in. With no such tile the answer is true.
bool MapStreamer::is_area_loaded(double x, double z, double radius) const {
    for (const Key& k : keys_in(x, z, radius)) {
        if (!stands(k)) return false;
    }
    return true;
}

// Requested tiles are also spared from retirement. They stay requested until the following window
// moves to another tile, or until their build fails.
void MapStreamer::request_area(double x, double z, double radius) {
    for (const Key& k : keys_in(x, z, radius)) requested_.insert(k);
    queue_missing();
}

// Tiles count only when fully loaded: 3 of 4 gives 0.75. An area without any tile file gives 1.0,
// so a caller waiting for it can finish.
double MapStreamer::area_progress(double x, double z, double radius) const {
    const std::vector<Key> keys = keys_in(x, z, radius);
    if (keys.empty()) return 1.0;
    int n = 0;
    for (const Key& k : keys) n += stands(k) ? 1 : 0;
    return static_cast<double>(n) / static_cast<double>(keys.size());
}

std::string MapStreamer::tile_results_report() const {
    // The time is the sum over all jobs, not time elapsed: two workers busy for 3 s each add up to
    // 6.0 s.
    std::string line = format("%d tuiles construites (%d bâtiments, %d routes) en %.1f s de calcul", built_tiles_,
                              building_count_, road_count_, static_cast<double>(worker_usec_.load()) / 1e6);
    if (!missing_.empty()) line += format(", %d tuiles absentes ou illisibles", static_cast<int>(missing_.size()));
    return line;
}

// Counts the building and road records by their struct size only; meshes, and memory the records
// hold elsewhere, are left out.
int64_t MapStreamer::static_memory_bytes() const {
    int64_t bytes = 0;
    for (const auto& [k, node] : shown_) {
        const TileData& d = node->data();
        bytes += static_cast<int64_t>(d.buildings.size() * sizeof(TileBuilding) + d.roads.size() * sizeof(TileRoad));
    }
    return bytes;
}

}  // namespace engine::map
