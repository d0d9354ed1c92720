#pragma once
// ParkingPlaces: the kerbside parking places of the map, read once from "roads/parking.json"
// (rows of longitude, latitude and heading in degrees), and the map's tile hook that parks cars
// on them: when a tile stands, each of its places holds a car when the parking chance says so,
// with the look ParkedCars::pick gives the spot; when the tile leaves, its cars go with it.
// The parking chance is repeatable for a position and a salt, and may be asked from any thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "engine/jobs/task_handle.h"
#include "engine/map/map_hooks.h"

namespace game {

struct ParkedCar;

// A place in a tile: its offset from the tile's north-west corner and its heading.
struct ParkingPlace {
    glm::vec2 local{0.0F};  // m, east and south of the tile's corner
    float yaw = 0.0F;       // rad, atan2(dx, dz) of the car's front
};

// What the file may hold: far above a play zone's kerbs, so that a damaged file costs
// bounded time and memory. Rows past a cap are skipped with a warning.
struct ParkingLimits {
    std::size_t max_file_bytes = std::size_t{64} << 20;
    std::size_t max_places = 2'000'000;
    std::size_t max_per_tile = 10'000;
};

class ParkingPlaces : public engine::map::MapTileHooks {
public:
    static constexpr const char* FILE = "roads/parking.json";
    static constexpr double FILLED_SHARE = 0.72;  // of the places that hold a car
    static constexpr int FILL_SALT = 1;

    // A repeatable number in [0, 1) for the position (to the 0.1 m) and the salt.
    [[nodiscard]] static double chance(glm::vec2 p, int salt);
    // The owner id under which a tile's cars are handed to the layer (0 or more).
    [[nodiscard]] static int owner_of(int tile_x, int tile_y);

    using Limits = ParkingLimits;

    // Places read from the parsed file, by tile. A row that is not three numbers, whose place
    // lies off the map's tiles or whose heading is not within ±360° is skipped with a
    // warning naming it, as are the rows past a limit.
    void load(const engine::io::Json& data, const Limits& limits = {});
    // Reads the data folder's file; none (with a warning) when missing, too large or unreadable.
    void load_default(const Limits& limits = {});
    // The same on a worker task; the first tile that needs the places waits for it.
    void load_default_async();
    [[nodiscard]] int place_count() const { return count_; }
    [[nodiscard]] const std::vector<ParkingPlace>* places_of(int tile_x, int tile_y) const;
    // The cars parked on a tile's places, for a tile whose corner stands at `corner` (world x, z).
    [[nodiscard]] std::vector<ParkedCar> cars_for(int tile_x, int tile_y, glm::vec2 corner) const;

    // --- map hooks
    void tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& worker_result) override;
    void release(engine::map::TileNode& tile) override;

    ParkingPlaces() = default;
    ~ParkingPlaces() override;
    ParkingPlaces(const ParkingPlaces&) = delete;
    ParkingPlaces& operator=(const ParkingPlaces&) = delete;

private:
    void join();

    [[nodiscard]] static int64_t key(int x, int y) { return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(y); }

    std::unordered_map<int64_t, std::vector<ParkingPlace>> by_tile_;
    int count_ = 0;
    engine::jobs::TaskHandle loading_;
    std::shared_ptr<ParkingPlaces> loaded_;  // filled by the worker until joined
};

}  // namespace game
