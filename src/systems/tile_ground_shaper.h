#pragma once
// TileGroundShaper: how the game lays a tile's ground. The terrain is draped with the ground
// cuts left out (underpass trenches, landmark pits), ground covers are draped over it, and roads
// are level ribbons that climb onto the bridge decks they run along, with kerbs on the sides
// that have a sidewalk. Worker threads call it, several at once.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/map/tile_mesher.h"
#include "src/systems/ribbon_mesher.h"

namespace game {

class CarriagewayCover;

// A road's centre line as it is laid: tile-local points no more than 4 m apart, and the heights of
// its left and right edges at each (m, without the road's lift).
struct RoadMeshProfile {
    std::vector<glm::dvec2> points;
    std::vector<double> left;
    std::vector<double> right;
};

class TileGroundShaper : public engine::map::GroundShaper {
public:
    // The material of a ground layer ("Roads", "Pedestrians" ...), or null for the map's own.
    using MaterialSource = std::function<std::shared_ptr<engine::Material>(std::string_view layer)>;

    TileGroundShaper() = default;
    explicit TileGroundShaper(MaterialSource material) : material_(std::move(material)) {}

    // The profile the carriageway is drawn with, and stood on by the walkable surface index.
    [[nodiscard]] static RoadMeshProfile road_profile(const engine::map::TileRoad& road, glm::dvec3 origin);

    static constexpr double COVER_CELL = 8.0;       // m, draping grid of ground covers
    static constexpr double SIDEWALK_WIDTH = 2.0;   // m
    static constexpr double KERB_HEIGHT = 0.12;     // m, sidewalk above the carriageway
    static constexpr double KERB_RUN = 0.15;        // m, how far the collider's kerb leans out
    static inline const glm::vec4 PAVING{0.74F, 0.71F, 0.66F, 1.0F};

    // The sidewalks of a road's sides that have one, as drawn: each sidewalk's level top and its
    // kerb face towards the carriageway, on the edge heights of `profile`; the kerb's foot lies
    // `face_run` m out into the carriageway, over an upright riser reaching `face_drop` m lower.
    // With `others`, the kerb and its sidewalk (laid as quads) leave out the stretches that stand
    // on another road's carriageway (`self` is the road's index in the tile). Nothing on bridges
    // (their decks lay their own).
    static void add_kerbs(MeshArrays& out, const engine::map::TileRoad& road, const RoadMeshProfile& profile,
                          double face_drop, double face_run, glm::vec4 paving, const CarriagewayCover* others = nullptr,
                          size_t self = 0);
    // The tile's kerbs and sidewalks as triangles (tile-local, three points each) for its world
    // collider, where roads are drawn `lift` m above the ground: a wheel rides up the kerb.
    [[nodiscard]] static std::vector<glm::vec3> kerb_faces(const engine::map::TileData& data, glm::dvec3 origin, float lift);

    bool ground(engine::render::SurfaceArrays& out, float size, int cells, glm::dvec3 origin, glm::vec4 colour) const override;
    void drape(engine::render::SurfaceArrays& out, const std::vector<engine::map::TileRing>& rings,
               engine::map::AreaKind kind, glm::dvec3 origin, float lift, glm::vec4 colour) const override;
    void road(engine::render::SurfaceArrays& out, const engine::map::TileRoad& road, glm::dvec3 origin,
              float lift, glm::vec4 colour) const override;
    [[nodiscard]] std::shared_ptr<engine::Material> material(std::string_view layer) const override {
        return material_ ? material_(layer) : nullptr;
    }

private:
    MaterialSource material_;
};

}  // namespace game
