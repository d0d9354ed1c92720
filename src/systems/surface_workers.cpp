// SurfaceHeight on the map's worker threads, and its global slabs: each worker building a tile
// sees its own tile's index (and a few neighbours'), and every query also reads the slabs that
// belong to no single tile (tram platforms, landmark slabs, underpass covers).
#include <cmath>
#include <mutex>

#include "engine/core/format.h"
#include "engine/core/scene_tree.h"
#include "engine/io/hashing.h"
#include "engine/jobs/main_thread.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/map/map_surfaces.h"
#include "engine/map/tile_reader.h"
#include "engine/os/clock.h"
#include "engine/os/folders.h"
#include "src/socle/startup_profile.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/landmark_registry.h"
#include "src/systems/moored_boats_data.h"
#include "src/systems/platform_collider.h"
#include "src/systems/quay_walls.h"
#include "src/systems/skatepark_layout.h"
#include "src/systems/surface_height_internal.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/tile_ground_shaper.h"
#include "src/systems/tram_line.h"
#include "src/systems/underpasses.h"
#include "src/systems/water_zones.h"
#include "src/systems/world_json.h"

namespace game {
namespace {

using namespace surface_detail;
using engine::io::Json;

constexpr const char* TRAM_FILE = "tram/tram_lines.json";
// Limits the height lookup to the stretch of line beside the platform: a projection at 400 m
// searches from 250 to 550 m.
constexpr double PLATFORM_SEARCH = 150.0;  // m either side of a platform's projection
constexpr double PLATFORM_HEIGHT = 0.3;    // m above the track

// What one tile build sees while it runs. `begin_worker` pushes it and `end_worker` pops and
// deletes it, so the two calls must pair up on the same thread. `previous` lets a build nested in
// another give the outer one its context back.
struct WorkerContext {
    glm::ivec2 key{0};
    glm::dvec2 origin{0.0};
    // Shared so that `end_worker` can hand the index on while the rest of the context is deleted.
    std::shared_ptr<SurfaceTileIndex> index = std::make_shared<SurfaceTileIndex>();
    std::vector<std::pair<glm::ivec2, SurfaceTileIndex>> tiles;  // neighbours read, oldest first
    WorkerContext* previous = nullptr;
};

// Each worker thread's own stack of contexts: nothing else touches it.
thread_local WorkerContext* current_context = nullptr;

// Guards `slabs_now` and `slabs_built`. A published grid is not altered afterwards: a change swaps
// in a new one, so a reader needs the lock just long enough to copy the pointer.
std::mutex slabs_lock;
std::shared_ptr<const SlabGrid> slabs_now = std::make_shared<SlabGrid>();
bool slabs_built = false;  // main thread only, with the lock

std::mutex water_lock;
std::shared_ptr<const WaterMap> held_water;

// Each slab is filed under its position in `slabs`, so the vector must keep its order once the
// grid is filled.
std::shared_ptr<SlabGrid> file_slabs(std::vector<GlobalSlab> slabs) {
    auto grid = std::make_shared<SlabGrid>();
    grid->slabs = std::move(slabs);
    for (uint32_t i = 0; i < grid->slabs.size(); ++i) grid->grid.add(grid->slabs[i].rect, i);
    return grid;
}

// Builds the slab grid, or adds the underpass covers once the underpasses are ready. Main thread.
void ensure_slabs() {
    std::shared_ptr<const SlabGrid> now;
    {
        std::lock_guard lock(slabs_lock);
        now = slabs_now;
        // Nothing to do when the grid is built and either has its covers or cannot have them yet.
        // The lock ends here: the building below reads files, and worker queries would otherwise
        // wait for it.
        if (slabs_built && (now->underpasses_added || !Underpasses::ready())) return;
    }
    std::vector<GlobalSlab> slabs;
    bool with_underpasses = false;
    if (slabs_built) {
        // A copy, because workers may still be reading the published grid. The costly sources are
        // not read again; just the covers are appended.
        slabs = now->slabs;
    } else {
        // The platform lines are built on tile workers: their decks are built here first.
        TramLine::prepare_decks();
        for (GlobalSlab& s : SurfaceHeight::tram_platforms()) slabs.push_back(std::move(s));
        for (GlobalSlab& s : SurfaceHeight::landmark_slabs()) slabs.push_back(std::move(s));
        // The moored boats' decks, where the boats' bodies stand.
        for (GlobalSlab& s : MooredBoatsData::deck_slabs()) slabs.push_back(std::move(s));
        // Without water the quay strips are left out; `warm_up` has the grid filed again once it
        // holds a map.
        if (const WaterMap* w = water()) {
            for (GlobalSlab& s : QuayWalls::slabs(*w)) slabs.push_back(std::move(s));
        }
    }
    if (Underpasses::ready()) {
        with_underpasses = true;
        for (GlobalSlab& s : SurfaceHeight::underpass_slabs()) slabs.push_back(std::move(s));
    }
    std::shared_ptr<SlabGrid> next = file_slabs(std::move(slabs));
    // Set before publishing, since `slabs_now` gives out const grids. While it is false, later
    // main-thread queries keep checking whether the underpasses are ready.
    next->underpasses_added = with_underpasses;
    std::lock_guard lock(slabs_lock);
    slabs_now = std::move(next);
    slabs_built = true;
}

GlobalSlab slab_of(engine::geom::Ring poly, std::function<double(glm::dvec2)> height) {
    GlobalSlab s;
    // The bounds are taken before the outline is moved away.
    s.rect = engine::geom::bounds_of(poly);
    s.poly = std::move(poly);
    s.height = std::move(height);
    return s;
}

// The tram line behind a record's platforms, built the first time one of them is asked.
struct PlatformHolder {
    Json record;
    std::mutex lock;
    std::shared_ptr<const TramLine> line;

    // The line is built outside the lock, so two threads asking at once may each build one. The
    // first to store it wins, and both return that same line.
    std::shared_ptr<const TramLine> get() {
        {
            std::lock_guard guard(lock);
            if (line) return line;
        }
        const int64_t start = StartupProfile::begin();
        std::shared_ptr<const TramLine> built = TramLine::from_dict(record, Json(), TramLine::DEFAULT_HALF_WIDTH, TRAM_FILE);
        if (!built) built = std::make_shared<const TramLine>();  // refused record: platforms on the ground
        StartupProfile::end("SurfaceHeight/profil d'une ligne de tram", start);
        std::lock_guard guard(lock);
        if (!line) line = std::move(built);
        return line;
    }
};

}  // namespace

namespace surface_detail {

std::shared_ptr<const SlabGrid> slabs_for_query() {
    // A worker takes the grid as it stands, which may be empty or lack the covers; building is
    // left to the main thread. The returned pointer keeps the snapshot alive even if a new grid is
    // published during the query.
    if (engine::jobs::is_main_thread()) ensure_slabs();
    std::lock_guard lock(slabs_lock);
    return slabs_now;
}

// Workers see an empty grid from here until the next main-thread query or `warm_up` builds
// another.
void clear_slabs() {
    std::lock_guard lock(slabs_lock);
    slabs_now = std::make_shared<SlabGrid>();
    slabs_built = false;
}

// The pointer carries no ownership: it is good for as long as `held_water` keeps that map.
const WaterMap* water() {
    std::lock_guard lock(water_lock);
    return held_water.get();
}

std::filesystem::path prepared_tile_file(glm::ivec2 key) {
    const std::filesystem::path user = engine::os::Folders::user_dir() / "tiles3d" / "twm";
    const std::filesystem::path in_user = engine::map::MapStreamer::tile_file(user, key.x, key.y);
    std::error_code ec;
    // The error code form does not throw: a folder that cannot be read counts as having no copy,
    // and the data folder's path is returned.
    if (std::filesystem::exists(in_user, ec)) return in_user;
    return engine::map::MapStreamer::tile_file(engine::os::Folders::data_dir() / "tiles3d" / "twm", key.x, key.y);
}

SurfaceTileIndex index_from_file(glm::ivec2 key) {
    const glm::dvec2 origin = SurfaceHeight::tile_origin(key);
    const int64_t start = StartupProfile::begin();
    const std::optional<engine::map::TileData> data = engine::map::read_tile_file(prepared_tile_file(key));
    StartupProfile::end("SurfaceHeight/lecture d'une tuile non chargée", start);
    if (!data) {
        // This index has `n` = 0 and thus no cells, so a reader must ask `empty()` before using
        // `cell_of`.
        SurfaceTileIndex empty;
        empty.origin = origin;
        return empty;
    }
    return build_surface_index(*data, origin);
}

// Tries the cheapest source first: the thread's own tile, the neighbours already read, the own
// index again for points in its margin, and last a neighbour's file. The pointer is good until the
// next call on this thread, which may move or drop entries of `tiles`.
const SurfaceTileIndex* worker_index_at(glm::dvec2 p) {
    WorkerContext* ctx = current_context;
    if (!ctx) return nullptr;
    const glm::ivec2 k = SurfaceHeight::tile_key(p);
    if (k == ctx->key) return ctx->index.get();
    for (const auto& [key, index] : ctx->tiles) {
        if (key == k) return &index;
    }
    // The own grid reaches one street margin past the tile, so points just over the border are
    // answered from it without reading a file. Stopping half a metre short keeps clear of the
    // grid's outer edge.
    const double m = engine::map::STREET_MARGIN - 0.5;
    const double s = engine::map::TILE_SIZE;
    const glm::dvec2 o = ctx->origin;
    if (p.x >= o.x - m && p.x <= o.x + s + m && p.y >= o.y - m && p.y <= o.y + s + m) return ctx->index.get();
    // Appended at the back while the surplus is dropped from the front, so the neighbour read
    // longest ago goes first, even if it was used recently.
    ctx->tiles.emplace_back(k, index_from_file(k));
    while (ctx->tiles.size() > static_cast<size_t>(SurfaceHeight::WORKER_KEEP)) ctx->tiles.erase(ctx->tiles.begin());
    return &ctx->tiles.back().second;
}

}  // namespace surface_detail

void SurfaceHeight::warm_up(const engine::SceneTree* tree) {
    // Runs before the slabs are filed, since it may clear what was computed for an earlier
    // reference.
    check_reference();
    // The water first: the quay strips are among the slabs. A grid filed before the water was
    // held (a height asked early on the main thread) lacks them and is filed again.
    if (tree) {
        if (const WaterZones* zones = WaterZones::find(*tree)) {
            bool changed = false;
            {
                std::lock_guard lock(water_lock);
                // Compared before the assignment, or a new map would never show as a change.
                changed = held_water != zones->shared_map();
                held_water = zones->shared_map();
                QuayWalls::use_water(held_water);
            }
            if (changed) {
                std::lock_guard lock(slabs_lock);
                // Just the flag is lowered: workers go on reading the old grid until
                // `ensure_slabs` swaps in the full one.
                slabs_built = false;
            }
        }
    }
    ensure_slabs();
    LandmarkExclusions::ensure_loaded();
    // The skatepark layer reads the table from the workers.
    (void)SkateparkLayout::data();
}

void SurfaceHeight::begin_worker(const engine::map::TileData& data, glm::dvec2 origin) {
    auto* ctx = new WorkerContext;
    // One metre inside the corner, so that rounding on the border cannot give the key of the tile
    // next door.
    ctx->key = tile_key(origin + glm::dvec2(1.0));
    ctx->origin = origin;
    ctx->previous = current_context;
    // The context is current before its index is filled, so a query made on this thread during the
    // build reads an empty index for its own tile.
    current_context = ctx;
    const int64_t start = engine::os::Clock::now_usec();
    *ctx->index = build_surface_index(data, origin);
    StartupProfile::add(WORKER_LABEL, engine::os::Clock::now_usec() - start);
}

std::shared_ptr<const SurfaceTileIndex> SurfaceHeight::end_worker() {
    WorkerContext* ctx = current_context;
    // Without a matching `begin_worker` the caller still gets an index, an empty one, rather than
    // null.
    if (!ctx) return std::make_shared<const SurfaceTileIndex>();
    current_context = ctx->previous;
    // Moved out before the delete; the neighbours' indexes go with the context.
    std::shared_ptr<const SurfaceTileIndex> index = std::move(ctx->index);
    delete ctx;
    return index;
}

std::vector<glm::vec3> SurfaceHeight::collision_faces(const engine::map::TileData& data, glm::dvec2 origin) {
    // The ground collider carries the carriageways; the sidewalks stand a kerb above them, the
    // tram platforms their slabs above the track, and the quay walls and their strips stand
    // along deep quay water.
    std::vector<glm::vec3> faces =
        TileGroundShaper::kerb_faces(data, glm::dvec3(origin.x, 0.0, origin.y), engine::map::TileMesherSettings{}.road_lift);
    // A platform across a tile border stands whole in each tile it meets.
    const engine::geom::Rect2 tile{origin, origin + glm::dvec2(engine::map::TILE_SIZE)};
    // The snapshot is held for the whole loop, so the slabs stay alive if the main thread
    // publishes a new grid meanwhile.
    const std::shared_ptr<const SlabGrid> slabs = slabs_for_query();
    for (const GlobalSlab& slab : slabs->slabs) {
        // Other slabs, such as landmark floors and boat decks, answer height queries but add no
        // faces here.
        if (slab.platform && slab.rect.intersects(tile)) PlatformCollider::add_faces(faces, slab, origin);
    }
    if (const WaterMap* w = water()) {
        std::vector<glm::vec3> quays = QuayWalls::collision_faces(*w, origin, engine::map::TILE_SIZE);
        faces.insert(faces.end(), quays.begin(), quays.end());
    }
    return faces;
}

std::string SurfaceHeight::collision_cache_key(int x, int y) {
    // Hashed once, on the first call, so a change to these files during the run is not noticed. A
    // file without a hash counts as "-", so its later arrival changes the key in the next run. The
    // tile's own file is hashed anew on each call.
    static const std::string terrain = [] {
        std::string parts;
        for (const std::filesystem::path& f :
             {TerrainManager::heightmap_path(), engine::os::Folders::data_dir() / std::string(BridgeDecks::FILE),
              engine::os::Folders::data_dir() / std::string(Underpasses::FILE), engine::os::Folders::data_dir() / TRAM_FILE}) {
            parts += engine::io::md5_file_hex(f).value_or("-") + "|";
        }
        return engine::io::md5_hex(parts);
    }();
    const std::string twm = engine::io::md5_file_hex(prepared_tile_file({x, y})).value_or("-");
    // The suffix depends on `disabled()`, which keeps faces made with and without the surfaces
    // under separate keys.
    return engine::format("%s|twm=%s|streets=%s|surfaces v%d%s", terrain.c_str(), twm.c_str(), "-",
                          COLLISION_CACHE_VERSION, disabled() ? "|sans-rues|sans-surface" : "|sans-rues");
}

std::vector<GlobalSlab> SurfaceHeight::tram_platforms() {
    std::vector<GlobalSlab> out;
    const auto path = engine::os::Folders::data_path(TRAM_FILE);
    std::error_code ec;
    if (!path || !std::filesystem::exists(*path, ec)) return out;
    const std::optional<Json> doc = engine::io::read_json(*path, "SurfaceHeight", false);
    if (!doc || !doc->is_object() || !doc->contains("lines") || !(*doc)["lines"].is_array()) return out;
    for (const Json& record : (*doc)["lines"]) {
        if (!record.is_object() || !record.contains("platforms") || !record["platforms"].is_array()) continue;
        // One holder per line, shared by the height functions of its platforms: the profile is
        // built on the first height asked, and lives as long as a slab refers to it.
        auto holder = std::make_shared<PlatformHolder>();
        holder->record = record;
        for (const Json& platform : record["platforms"]) {
            std::optional<engine::geom::Ring> ring = world_ring(platform);
            if (!ring || ring->size() < 3) continue;
            glm::dvec2 centre(0.0);
            for (const glm::dvec2 q : *ring) centre += q;
            centre /= static_cast<double>(ring->size());
            out.push_back(slab_of(std::move(*ring), [holder, centre](glm::dvec2 w) {
                const std::shared_ptr<const TramLine> line = holder->get();
                // Projects the platform's centre rather than the queried point, so every point of
                // the platform searches the same stretch, even where the line passes close to
                // itself.
                const double s = line->project(centre);
                // An empty line stands for a refused record, so the ground replaces the track:
                // ground at 12.0 m puts the platform at 12.3 m.
                const double track = line->points.empty() ? TerrainMesher::height_at(w)
                                                          : line->height_near(w, s - PLATFORM_SEARCH, s + PLATFORM_SEARCH);
                return track + PLATFORM_HEIGHT;
            }));
            // This mark is what makes `collision_faces` give the slab a solid body.
            out.back().platform = true;
        }
    }
    return out;
}

// Landmarks without a slab, a plan file or a usable outline are skipped one by one, so a bad plan
// does not cost the others their floors.
std::vector<GlobalSlab> SurfaceHeight::landmark_slabs() {
    std::vector<GlobalSlab> out;
    for (const LandmarkRow& row : LandmarkRegistry::places()) {
        const std::optional<LandmarkSlab> slab = LandmarkRegistry::slab(row);
        const std::string plan_file = LandmarkRegistry::text(row, "plan");
        if (!slab || plan_file.empty()) continue;
        const auto path = engine::os::Folders::data_path(plan_file);
        std::error_code ec;
        if (!path || !std::filesystem::exists(*path, ec)) continue;
        const std::optional<Json> plan = engine::io::read_json(*path, "SurfaceHeight", false);
        if (!plan || !plan->is_object()) continue;
        engine::geom::Ring outline = LandmarkExclusions::outline_to_world(*plan);
        if (outline.size() < 3) continue;
        if (slab->grow > 0.0) {
            std::vector<engine::geom::Ring> grown = engine::geom::offset(outline, slab->grow);
            // The first ring of the result is kept; when growing yields none, the plan's own
            // outline stands.
            if (!grown.empty()) outline = std::move(grown.front());
        }
        double height = 0.0;
        // A height given in the row wins over the terrain under the plan's origin. The slab's `z`
        // is then added: ground at 35.0 with z = 0.5 gives a floor at 35.5.
        if (const std::optional<double> ground = LandmarkRegistry::number(row, "ground_m")) {
            height = *ground;
        } else {
            const auto& o = (*plan)["origin"];
            const glm::dvec2 w = TerrainManager::gps_to_world(number_or(o, "lon", 0.0), number_or(o, "lat", 0.0));
            height = TerrainManager::get_height_at({w.x, 0.0, w.y});
        }
        height += slab->z;
        // Captured by value, so the floor is flat and fixed when the grid is built; later terrain
        // changes reach it through `clear_slabs` and a new build.
        out.push_back(slab_of(std::move(outline), [height](glm::dvec2) { return height; }));
    }
    return out;
}

std::vector<GlobalSlab> SurfaceHeight::underpass_slabs() {
    std::vector<GlobalSlab> out;
    for (const UnderpassRecord& u : Underpasses::all()) {
        out.push_back(slab_of(Underpasses::footprint(u, u.s0, u.s1, u.half), [](glm::dvec2 w) {
            // The cover is looked up at each query. NaN means no cover at that point, and the
            // ground height is used so that NaN does not reach the caller.
            const double cover = Underpasses::cover_at(w);
            return std::isnan(cover) ? Underpasses::ground_at(w) : cover;
        }));
    }
    return out;
}

}  // namespace game
