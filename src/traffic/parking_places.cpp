#include "src/traffic/parking_places.h"

#include <cmath>
#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/jobs/worker_pool.h"
#include "engine/map/map_coords.h"
#include "engine/map/map_streamer.h"
#include "engine/map/tile_node.h"
#include "engine/os/folders.h"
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

void ParkingPlaces::load(const engine::io::Json& data) {
    by_tile_.clear();
    count_ = 0;
    if (!data.is_object() || !data.contains("places") || !data["places"].is_array()) {
        engine::log::warning(LOG, "fichier sans liste « places »");
        return;
    }
    const double size = engine::map::MapStreamer::tile_size();
    int skipped = 0;
    for (const auto& row : data["places"]) {
        if (!row.is_array() || row.size() != 3 || !row[0].is_number() || !row[1].is_number() || !row[2].is_number()) {
            ++skipped;
            continue;
        }
        const glm::dvec2 t = engine::map::lonlat_to_tile(row[0].get<double>(), row[1].get<double>());
        const int tx = static_cast<int>(std::floor(t.x));
        const int ty = static_cast<int>(std::floor(t.y));
        const glm::vec2 local(static_cast<float>((t.x - tx) * size), static_cast<float>((t.y - ty) * size));
        by_tile_[key(tx, ty)].push_back({local, glm::radians(row[2].get<float>())});
        ++count_;
    }
    if (skipped > 0) engine::log::warning(LOG, engine::format("%d lignes mal formées ignorées", skipped));
}

void ParkingPlaces::load_default() {
    const auto path = engine::os::Folders::data_path(FILE);
    if (!path || !std::filesystem::is_regular_file(*path)) {
        engine::log::warning(LOG, std::string("fichier absent : ") + FILE + " ; aucune voiture garée");
        return;
    }
    if (const std::optional<engine::io::Json> data = engine::io::read_json(*path, LOG)) load(*data);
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
