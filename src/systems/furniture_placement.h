#pragma once
// FurniturePlacement: where the street furniture of one map tile may stand. Built from the
// tile's data (building outlines, road centre lines with their widths, tracks), it nudges each
// candidate item off fixed obstacles, tracks and the carriageway, and drops the items still on
// a road or a track, in or against a building, or on another item. One index per tile, used by
// one worker thread.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/map/tile_data.h"
#include "src/systems/cell_grid.h"

namespace game {

// The clearance kept round a tile's tracks: discs must stay `half_width` from each track line.
class TrackClearance {
public:
    void add_track(std::span<const glm::dvec2> line, double half_width);
    [[nodiscard]] bool empty() const { return a_.empty(); }
    // How deep a disc of `radius` at `p` reaches into the clearance; 0 or less when clear.
    [[nodiscard]] double overlap(glm::dvec2 p, double radius) const;
    // The nearest point found at which the disc is clear; infinite when there is none.
    [[nodiscard]] glm::dvec2 cleared(glm::dvec2 p, double radius) const;

private:
    std::vector<glm::dvec2> a_, b_;
    std::vector<double> half_;
};

class FurniturePlacement {
public:
    static constexpr double CELL = 32.0;
    static constexpr double ITEM_CELL = 4.0;
    // An outline or segment whose rectangle touches more cells than this is entered in none.
    static constexpr double MAX_CELLS = 900.0;
    static constexpr double ROAD_MARGIN = 0.01;      // m beyond the carriageway's edge
    static constexpr double OBSTACLE_MARGIN = 0.05;  // m beyond a fixed obstacle
    static constexpr int ROAD_PASSES = 3;

    struct Item {
        glm::dvec2 pos{0.0};
        std::uint32_t tag = 0;  // the caller's own
    };
    struct Obstacle {
        glm::dvec2 pos{0.0};
        double radius = 0.0;
    };
    struct Result {
        int moved = 0;
        int in_building = 0;
        int overlap = 0;
        std::vector<Item> kept;  // in input order, their positions updated
    };
    using RadiusOf = std::function<double(const Item&)>;

    // The index of one tile: its buildings' outer outlines, its roads off bridges, and `tracks`.
    [[nodiscard]] static FurniturePlacement from_data(const engine::map::TileData& data, TrackClearance tracks = {});

    [[nodiscard]] bool in_building(glm::dvec2 p, double radius = 0.0) const;
    [[nodiscard]] double roadway_overlap(glm::dvec2 p, double radius = 0.0) const;
    [[nodiscard]] glm::dvec2 out_of_roadway(glm::dvec2 p, double radius) const;
    // Earlier items win a clash against later ones.
    [[nodiscard]] Result place(std::span<const Item> items, const RadiusOf& radius_of,
                               std::span<const Obstacle> obstacles = {}) const;

    std::vector<std::vector<glm::dvec2>> buildings;
    std::vector<engine::geom::Rect2> building_boxes;
    CellGrid building_cells{CELL};
    std::vector<glm::dvec2> road_a, road_b;
    std::vector<float> road_half;
    CellGrid road_cells{CELL};
    TrackClearance tracks;
};

}  // namespace game
