#pragma once
// ParkingPlaces: the kerbside parking places of the map, read once from "roads/parking.json"
// (rows of longitude, latitude, heading in degrees and, when known, the metres of the car's width
// in the carriageway, signed for its sidewalk's side), and the map's tile hook that parks cars
// on them: when a tile stands, each of its places holds a car when the parking chance says so,
// with the look ParkedCars::pick gives the spot; when the tile leaves, its cars go with it.
// The parking chance is repeatable for a position and a salt, and may be asked from any thread.
//
// The file is read on a worker while the first tiles build, and the main thread never waits for
// it: a tile's cars are worked out on the tile's own worker (heights read from the tile's
// surface index there) once the places are read, and a tile that stands before that gets its
// cars on the main thread, a few tiles a frame, once they are.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/io/json_file.h"
#include "engine/jobs/task_handle.h"
#include "engine/map/map_hooks.h"
#include "engine/map/tile_node.h"

namespace game {

struct ParkedCar;

// A place in a tile: its offset from the tile's north-west corner and its heading.
struct ParkingPlace {
    glm::vec2 local{0.0F};  // m, east and south of the tile's corner
    float yaw = 0.0F;       // rad, atan2(dx, dz) of the car's front
    float in = 0.0F;        // m of the car's width in the carriageway, positive with the sidewalk on its +x; 0 unknown
};

// What the file may hold: far above a play zone's kerbs, so that a damaged file costs
// bounded time and memory. Rows past a cap are skipped with a warning.
struct ParkingLimits {
    std::size_t max_file_bytes = std::size_t{64} << 20;
    std::size_t max_places = 2'000'000;
    std::size_t max_per_tile = 10'000;
};

class ParkingPlaces : public engine::map::MapTileHooks, public std::enable_shared_from_this<ParkingPlaces> {
public:
    static constexpr const char* FILE = "roads/parking.json";
    static constexpr double FILLED_SHARE = 0.72;  // of the places that hold a car
    static constexpr int FILL_SALT = 1;
    // Main-thread time, per frame, for the tiles that stood before the places were read.
    static constexpr int64_t LATE_TILES_BUDGET_US = 4000;
    static constexpr float HALF_TRACK = 0.75F;   // m from a parked car's centre line to its wheels
    static constexpr float HALF_WIDTH = 0.9F;    // m from it to the car's flank, as the places are laid
    static constexpr float ROAD_SAMPLE = 0.3F;   // m inside the kerb where the carriageway's height is read

    // A car's pose on its place at `p` (world x, z): on the carriageway's height, and astride the
    // kerb with the wheels over the sidewalk a kerb higher, the car rolled to stand on both.
    [[nodiscard]] static glm::mat4 pose(const ParkingPlace& place, glm::vec2 p);

    // A repeatable number in [0, 1) for the position (to the 0.1 m) and the salt.
    [[nodiscard]] static double chance(glm::vec2 p, int salt);
    // The owner id under which a tile's cars are handed to the layer (0 or more).
    [[nodiscard]] static int owner_of(int tile_x, int tile_y);

    using Limits = ParkingLimits;

    // Places read from the parsed file, by tile. A row that is not three or four numbers, whose place
    // lies off the map's tiles or whose heading is not within ±360° is skipped with a
    // warning naming it, as are the rows past a limit.
    void load(const engine::io::Json& data, const Limits& limits = {});
    // Reads the data folder's file; none (with a warning) when missing, too large or unreadable.
    void load_default(const Limits& limits = {});
    // The same on a worker task. Held by a shared_ptr, nothing waits for it; otherwise (no
    // owner to hand the read back to) it is read at once.
    void load_default_async();
    // Whether the places are read (none read counts as read).
    [[nodiscard]] bool loaded() const;
    [[nodiscard]] int place_count() const;
    // The places of a tile; the pointer holds until the next load.
    [[nodiscard]] const std::vector<ParkingPlace>* places_of(int tile_x, int tile_y) const;
    // The cars parked on a tile's places, for a tile whose corner stands at `corner` (world x, z).
    // Any thread: heights are read as SurfaceHeight gives them on the calling thread.
    [[nodiscard]] std::vector<ParkedCar> cars_for(int tile_x, int tile_y, glm::vec2 corner) const;
    // Tiles standing whose cars wait for the places to be read.
    [[nodiscard]] int late_tiles() const { return static_cast<int>(late_.size()); }

    // --- map hooks
    void begin_worker(const engine::map::TileData& data, glm::dvec3 origin) override;
    std::shared_ptr<void> end_worker(const engine::map::TileData& data, glm::dvec3 origin) override;
    void tile_ready(engine::map::TileNode& tile, const std::shared_ptr<void>& worker_result) override;
    void release(engine::map::TileNode& tile) override;
    // Parks the tiles that stood before the places were read, as many as the frame's budget
    // holds, and asks the next frame for the rest. Main thread.
    void park_late_tiles();

    ParkingPlaces() = default;
    ~ParkingPlaces() override;
    ParkingPlaces(const ParkingPlaces&) = delete;
    ParkingPlaces& operator=(const ParkingPlaces&) = delete;

private:
    struct Table {
        std::unordered_map<int64_t, std::vector<ParkingPlace>> by_tile;
        int count = 0;
    };

    [[nodiscard]] static int64_t key(int x, int y) { return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(y); }
    [[nodiscard]] std::shared_ptr<const Table> table() const;
    void park(engine::map::TileNode& tile, std::vector<ParkedCar> cars) const;

    mutable std::mutex lock_;
    std::shared_ptr<const Table> table_;  // null until read; replaced whole, under lock_
    engine::jobs::TaskHandle loading_;
    std::vector<engine::ObjectRef<engine::map::TileNode>> late_;  // stood before the read ended, main thread
};

}  // namespace game
