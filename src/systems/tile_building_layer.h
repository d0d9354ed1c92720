#pragma once
// TileBuildingLayer: the game's building layer of the map. For each footprint of a tile it looks
// up, in this order, the BD TOPO attributes, the façade tags, the lidar roof and the passages of
// the building; then it decides the building with NantesBuildings (typology, style, roof,
// colours, height, façade values), places the tile's shop fronts, and builds the walls cut
// around the passages, the passages' sides and ceilings, posts under buildings raised on them,
// and the roof: the lidar roof when one was measured, a mansard on an old pitched building, else
// a flat roof. It gives the map the walls and roofs records and the tile's lit shop-front records.
// A footprint whose inner point lies in a landmark's footprint (`LandmarkExclusions`) is left
// out: the landmark's own model stands there.
//
// Worker threads, several tiles at once: the tables load once under their own locks and are
// only read afterwards.

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/io/json_file.h"
#include "engine/map/building_layer.h"
#include "src/systems/bdtopo_index.h"
#include "src/systems/building_passages.h"
#include "src/systems/building_tags.h"
#include "src/systems/lidar_roofs.h"
#include "src/systems/nantes_building_walls.h"

namespace game {

class TileBuildingLayer : public engine::map::BuildingLayer {
public:
    using MaterialSource = std::function<std::shared_ptr<engine::Material>()>;

    TileBuildingLayer() = default;
    // `material` gives the material the buildings draw with (the façade material), asked when
    // the map makes its materials; null or giving null leaves the map's own.
    explicit TileBuildingLayer(MaterialSource material) : material_(std::move(material)) {}

    // What the tables say of one footprint.
    struct Lookups {
        BdTopoAttributes bd;                                   // empty when no BD TOPO building matches
        const engine::io::Json* tags = nullptr;                // the façade attribute map (an empty map for none)
        const LidarRoof* lidar = nullptr;                      // nullptr without a measured roof
        const BuildingPassages::Entry* whole = nullptr;        // the whole-building passage, or nullptr
        std::vector<BuildingPassages::Opening> openings;       // tile coordinates
        std::vector<float> ceilings;                           // world height of each opening's ceiling
    };

    // What the tables say of a tile's buildings: the shop points near them, and one Lookups per
    // footprint, in the footprints' order.
    struct TileLookups {
        std::vector<BuildingTags::Shop> shops;
        std::vector<Lookups> buildings;
    };

    // Metres around the tile's footprints within which shop points are gathered for their façades.
    static constexpr double SHOP_REACH = 6.0;

    // A point inside the outline: the mean of its points when that lies inside, else the centre of
    // the first of its triangles whose centre does.
    [[nodiscard]] static glm::dvec2 inner_point(std::span<const glm::dvec2> outline);
    // The lookups of one footprint of the tile whose world corner is `origin` (x, z); `world` is
    // scratch for the outline moved into the world.
    static void look_up(Lookups& out, const engine::map::BuildingFootprint& footprint, glm::dvec2 origin,
                        std::vector<glm::dvec2>& world);

    // The shop points that may attach to the footprints' façades (world x, z).
    [[nodiscard]] static std::vector<BuildingTags::Shop> shops_near(std::span<const engine::map::BuildingFootprint> footprints,
                                                                    glm::dvec2 origin);

    // Every lookup of the tile whose world corner is `origin` (x, z).
    static void look_up_tile(TileLookups& out, std::span<const engine::map::BuildingFootprint> footprints,
                             glm::dvec2 origin);

    // Values of a lit shop-front record: world x, ground height, world z of the front's middle;
    // the edge's unit direction (x, z), turned so that its left points out of the building; half
    // the front's length; the gain.
    static constexpr std::size_t FRONT_STRIDE = 7;
    // The gain of a shop code's front: retail and food 1, offices 0.45, none for the others.
    [[nodiscard]] static float front_gain(int shop_kind);

    // The outline without a closing point that repeats its first one.
    [[nodiscard]] static std::span<const glm::dvec2> open_outline(std::span<const glm::dvec2> outline);

    // Fronts shorter than this (their range or their edge) throw no glow, m.
    static constexpr double FRONT_MIN_LENGTH = 0.5;
    // How far to the left of a front's middle the inside test looks, and how far out its ground
    // height is read, m.
    static constexpr double FRONT_INSIDE_TEST = 0.4;
    static constexpr double FRONT_GROUND_OUT = 1.5;
    // The share of fronts lit at night, the same ones every time.
    static constexpr double FRONT_LIT_SHARE = 0.85;
    // Whether the front whose middle stands at that world x, z is lit (a hash of the place).
    [[nodiscard]] static bool front_is_lit(glm::dvec2 world);
    // The ground height at a world x, z; the terrain's when none is given.
    using FrontGround = std::function<double(glm::dvec2)>;
    // The tile's lit shop-front records from the outlines (tile frame) and the shop fronts
    // assigned to them, appended to `out`: for each building in the map's order, each front of
    // a glowing shop code at least 0.5 m long on an edge at least 0.5 m long, its direction
    // turned to face the street, unless its place's hash keeps it dark; its ground is read
    // 1.5 m out in the street. Runs on the building workers.
    static void front_records(std::vector<float>& out, std::span<const engine::geom::Ring> outlines,
                              const ShopAssignment& shops, glm::dvec2 origin, const FrontGround& ground = {});

    void build(engine::map::BuildingLayerResult& out, std::span<const engine::map::BuildingFootprint> footprints,
               glm::dvec3 origin) const override;
    [[nodiscard]] std::shared_ptr<engine::Material> material() const override;

private:
    MaterialSource material_;
};

}  // namespace game
