#pragma once
// TileGroundShaper: how the game lays a tile's ground. The terrain is draped with the ground
// cuts left out (underpass trenches, landmark pits), ground covers are draped over it, and roads
// are level ribbons that climb onto the bridge decks they run along, with kerbs on the sides
// that have a sidewalk. Worker threads call it, several at once.

#include "engine/map/tile_mesher.h"

namespace game {

class TileGroundShaper : public engine::map::GroundShaper {
public:
    static constexpr double COVER_CELL = 8.0;       // m, draping grid of ground covers
    static constexpr double SIDEWALK_WIDTH = 2.0;   // m
    static constexpr double KERB_HEIGHT = 0.12;     // m, sidewalk above the carriageway

    void ground(engine::render::SurfaceArrays& out, float size, int cells, glm::dvec3 origin) const override;
    void drape(engine::render::SurfaceArrays& out, const std::vector<engine::map::TileRing>& rings,
               glm::dvec3 origin, float lift, glm::vec4 colour) const override;
    void road(engine::render::SurfaceArrays& out, const engine::map::TileRoad& road, glm::dvec3 origin,
              float lift, glm::vec4 colour) const override;
};

}  // namespace game
