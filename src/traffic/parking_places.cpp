/*
 * Reads parking places from a data file, groups them by map tile and gives each standing tile its
 * parked cars. Loading builds a whole new table and swaps it in under lock_, while readers copy
 * the shared pointer and work without the lock. A tile's cars are computed on its worker between
 * begin_worker and end_worker, or in tile_ready if that result is absent or does not fit. Tiles
 * that stand before the table exists wait in late_, and park_late_tiles serves them in short
 * slices on the main thread. release takes a tile's cars away again.
 */
#include "src/traffic/parking_places.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/jobs/main_thread.h"
#include "engine/jobs/main_thread_queue.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/os/clock.h"
#include "src/systems/data_rows.h"
#include "src/systems/surface_height.h"
#include "src/systems/tile_ground_shaper.h"
#include "src/traffic/parked_cars.h"

namespace game {

namespace {

constexpr std::string_view LOG = "ParkingPlaces";

// The cars a tile's worker worked out, handed to the tile's standing.
struct WorkerCars {
    int x = 0;
    int y = 0;
    glm::vec2 corner{0.0F};  // world x, z of the tile's corner they were placed from
    std::vector<ParkedCar> cars;
};

// From begin_worker to end_worker on the same worker.
std::shared_ptr<WorkerCars>& worker_cars() {
    // One slot per thread, so workers need no lock, but begin_worker and end_worker must run on
    // the same thread for the cars to be found.
    thread_local std::shared_ptr<WorkerCars> cars;
    return cars;
}

// A SplitMix64 step: inputs that differ by one bit give unrelated results. The unsigned overflow
// wraps by definition.
uint64_t mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

// A repeatable draw in [0, 1) for a world point, with p.y holding world z. The same point and salt
// give the same value on any thread, and another salt gives a separate draw.
double ParkingPlaces::chance(glm::vec2 p, int salt) {
    // Rounded to 10 cm so that tiny float differences rarely change the draw: 12.34 becomes 123
    // and 12.36 becomes 124.
    const auto kx = static_cast<int64_t>(std::lround(static_cast<double>(p.x) * 10.0));
    const auto kz = static_cast<int64_t>(std::lround(static_cast<double>(p.y) * 10.0));
    uint64_t h = mix(static_cast<uint64_t>(kx));
    h = mix(h ^ static_cast<uint64_t>(kz));
    h = mix(h ^ static_cast<uint64_t>(static_cast<uint32_t>(salt)));
    // The top 53 bits are scaled by 2^-53, which a double holds exactly, so the result never
    // reaches 1.
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

// Packs the tile into one int with x above y: tile (3, 5) gives 3 * 65536 + 5 = 196613. Masking x
// to 15 bits keeps the result from being negative. park and release must both use it, or the cars
// would not be found again.
int ParkingPlaces::owner_of(int tile_x, int tile_y) { return ((tile_x & 0x7FFF) << 16) | (tile_y & 0xFFFF); }

void ParkingPlaces::load(const engine::io::Json& data, const Limits& limits) {
    auto table = std::make_shared<Table>();
    // A file of the wrong shape still installs an empty table, so loaded() turns true and tiles
    // stop queueing in late_.
    if (!data.is_object() || !data.contains("places") || !data["places"].is_array()) {
        engine::log::warning(LOG, engine::format("%s : fichier sans liste « places »", FILE));
        std::lock_guard guard(lock_);
        table_ = std::move(table);
        return;
    }
    const engine::io::Json& rows = data["places"];
    const double size = engine::map::MapStreamer::tile_size();
    RowWarnings warnings(LOG, FILE);
    for (size_t i = 0; i < rows.size(); ++i) {
        // The remaining rows are reported in a single warning, not one by one.
        if (i >= limits.max_places) {
            warnings.cap(i, rows.size() - i, "places", limits.max_places);
            break;
        }
        const engine::io::Json& row = rows[i];
        // A row is longitude, latitude, heading in degrees and, optionally, the width in the
        // carriageway.
        if (!row.is_array() || (row.size() != 3 && row.size() != 4)) {
            warnings.skip(i, "pas trois ou quatre nombres");
            continue;
        }
        // A place only counts once its tile stands, so any place on the map's tiles is harmless;
        // the file may be read before the map has its reference, hence no world point here.
        const std::optional<double> lon = real_in(row[0], -180.0, 180.0);
        const std::optional<double> lat = real_in(row[1], -85.0, 85.0);
        if (!lon || !lat) {
            warnings.skip(i, "position hors de la carte");
            continue;
        }
        const std::optional<double> heading = real_in(row[2], -360.0, 360.0);
        if (!heading) {
            warnings.skip(i, "cap hors de -360 à 360 degrés");
            continue;
        }
        const glm::dvec2 t = engine::map::lonlat_to_tile(*lon, *lat);
        const int tx = static_cast<int>(std::floor(t.x));
        const int ty = static_cast<int>(std::floor(t.y));
        std::vector<ParkingPlace>& tile = table->by_tile[key(tx, ty)];
        // Only the surplus rows of a crowded tile are skipped; later rows for other tiles are
        // still read.
        if (tile.size() >= limits.max_per_tile) {
            warnings.skip(i, engine::format("plus de %zu places dans la tuile %d, %d", limits.max_per_tile, tx, ty));
            continue;
        }
        // The car's width in the carriageway: a row without it (or out of reason) stands level.
        const std::optional<double> in = row.size() == 4 ? real_in(row[3], -2.0 * HALF_WIDTH, 2.0 * HALF_WIDTH) : std::nullopt;
        // The fraction of the tile times its size, in metres from the corner: t.x = 1234.25 with a
        // 400 m tile gives 100 m. The subtraction is done in double, as a float would lose most of
        // the fraction at large tile numbers.
        const glm::vec2 local(static_cast<float>((t.x - tx) * size), static_cast<float>((t.y - ty) * size));
        tile.push_back({local, static_cast<float>(glm::radians(*heading)), in ? static_cast<float>(*in) : 0.0F});
        ++table->count;
    }
    // The lock covers only the swap, so readers are not held up while the file is parsed.
    std::lock_guard guard(lock_);
    table_ = std::move(table);
}

void ParkingPlaces::load_default(const Limits& limits) {
    const DataFile file = read_data_file(FILE, limits.max_file_bytes);
    if (file.missing) {
        engine::log::warning(LOG, std::string("fichier absent : ") + FILE + " ; aucune voiture garée");
    } else if (!file.value) {
        engine::log::warning(LOG, engine::format("%s illisible (%s) ; aucune voiture garée", FILE, file.error.c_str()));
    } else {
        load(*file.value, limits);
        return;
    }
    // Nothing to read counts as read: the tiles waiting for it go without cars.
    std::lock_guard guard(lock_);
    // A table from an earlier load is kept when a later read fails.
    if (!table_) table_ = std::make_shared<const Table>();
}

ParkingPlaces::~ParkingPlaces() {
    // The loading task uses this object through a raw pointer, so destruction waits for it to end.
    if (loading_.valid()) loading_.wait();
}

void ParkingPlaces::load_default_async() {
    const std::weak_ptr<ParkingPlaces> self = weak_from_this();
    // An object not owned by a shared_ptr has no weak pointer to hand to the main thread, so the
    // file is read at once on the calling thread.
    if (self.expired()) {
        load_default();
        return;
    }
    // The read ends on the main thread with the tiles that stood meanwhile.
    loading_ = engine::jobs::WorkerPool::shared().submit("places de stationnement", [this, self] {
        load_default();
        // late_ is handled on the main thread, not in the task. The weak pointer makes the
        // callback do nothing if the object has gone by then.
        engine::jobs::post_to_main([self] {
            if (const std::shared_ptr<ParkingPlaces> places = self.lock()) places->park_late_tiles();
        });
    });
}

std::shared_ptr<const ParkingPlaces::Table> ParkingPlaces::table() const {
    std::lock_guard guard(lock_);
    return table_;
}

bool ParkingPlaces::loaded() const { return table() != nullptr; }

int ParkingPlaces::place_count() const {
    const std::shared_ptr<const Table> t = table();
    return t ? t->count : 0;
}

// The pointer leads into the table current at the time of the call and is good only while that
// table lives. The hooks below use it just to ask whether a tile has places.
const std::vector<ParkingPlace>* ParkingPlaces::places_of(int tile_x, int tile_y) const {
    const std::shared_ptr<const Table> t = table();
    if (!t) return nullptr;
    const auto it = t->by_tile.find(key(tile_x, tile_y));
    return it == t->by_tile.end() ? nullptr : &it->second;
}

std::vector<ParkedCar> ParkingPlaces::cars_for(int tile_x, int tile_y, glm::vec2 corner) const {
    std::vector<ParkedCar> cars;
    // The table held for the call: a load meanwhile replaces it whole.
    const std::shared_ptr<const Table> t = table();
    if (!t) return cars;
    const auto it = t->by_tile.find(key(tile_x, tile_y));
    if (it == t->by_tile.end()) return cars;
    for (const ParkingPlace& place : it->second) {
        // The tile's corner is added here because places are stored relative to it.
        const glm::vec2 p = corner + place.local;
        // A draw at or above FILLED_SHARE leaves the place empty. As it depends on the point
        // alone, a tile that comes back at the same corner has the same places filled.
        if (chance(p, FILL_SALT) >= FILLED_SHARE) continue;
        const ParkedLook look = ParkedCars::pick(p);
        ParkedCar car;
        car.xform = pose(place, p);
        car.model = look.model;
        car.color = look.color;
        cars.push_back(car);
    }
    return cars;
}

// Builds the car's matrix at p. A zero width stands the car level on the surface; any other width
// places the kerb under or beside it and may raise the wheels on the sidewalk side.
glm::mat4 ParkingPlaces::pose(const ParkingPlace& place, glm::vec2 p) {
    const glm::mat4 turned(glm::rotate(glm::mat4(1.0F), place.yaw, glm::vec3(0.0F, 1.0F, 0.0F)));
    const float width_in = std::abs(place.in);
    if (width_in <= 0.0F) {
        glm::mat4 out = turned;
        out[3] = glm::vec4(p.x, static_cast<float>(SurfaceHeight::at(p.x, p.y)), p.y, 1.0F);
        return out;
    }
    // Along the car's +x towards the sidewalk: the kerb lies there, this far from the centre line.
    const float towards = place.in > 0.0F ? 1.0F : -1.0F;
    const glm::vec2 across = glm::vec2(turned[0].x, turned[0].z) * towards;
    // Distance from the car's centre line to the kerb, positive towards the sidewalk. With a half
    // width of 0.9 m, 1.2 m in the carriageway puts the kerb 0.3 m past the centre, and 0.5 m puts
    // it 0.4 m before it.
    const float kerb = width_in - HALF_WIDTH;
    // Sampled ROAD_SAMPLE short of the kerb, on the road side, so the height read is the road's
    // and not the sidewalk's.
    const glm::vec2 road_at = p + across * (kerb - ROAD_SAMPLE);
    const float road = static_cast<float>(SurfaceHeight::at(road_at.x, road_at.y));
    // The outer wheels stand HALF_TRACK from the centre line, and they are lifted only when the
    // kerb is nearer than that.
    const float lift = HALF_TRACK > kerb ? static_cast<float>(TileGroundShaper::KERB_HEIGHT) : 0.0F;
    // A positive turn about z raises the +x side, so the sign follows the sidewalk. A lift of 0.15
    // m over a 1.5 m track gives about 5.7 degrees.
    const float roll = towards * std::atan2(lift, 2.0F * HALF_TRACK);
    glm::mat4 out = glm::rotate(turned, roll, glm::vec3(0.0F, 0.0F, 1.0F));
    // One side is up by lift and the other by nothing, so the centre rises by half.
    out[3] = glm::vec4(p.x, road + 0.5F * lift, p.y, 1.0F);
    return out;
}

// --- map hooks

// On the tile's worker, between the surface index's build and its hand-back, heights read
// the tile's own index as the main thread would once the tile stands.
void ParkingPlaces::begin_worker(const engine::map::TileData& data, glm::dvec3 origin) {
    // Cleared first, so that cars left from an earlier tile cannot be handed to this one.
    worker_cars().reset();
    // In these cases the slot stays empty and tile_ready decides on the main thread, when the
    // table may have been loaded.
    if (engine::jobs::is_main_thread() || !loaded() || !places_of(data.x, data.y)) return;
    auto cars = std::make_shared<WorkerCars>();
    cars->x = data.x;
    cars->y = data.y;
    cars->corner = glm::vec2(static_cast<float>(origin.x), static_cast<float>(origin.z));
    cars->cars = cars_for(data.x, data.y, cars->corner);
    worker_cars() = std::move(cars);
}

std::shared_ptr<void> ParkingPlaces::end_worker(const engine::map::TileData& data, glm::dvec3 /*origin*/) {
    std::shared_ptr<WorkerCars> cars = std::move(worker_cars());
    worker_cars().reset();
    // Cars worked out for another tile are dropped; null tells tile_ready to work them out itself.
    if (!cars || cars->x != data.x || cars->y != data.y) return nullptr;
    return cars;
}

// worker_result must be what end_worker returned, since the cast from void is unchecked. The
// corners are compared exactly: if the tile stands anywhere else, heights and draws no longer
// match and the cars are computed again.
void ParkingPlaces::tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& worker_result) {
    if (!tile.tree()) return;
    const glm::vec3 origin = tile.global_transform().origin;
    const glm::vec2 corner(origin.x, origin.z);
    // The worker's cars count when they are of this tile where it stands.
    if (auto* cars = static_cast<WorkerCars*>(worker_result.get());
        cars && cars->x == tile.tile_x() && cars->y == tile.tile_y() && cars->corner == corner) {
        park(tile, std::move(cars->cars));
        return;
    }
    if (!loaded()) {
        // Held as an object reference, so a tile freed while waiting reads as null.
        late_.emplace_back(&tile);
        return;
    }
    if (places_of(tile.tile_x(), tile.tile_y())) park(tile, cars_for(tile.tile_x(), tile.tile_y(), corner));
}

void ParkingPlaces::park(engine::map::TileNode& tile, std::vector<ParkedCar> cars) const {
    ParkedCars::get_instance(*tile.tree()).set_tile(owner_of(tile.tile_x(), tile.tile_y()), std::move(cars));
}

void ParkingPlaces::park_late_tiles() {
    if (late_.empty() || !loaded()) return;
    const int64_t start = engine::os::Clock::now_usec();
    size_t done = 0;
    for (; done < late_.size(); ++done) {
        // The done > 0 test lets at least one tile through per call, so the queue shrinks even if
        // a single tile uses up the budget.
        if (done > 0 && engine::os::Clock::now_usec() - start >= LATE_TILES_BUDGET_US) break;
        engine::map::TileNode* tile = late_[done].get();
        // Tiles that are gone, out of the tree or without places still count as done and leave the
        // queue.
        if (!tile || !tile->tree() || !places_of(tile->tile_x(), tile->tile_y())) continue;
        const glm::vec3 origin = tile->global_transform().origin;
        park(*tile, cars_for(tile->tile_x(), tile->tile_y(), {origin.x, origin.z}));
    }
    // On a break, done is the first tile not handled, so exactly those before it are erased.
    late_.erase(late_.begin(), late_.begin() + static_cast<std::ptrdiff_t>(done));
    if (late_.empty()) return;
    const std::weak_ptr<ParkingPlaces> self = weak_from_this();
    // The rest is posted as a new main-thread task, so one long queue is not worked off in one go.
    engine::jobs::post_to_main([self] {
        if (const std::shared_ptr<ParkingPlaces> places = self.lock()) places->park_late_tiles();
    });
}

// Removes the tile from the waiting list as well as its cars from the layer, or a late load could
// still park cars on it. Dead references are cleared in the same pass.
void ParkingPlaces::release(engine::map::TileNode& tile) {
    std::erase_if(late_, [&tile](const engine::ObjectRef<engine::map::TileNode>& ref) {
        return ref.get() == &tile || !ref.get();
    });
    if (ParkedCars* layer = ParkedCars::current()) layer->remove_tile(owner_of(tile.tile_x(), tile.tile_y()));
}

}  // namespace game
