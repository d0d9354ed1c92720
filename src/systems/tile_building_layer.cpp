#include "src/systems/tile_building_layer.h"

#include <glm/glm.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/geom/triangulate.h"

namespace game {

glm::dvec2 TileBuildingLayer::inner_point(std::span<const glm::dvec2> outline) {
    if (outline.empty()) return glm::dvec2(0.0);
    glm::dvec2 mean(0.0);
    for (const glm::dvec2 p : outline) mean += p;
    mean /= static_cast<double>(outline.size());
    if (outline.size() < 3 || engine::geom::point_in_polygon(outline, mean)) return mean;
    // A bent outline (an L, a U) whose mean falls outside it.
    std::vector<glm::vec2> pts;
    pts.reserve(outline.size());
    for (const glm::dvec2 p : outline) pts.emplace_back(p);
    std::vector<uint32_t> idx;
    std::vector<uint32_t> rem;
    engine::geom::triangulate(pts, 0, idx, rem);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        const glm::dvec2 c = (outline[idx[t]] + outline[idx[t + 1]] + outline[idx[t + 2]]) / 3.0;
        if (engine::geom::point_in_polygon(outline, c)) return c;
    }
    return mean;
}

void TileBuildingLayer::look_up(Lookups& out, const engine::map::BuildingFootprint& fp, glm::dvec2 origin,
                                std::vector<glm::dvec2>& world) {
    world.clear();
    for (const glm::dvec2 p : fp.outline) world.push_back(p + origin);
    const glm::dvec2 inner = inner_point(fp.outline) + origin;
    out.bd = world.empty() ? BdTopoAttributes{} : BdTopoIndex::lookup_footprint(world, inner);
    out.tags = &BuildingTags::lookup(inner);
    out.lidar = LidarRoofs::lookup(inner);
    out.whole = BuildingPassages::whole_for(fp.outline, origin);
    out.openings = BuildingPassages::openings_for(fp.outline, origin);
    out.ceilings.clear();
    for (const BuildingPassages::Opening& o : out.openings) out.ceilings.push_back(fp.passage_ceiling(o.mh, o.ml));
}

std::vector<BuildingTags::Shop> TileBuildingLayer::shops_near(std::span<const engine::map::BuildingFootprint> footprints,
                                                              glm::dvec2 origin) {
    engine::geom::Rect2 area;
    for (const engine::map::BuildingFootprint& fp : footprints) {
        for (const glm::dvec2 p : fp.outline) area.expand(p + origin);
    }
    if (area.is_empty()) return {};
    area.min -= glm::dvec2(SHOP_REACH);
    area.max += glm::dvec2(SHOP_REACH);
    return BuildingTags::shops_in(area);
}

void TileBuildingLayer::look_up_tile(TileLookups& out, std::span<const engine::map::BuildingFootprint> footprints,
                                     glm::dvec2 origin) {
    out.shops = shops_near(footprints, origin);
    out.buildings.resize(footprints.size());
    std::vector<glm::dvec2> world;
    world.reserve(64);
    for (size_t i = 0; i < footprints.size(); ++i) look_up(out.buildings[i], footprints[i], origin, world);
}

void TileBuildingLayer::build(engine::map::BuildingLayerResult& out,
                              std::span<const engine::map::BuildingFootprint> footprints, glm::dvec3 origin) const {
    TileLookups found;
    look_up_tile(found, footprints, glm::dvec2(origin.x, origin.z));
    for (const engine::map::BuildingFootprint& fp : footprints) {
        engine::map::add_box_building(out, fp, engine::map::building_colour(*fp.source));
    }
}

}  // namespace game
