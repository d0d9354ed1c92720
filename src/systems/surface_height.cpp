/*
 * Finds the standing height at a point by starting from the base ground or a cut's floor and
 * letting road triangles, drapes, bridge decks and slabs raise it in turn. Tile data waits as
 * pending in a main-thread table until a query or adopt() leads to an index. In unloaded mode a
 * query builds a missing index on the spot; otherwise it starts a background build from pending
 * data and meanwhile goes without that tile's surfaces. Keys and origins are relative to the
 * terrain reference, so a moved reference empties the table.
 */
#include "src/systems/surface_height.h"

#include <atomic>
#include <cmath>
#include <list>
#include <map>

#include "engine/core/object.h"
#include "engine/core/scene_tree.h"
#include "engine/jobs/main_thread.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_surfaces.h"
#include "engine/os/clock.h"
#include "engine/os/user_args.h"
#include "src/socle/startup_profile.h"
#include "src/systems/bridge_decks.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/surface_height_internal.h"
#include "src/systems/terrain_manager.h"

namespace game {
namespace {

using Key = std::pair<int, int>;
using IndexPtr = std::shared_ptr<const SurfaceTileIndex>;
using namespace surface_detail;

Key key_of(glm::ivec2 k) { return {k.x, k.y}; }

struct Pending {
    std::shared_ptr<const engine::map::TileData> data;
    glm::dvec2 origin{0.0};
    bool twm = false;
};

// The target is kept by id, not by pointer, because it may be destroyed during the wait; the tree
// is a plain pointer and must outlive the entry.
struct Waiting {
    engine::SceneTree* tree = nullptr;
    engine::ObjectId target = 0;  // 0: none
    std::function<void()> fn;
};

struct Build {
    engine::jobs::TaskHandle task;
    std::shared_ptr<IndexPtr> result;
};

// The main-thread table.
struct Table {
    // recency holds the same keys as indexes, and pending_order the same as pending. Each pair
    // must change together, since eviction takes the front of the list and erases that key from
    // the map.
    std::map<Key, IndexPtr> indexes;
    std::list<Key> recency;                 // oldest first
    std::map<Key, Pending> pending;
    std::list<Key> pending_order;           // oldest first
    std::map<Key, std::vector<Waiting>> waiting;
    std::map<Key, Build> builds;
    glm::dvec2 last_reference{std::numeric_limits<double>::infinity()};
    bool unloaded = true;
};

Table& table() {
    static Table t;
    return t;
}

// Files the index as the newest. Age counts from storing, not from the last query, and only
// unloaded mode evicts: the 97th index pushes out the oldest. Otherwise release() does the
// removing.
void store(Key k, IndexPtr index) {
    Table& t = table();
    t.indexes[k] = std::move(index);
    t.recency.remove(k);
    t.recency.push_back(k);
    if (!t.unloaded) return;
    while (t.indexes.size() > static_cast<size_t>(SurfaceHeight::MAX_TILES)) {
        t.indexes.erase(t.recency.front());
        t.recency.pop_front();
    }
}

void start_build(Key k, const Pending& p) {
    Table& t = table();
    if (t.builds.contains(k)) return;
    auto result = std::make_shared<IndexPtr>();
    // The closure holds its own share of the tile data, so release() may drop the pending entry
    // while the worker still reads it.
    auto data = p.data;
    const glm::dvec2 origin = p.origin;
    engine::jobs::TaskHandle task = engine::jobs::WorkerPool::shared().submit(std::string(SurfaceHeight::WORKER_LABEL), [result, data, origin] {
        *result = std::make_shared<const SurfaceTileIndex>(build_surface_index(*data, origin));
    });
    t.builds.emplace(k, Build{std::move(task), std::move(result)});
}

// Takes the result of a finished background build of k.
void collect_build(Key k) {
    Table& t = table();
    const auto it = t.builds.find(k);
    if (it == t.builds.end() || !it->second.task.is_done()) return;
    IndexPtr index = *it->second.result;
    t.builds.erase(it);
    // The result is dropped when the tile was released during the build or when adopt() has
    // already supplied an index.
    if (index && t.pending.contains(k) && !t.indexes.contains(k)) store(k, std::move(index));
}

// Tile k's index, built or being built; nullptr meanwhile.
const SurfaceTileIndex* built(Key k) {
    Table& t = table();
    collect_build(k);
    if (const auto it = t.indexes.find(k); it != t.indexes.end()) return it->second.get();
    const auto pending = t.pending.find(k);
    // With a map window, known tile data is not indexed on the calling thread: this query gets
    // nullptr and a later one collects the result.
    if (!t.unloaded && pending != t.pending.end()) {
        start_build(k, pending->second);
        return nullptr;
    }
    // On demand, at once: read back from the tile cache when the tile's data is its prepared
    // file's, else built and written there.
    const glm::ivec2 tile{k.first, k.second};
    const bool from_file = pending == t.pending.end() || pending->second.twm;
    const std::string cache_key = from_file ? index_cache_key(tile) : std::string();
    int64_t start = StartupProfile::begin();
    if (std::optional<SurfaceTileIndex> cached = cached_index(tile, cache_key)) {
        IndexPtr index = std::make_shared<const SurfaceTileIndex>(std::move(*cached));
        StartupProfile::end("SurfaceHeight/index relu du cache", start);
        store(k, index);
        // The table's share keeps the index alive after the return; the raw pointer is good only
        // until that entry is evicted, released or cleared.
        return index.get();
    }
    IndexPtr index;
    if (pending == t.pending.end()) {
        index = std::make_shared<const SurfaceTileIndex>(index_from_file(tile));
    } else {
        index = std::make_shared<const SurfaceTileIndex>(build_surface_index(*pending->second.data, pending->second.origin));
    }
    store_index(tile, cache_key, *index);
    StartupProfile::end("SurfaceHeight/index", start);
    store(k, index);
    return index.get();
}

bool has_tile(Key k) { return table().indexes.contains(k) || table().pending.contains(k); }

// The tile square of `key` grown by the street margin less half a metre.
bool in_grown_tile(glm::ivec2 key, glm::dvec2 p) {
    const glm::dvec2 o = SurfaceHeight::tile_origin(key);
    const double m = engine::map::STREET_MARGIN - 0.5;
    const double s = engine::map::TILE_SIZE;
    return p.x >= o.x - m && p.x <= o.x + s + m && p.y >= o.y - m && p.y <= o.y + s + m;
}

// The point's own tile comes first, then a neighbour whose grown square reaches it, so a point
// just past the loaded tiles can still stand on surfaces in their margin.
const SurfaceTileIndex* main_index_at(glm::dvec2 p) {
    check_reference();
    const glm::ivec2 k = SurfaceHeight::tile_key(p);
    if (has_tile(key_of(k))) return built(key_of(k));
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dz = -1; dz <= 1; ++dz) {
            const glm::ivec2 n = k + glm::ivec2(dx, dz);
            if ((dx || dz) && has_tile(key_of(n)) && in_grown_tile(n, p)) return built(key_of(n));
        }
    }
    return table().unloaded ? built(key_of(k)) : nullptr;
}

// Whether a candidate more than ELEVATED above the base may count: not under a bridge over land.
bool keep(double t, double base, bool bounded, glm::dvec2 p) {
    // A height limit already chooses the level, so bounded queries take any candidate. For an
    // unbounded one with base 30, a deck at 36 is refused over land, leaving the ground below, and
    // taken over water; a surface at 31.5 passes at once.
    if (t - base <= SurfaceHeight::ELEVATED || bounded) return true;
    bool under_deck = false;
    const std::span<const DeckRecord> decks = BridgeDecks::decks();
    for (const uint32_t i : BridgeDecks::candidates_at(p)) under_deck = under_deck || BridgeDecks::covers(decks[i], p);
    if (!under_deck) return true;
    const WaterMap* w = water();
    return w && w->is_position_over_water(p.x, p.y);
}

double walkable(glm::dvec2 p, double ceiling) {
    const double base = SurfaceHeight::base_height(p);
    if (SurfaceHeight::disabled()) return base;
    const bool bounded = std::isfinite(ceiling);
    double h = base;
    double cut_floor = 0.0;
    // A cut floor replaces the ground even where it lies lower. The layers below then have to beat
    // the floor, while keep() still measures from the base ground.
    const bool in_cut = LandmarkExclusions::first_cut_floor(p, cut_floor);
    if (in_cut) h = cut_floor;

    const SurfaceTileIndex* index = engine::jobs::is_main_thread() ? main_index_at(p) : worker_index_at(p);
    if (index && index->n > 0) {
        // The index works in tile-local metres. A cell's items run from starts[cell] up to but not
        // including starts[cell + 1]: starts of 4 and 7 mean items 4, 5 and 6. Each item is the
        // position in tris of a triangle's first corner.
        const glm::dvec2 q = p - index->origin;
        const int cell = index->cell_of(q);
        for (uint32_t s = index->starts[cell]; s < index->starts[cell + 1]; ++s) {
            const uint32_t t = index->items[s];
            double y = 0.0;
            if (!triangle_height(index->tris[t], index->tris[t + 1], index->tris[t + 2], q, y)) continue;
            if (y > h && y <= ceiling && keep(y, base, bounded, p)) h = y;
        }
        // Drapes lie at an offset above the base ground, so over a lowered cut floor they would
        // float; inside a cut they are left out.
        if (!in_cut) {
            for (const SurfaceDrape& d : index->drapes) {
                if (!d.rect.contains(q) || !engine::geom::point_in_polygon(d.poly, q)) continue;
                const double y = base + d.offset;
                if (y > h && y <= ceiling) h = y;
            }
        }
    }
    const std::span<const DeckRecord> decks = BridgeDecks::decks();
    for (const uint32_t i : BridgeDecks::candidates_at(p)) {
        const DeckRecord& deck = decks[i];
        if (deck.kind == "rail" || !BridgeDecks::covers(deck, p)) continue;
        const double y = BridgeDecks::height_on(deck, p);
        if (y > h && y <= ceiling && keep(y, base, bounded, p)) h = y;
    }
    // Holding the shared pointer keeps this slab set alive through the loop even if it is dropped
    // elsewhere meanwhile. Slabs do not go through keep(), so a high one counts for unbounded
    // queries under a bridge too.
    const std::shared_ptr<const SlabGrid> slabs = slabs_for_query();
    for (const uint32_t i : slabs->grid.at(p)) {
        const GlobalSlab& slab = slabs->slabs[i];
        if (!slab.rect.contains(p) || !engine::geom::point_in_polygon(slab.poly, p)) continue;
        const double y = slab.height(p);
        if (y > h && y <= ceiling) h = y;
    }
    return h;
}

}  // namespace

namespace surface_detail {

void check_reference() {
    Table& t = table();
    const glm::dvec2 ref = TerrainManager::reference_position();
    if (t.last_reference == ref) return;
    t.last_reference = ref;
    SurfaceHeight::clear();
}

}  // namespace surface_detail

double SurfaceHeight::base_height(glm::dvec2 xz) { return TerrainManager::get_height_at({xz.x, 0.0, xz.y}); }

double SurfaceHeight::at(double x, double z) { return walkable({x, z}, std::numeric_limits<double>::infinity()); }

// With y 10 and the default step of 0.5, a kerb at 10.4 is found and a deck at 14 is not.
double SurfaceHeight::at_or_below(glm::dvec2 xz, double y, double step) { return walkable(xz, y + step); }

// -1 until read: the command line is read once, and again after a clear() (tests).
namespace {
std::atomic<int> switched_off{-1};
}  // namespace

bool SurfaceHeight::disabled() {
    int off = switched_off.load(std::memory_order_relaxed);
    if (off < 0) {
        off = engine::os::UserArgs::current().has_flag(FLAG_OFF) ? 1 : 0;
        switched_off.store(off, std::memory_order_relaxed);
    }
    return off == 1;
}

// Pending data counts as loaded, so a query right after may still find the index under
// construction.
bool SurfaceHeight::is_loaded(glm::dvec2 xz) {
    check_reference();
    return has_tile(key_of(tile_key(xz)));
}

void SurfaceHeight::when_loaded(engine::SceneTree& tree, glm::dvec2 xz, const engine::Object* target, std::function<void()> fn) {
    if (is_loaded(xz)) {
        if (target) tree.call_deferred(target, std::move(fn));
        else tree.call_deferred(std::move(fn));
        return;
    }
    table().waiting[key_of(tile_key(xz))].push_back({&tree, target ? target->instance_id() : 0, std::move(fn)});
}

void SurfaceHeight::prepare(std::shared_ptr<const engine::map::TileData> data, glm::dvec2 origin, bool from_twm) {
    check_reference();
    Table& t = table();
    // The origin is the tile's corner, where rounding could yield 6.9999 instead of 7 and floor to
    // the neighbour; one metre inward settles the key.
    const Key k = key_of(tile_key(origin + glm::dvec2(1.0)));
    t.pending[k] = {std::move(data), origin, from_twm};
    t.pending_order.remove(k);
    t.pending_order.push_back(k);
    if (const auto it = t.waiting.find(k); it != t.waiting.end()) {
        for (Waiting& w : it->second) {
            const engine::Object* target = w.target ? engine::Object::from_id(w.target) : nullptr;
            if (w.target && !target) continue;
            if (target) w.tree->call_deferred(target, std::move(w.fn));
            else w.tree->call_deferred(std::move(w.fn));
        }
        t.waiting.erase(it);
    }
    if (!t.unloaded) return;
    while (t.pending.size() > static_cast<size_t>(MAX_PENDING)) {
        t.pending.erase(t.pending_order.front());
        t.pending_order.pop_front();
    }
}

void SurfaceHeight::release(glm::dvec2 origin) {
    Table& t = table();
    const Key k = key_of(tile_key(origin + glm::dvec2(1.0)));
    t.pending.erase(k);
    t.pending_order.remove(k);
    // In unloaded mode the index outlives its tile data and stays until eviction or a clear().
    if (t.unloaded) return;
    t.indexes.erase(k);
    t.recency.remove(k);
}

void SurfaceHeight::clear() {
    Table& t = table();
    t.indexes.clear();
    t.recency.clear();
    t.pending.clear();
    t.pending_order.clear();
    clear_slabs();
    switched_off.store(-1, std::memory_order_relaxed);
}

void SurfaceHeight::set_index_unloaded(bool unloaded) { table().unloaded = unloaded; }

bool SurfaceHeight::index_unloaded() { return table().unloaded; }

// The reference is in tile units: at 100.25, a point half a tile back gives 99.75 and so tile 99,
// whose origin lies 1.25 tiles before the world's zero.
glm::ivec2 SurfaceHeight::tile_key(glm::dvec2 xz) {
    const glm::dvec2 t = TerrainManager::reference_position() + xz / engine::map::TILE_SIZE;
    return {static_cast<int>(std::floor(t.x)), static_cast<int>(std::floor(t.y))};
}

glm::dvec2 SurfaceHeight::tile_origin(glm::ivec2 key) {
    return (glm::dvec2(key) - TerrainManager::reference_position()) * engine::map::TILE_SIZE;
}

SurfaceTileIndex SurfaceHeight::build_index(const engine::map::TileData& data, glm::dvec2 origin) {
    return build_surface_index(data, origin);
}

void SurfaceHeight::finish_async() {
    Table& t = table();
    for (auto& [k, b] : t.builds) b.task.wait();
    t.builds.clear();
}

std::shared_ptr<const SurfaceTileIndex> SurfaceHeight::index_at(glm::dvec2 xz) {
    const SurfaceTileIndex* index = main_index_at(xz);
    if (!index) return nullptr;
    for (const auto& [k, p] : table().indexes) {
        if (p.get() == index) return p;
    }
    return nullptr;
}

void SurfaceHeight::adopt(glm::dvec2 origin, std::shared_ptr<const SurfaceTileIndex> index) {
    // An empty index is not stored, and one already in the table wins over the newcomer, so
    // pointers handed out for it stay good.
    if (!index || index->empty()) return;
    check_reference();
    const Key k = key_of(tile_key(origin + glm::dvec2(1.0)));
    if (table().indexes.contains(k)) return;
    store(k, std::move(index));
}

}  // namespace game
