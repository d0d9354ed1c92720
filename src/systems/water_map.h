#pragma once
// WaterMap: where the water is and how high and deep it stands. Water bodies (the Loire, the
// Erdre, the canals, the moats) each with a surface level and a depth; a raster mask tells in
// constant time which body covers a point; the body outlines give exact per-tile water pieces.
// Built once from "hydro/water.json" and its mask, then read from any thread; only the tile
// piece cache takes a lock.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <glm/vec3.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/io/json_file.h"

namespace game {

// Rings in (longitude, latitude) degrees.
struct WaterPolygon {
    engine::geom::Ring outer;
    std::vector<engine::geom::Ring> holes;
};

// A value the main thread may change while workers read it: it reads and writes as the plain
// value, and a reader gets the old or the new one whole, never a mix of the two.
template <class T>
class SharedValue {
public:
    SharedValue() : v_(T{}) {}
    explicit SharedValue(T v) : v_(v) {}
    SharedValue(const SharedValue& other) : v_(other.get()) {}
    SharedValue& operator=(const SharedValue& other) {
        set(other.get());
        return *this;
    }
    SharedValue& operator=(T v) {
        set(v);
        return *this;
    }
    operator T() const { return get(); }  // NOLINT(google-explicit-constructor)
    [[nodiscard]] T get() const { return v_.load(std::memory_order_acquire); }
    void set(T v) { v_.store(v, std::memory_order_release); }

private:
    std::atomic<T> v_;
};

struct WaterBody {
    std::string id;                       // map element, "way/383110658"
    std::string name;
    std::string kind;                     // "river", "canal", "moat" …
    SharedValue<double> level{0.0};       // m, world height of the surface; set_body_surface may change it
    double depth = 0.0;                   // m
    SharedValue<bool> dry{false};         // wading sounds as paving; set_body_surface may change it
    std::vector<WaterPolygon> polygons;
    engine::geom::Rect2 rect;             // lon/lat bounds of the outer rings
};

using RingList = std::vector<engine::geom::Ring>;

struct WaterPiece {
    engine::geom::Ring polygon;                 // m, relative to the tile origin
    double level = 0.0;                         // m
    double depth = 0.0;                         // m
    const WaterBody* body = nullptr;
    std::shared_ptr<const RingList> rings;      // the body polygon's outer ring and the holes reaching the tile; shared by its pieces
    engine::geom::Rect2 rect;                   // the piece's bounds grown by 0.01 m
};

using WaterPieces = std::vector<WaterPiece>;

class WaterMap {
public:
    static constexpr double LOIRE_LEVEL = 3.0;  // m, the Loire's surface, and the level where there is no water
    static constexpr double SWIM_DEPTH = 1.2;   // m, least depth one swims in
    static constexpr std::string_view LANDMARK_BODIES = "way/383110658";  // drawn by a landmark of its own

    // Reads the water file and its mask. A missing file leaves the map uninitialised, with a warning.
    void load(const std::filesystem::path& water_file, const std::filesystem::path& mask_file);
    // From an already parsed document and mask pixels (two bytes a pixel: body = first + 256 × second).
    void load_from(const engine::io::Json& doc, int width, int height, std::vector<uint8_t> mask);

    [[nodiscard]] bool initialized() const { return initialized_; }
    [[nodiscard]] std::span<const WaterBody> bodies() const { return bodies_; }
    // The index in bodies() of the body `id`, -1 when there is none.
    [[nodiscard]] int body_index(std::string_view id) const;
    // Moves a body's surface to `level` and marks it dry or wet (the water mirror drains and
    // fills its own). Readers on any thread see the old or the new level, never a torn one.
    // Tile pieces already cut keep the level they were cut at. Main thread.
    void set_body_surface(int index, double level, bool dry);

    // nullptr where the mask shows no water.
    [[nodiscard]] const WaterBody* body_at_gps(double lon, double lat) const;
    [[nodiscard]] const WaterBody* body_at(glm::dvec3 position) const;
    [[nodiscard]] bool is_position_over_water(double x, double z) const;
    [[nodiscard]] bool is_over_water(glm::dvec3 position) const;
    // Over a body at least SWIM_DEPTH deep, below its level plus `margin`.
    [[nodiscard]] bool is_in_water(glm::dvec3 position, double margin = 0.5) const;
    // m, the body's level, LOIRE_LEVEL where there is none.
    [[nodiscard]] double water_level_at(glm::dvec3 position) const;
    // Bodies whose lon/lat bounds meet the world x/z rectangle's span (touching is not meeting).
    [[nodiscard]] std::vector<const WaterBody*> bodies_in(const engine::geom::Rect2& world_rect) const;
    // The ring in world x/z minus `origin`, its last point dropped when it repeats the first.
    [[nodiscard]] static engine::geom::Ring ring_to_local(std::span<const glm::dvec2> ring, glm::dvec2 origin);
    // The water pieces of the tile square at `origin` (world x/z of its corner), `size` m wide;
    // the same list on every call for the same tile.
    [[nodiscard]] std::shared_ptr<const WaterPieces> tile_water(glm::dvec2 origin, double size) const;
    // The first piece whose bounds and polygon hold the tile-local point; nullptr when none.
    [[nodiscard]] static const WaterPiece* piece_at(const WaterPieces& pieces, glm::dvec2 point);

private:
    [[nodiscard]] WaterPieces compute_tile(glm::dvec2 origin, double size) const;

    std::vector<WaterBody> bodies_;
    bool initialized_ = false;
    glm::dvec4 bbox_{0.0};          // west, south, east, north
    int mask_width_ = 0;
    int mask_height_ = 0;
    std::vector<uint8_t> mask_;     // two bytes a pixel, row 0 north
    double lon_step_ = 0.0;         // degrees a pixel
    double lat_step_ = 0.0;

    struct TileKey {
        double x, z, size;
        bool operator==(const TileKey&) const = default;
    };
    struct TileKeyHash {
        size_t operator()(const TileKey& k) const;
    };
    mutable std::mutex cache_lock_;
    mutable std::unordered_map<TileKey, std::shared_ptr<const WaterPieces>, TileKeyHash> cache_;
};

}  // namespace game
