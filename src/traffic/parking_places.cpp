#include "src/traffic/parking_places.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "src/systems/data_rows.h"
#include "src/systems/surface_height.h"
#include "src/traffic/parked_cars.h"

namespace game {

namespace {

constexpr std::string_view LOG = "ParkingPlaces";

uint64_t mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

}  // namespace

double ParkingPlaces::chance(glm::vec2 p, int salt) {
    const auto kx = static_cast<int64_t>(std::lround(static_cast<double>(p.x) * 10.0));
    const auto kz = static_cast<int64_t>(std::lround(static_cast<double>(p.y) * 10.0));
    uint64_t h = mix(static_cast<uint64_t>(kx));
    h = mix(h ^ static_cast<uint64_t>(kz));
    h = mix(h ^ static_cast<uint64_t>(static_cast<uint32_t>(salt)));
    return static_cast<double>(h >> 11) * (1.0 / 9007199254740992.0);
}

int ParkingPlaces::owner_of(int tile_x, int tile_y) { return ((tile_x & 0x7FFF) << 16) | (tile_y & 0xFFFF); }

void ParkingPlaces::load(const engine::io::Json& data, const Limits& limits) {
    by_tile_.clear();
    count_ = 0;
    if (!data.is_object() || !data.contains("places") || !data["places"].is_array()) {
        engine::log::warning(LOG, engine::format("%s : fichier sans liste « places »", FILE));
        return;
    }
    const engine::io::Json& rows = data["places"];
    const double size = engine::map::MapStreamer::tile_size();
    RowWarnings warnings(LOG, FILE);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i >= limits.max_places) {
            warnings.cap(i, rows.size() - i, "places", limits.max_places);
            break;
        }
        const engine::io::Json& row = rows[i];
        if (!row.is_array() || row.size() != 3) {
            warnings.skip(i, "pas trois nombres");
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
        std::vector<ParkingPlace>& tile = by_tile_[key(tx, ty)];
        if (tile.size() >= limits.max_per_tile) {
            warnings.skip(i, engine::format("plus de %zu places dans la tuile %d, %d", limits.max_per_tile, tx, ty));
            continue;
        }
        const glm::vec2 local(static_cast<float>((t.x - tx) * size), static_cast<float>((t.y - ty) * size));
        tile.push_back({local, static_cast<float>(glm::radians(*heading))});
        ++count_;
    }
}

void ParkingPlaces::load_default(const Limits& limits) {
    const DataFile file = read_data_file(FILE, limits.max_file_bytes);
    if (file.missing) {
        engine::log::warning(LOG, std::string("fichier absent : ") + FILE + " ; aucune voiture garée");
        return;
    }
    if (!file.value) {
        engine::log::warning(LOG, engine::format("%s illisible (%s) ; aucune voiture garée", FILE, file.error.c_str()));
        return;
    }
    load(*file.value, limits);
}

ParkingPlaces::~ParkingPlaces() {
    if (loading_.valid()) loading_.wait();
}

void ParkingPlaces::load_default_async() {
    auto result = std::make_shared<ParkingPlaces>();
    loaded_ = result;
    loading_ = engine::jobs::WorkerPool::shared().submit("places de stationnement", [result] { result->load_default(); });
}

void ParkingPlaces::join() {
    if (!loading_.valid()) return;
    loading_.wait();
    loading_ = {};
    if (loaded_) {
        by_tile_ = std::move(loaded_->by_tile_);
        count_ = loaded_->count_;
    }
    loaded_.reset();
}

const std::vector<ParkingPlace>* ParkingPlaces::places_of(int tile_x, int tile_y) const {
    const auto it = by_tile_.find(key(tile_x, tile_y));
    return it == by_tile_.end() ? nullptr : &it->second;
}

std::vector<ParkedCar> ParkingPlaces::cars_for(int tile_x, int tile_y, glm::vec2 corner) const {
    std::vector<ParkedCar> cars;
    const std::vector<ParkingPlace>* places = places_of(tile_x, tile_y);
    if (!places) return cars;
    for (const ParkingPlace& place : *places) {
        const glm::vec2 p = corner + place.local;
        if (chance(p, FILL_SALT) >= FILLED_SHARE) continue;
        const ParkedLook look = ParkedCars::pick(p);
        const float y = static_cast<float>(SurfaceHeight::at(p.x, p.y));
        ParkedCar car;
        car.xform = glm::rotate(glm::translate(glm::mat4(1.0F), glm::vec3(p.x, y, p.y)), place.yaw, glm::vec3(0.0F, 1.0F, 0.0F));
        car.model = look.model;
        car.color = look.color;
        cars.push_back(car);
    }
    return cars;
}

void ParkingPlaces::tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& /*worker_result*/) {
    join();
    if (!tile.tree() || !places_of(tile.tile_x(), tile.tile_y())) return;
    const glm::vec3 corner = tile.global_transform().origin;
    ParkedCars::get_instance(*tile.tree()).set_tile(owner_of(tile.tile_x(), tile.tile_y()),
                                                    cars_for(tile.tile_x(), tile.tile_y(), {corner.x, corner.z}));
}

void ParkingPlaces::release(engine::map::TileNode& tile) {
    if (ParkedCars* layer = ParkedCars::current()) layer->remove_tile(owner_of(tile.tile_x(), tile.tile_y()));
}

}  // namespace game
