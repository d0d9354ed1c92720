/*
 * Builds the walls, roofs and shop-front records of one map tile's buildings. The build first sets
 * aside footprints that belong to landmarks, then removes repeated closing points, looks up what
 * is known of each remaining building, and assigns nearby shops to wall edges. Each footprint is
 * then styled and meshed into shared arrays, and the same shop assignment yields the front
 * records. Outlines and meshes are in the tile frame, while most lookups need world positions, so
 * the tile origin is added or removed at each crossing.
 */
#include "src/systems/tile_building_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/glm.hpp>

#include "engine/geom/polygon2d.h"
#include "engine/geom/triangulate.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/terrain_manager.h"
#include "src/systems/terrain_mesher.h"

namespace game {

namespace {

using NB = NantesBuildings;

// m, the least wall a measured roof may stand on; a lower one keeps the height the rules give.
constexpr double MIN_LIDAR_WALL = 2.0;

void append(engine::map::BuildingArrays& out, const BuildingArrays& in) {
    out.vertices.insert(out.vertices.end(), in.vertices.begin(), in.vertices.end());
    out.normals.insert(out.normals.end(), in.normals.begin(), in.normals.end());
    out.uvs.insert(out.uvs.end(), in.uvs.begin(), in.uvs.end());
    out.uv2s.insert(out.uv2s.end(), in.uv2s.begin(), in.uv2s.end());
    out.colors.insert(out.colors.end(), in.colors.begin(), in.colors.end());
    out.custom.insert(out.custom.end(), in.custom.begin(), in.custom.end());
}

// What one tile's buildings are built into, and the scratch the footprints share.
struct TileMeshes {
    BuildingArrays walls;
    BuildingArrays roofs;
    // `openings` and `lidar` are refilled for each footprint and kept here to reuse their memory,
    // while the two meshes above grow over the whole tile.
    std::vector<WallOpening> openings;
    std::vector<glm::dvec3> lidar;
};

// One footprint, decided and built: `outline` is its open outline in the tile frame.
void build_footprint(TileMeshes& m, const engine::map::BuildingFootprint& fp, std::span<const glm::dvec2> outline,
                     const TileBuildingLayer::Lookups& l, const EdgeShops* shops, glm::dvec2 origin) {
    using T = NB::Typology;
    if (outline.size() < 3) return;
    // Outlines may wind either way, so the sign is dropped.
    const double area = std::abs(engine::geom::signed_area(outline));
    // One inner point stands for the whole building: the distance to the centre and the island and
    // heritage tests are made there, in degrees.
    const glm::dvec2 gps = TerrainManager::world_to_gps(TileBuildingLayer::inner_point(outline) + origin);
    const T t = NB::typology_bdtopo(l.bd, fp.kind, fp.levels, area, NB::distance_to_center(gps));
    const auto ti = static_cast<std::size_t>(t);
    static const engine::io::Json no_tags = engine::io::Json::object();
    const engine::io::Json& tags = l.tags != nullptr ? *l.tags : no_tags;
    const NB::Style style = NB::facade_style(tags, l.bd, t, fp.levels, NB::on_island(gps), fp.variation,
                                             NB::in_heritage_centre(gps));
    const NB::Roof roof = NB::roof_for(tags, l.bd, t, style);
    const glm::vec4 wall_colour = NB::wall_colour(tags, style, fp.variation);
    const glm::vec4 roof_colour = NB::roof_colour(tags, roof);
    const double base = fp.base;
    double eaves = base + NB::wall_height(t, fp.levels);

    // A measured roof: the walls rise to its lowest point so that it sits on them.
    m.lidar.clear();
    if (l.lidar != nullptr && !l.lidar->tris.empty()) {
        double low = std::numeric_limits<double>::max();
        for (const glm::dvec3& v : l.lidar->tris) {
            // Measured vertices are in world coordinates: x and z go to the tile frame, and the
            // height stays absolute. origin.y holds world z.
            m.lidar.emplace_back(v.x - origin.x, v.y, v.z - origin.y);
            low = std::min(low, v.y);
        }
        // With base 12 and a lowest point at 17.5 the walls become 5.5 m high; a lowest point at
        // 13 would leave 1 m, so the eaves computed from the levels stay.
        if (low - base >= MIN_LIDAR_WALL) eaves = low;
    }

    WallOptions options;
    options.custom = NB::facade_custom(style, NB::GROUND_FLOOR[ti], NB::UPPER_FLOOR[ti]);
    options.shops = shops;
    double walls_from = base;
    PostSettings posts;
    bool with_posts = false;
    m.openings.clear();
    if (l.whole != nullptr) {
        using K = BuildingPassages::Kind;
        // A whole building over a passage: a roof on posts has no walls; a block over a street or
        // raised on posts has its walls from the passage's ceiling up, and a ceiling under it.
        const double ceiling = fp.passage_ceiling(l.whole->mh, l.whole->ml);
        // The clamp keeps the ceiling between base and eaves: base 10, eaves 22 and a ceiling at
        // 14.5 give walls from 14.5 to 22. For a ROOF the start equals the eaves, so the wall step
        // below adds nothing.
        walls_from = l.whole->kind == K::ROOF ? eaves : std::clamp(ceiling, base, eaves);
        with_posts = l.whole->kind != K::BRIDGE;
        posts.bottom = fp.ground;
        posts.top = walls_from;
        posts.base = base;
        if (walls_from > fp.ground) NantesBuildingRoofs::add_ceiling(m.roofs, outline, walls_from);
        options.foundation = 0.0;
    } else {
        // look_up filled `ceilings` in the order of `openings`, so index k pairs an opening with
        // its ceiling.
        for (std::size_t k = 0; k < l.openings.size(); ++k) m.openings.push_back({l.openings[k].poly, l.ceilings[k]});
        options.openings = m.openings;
    }
    if (eaves > walls_from) {
        NantesBuildingWalls::add_walls(m.walls, outline, walls_from, eaves - walls_from, wall_colour, options);
    }
    if (!m.openings.empty()) {
        OpeningSideLook look;
        look.color = wall_colour;
        look.custom = options.custom;
        NantesBuildingWalls::add_opening_sides(m.walls, m.roofs, outline, base, m.openings, look);
    }
    if (with_posts && posts.top > posts.bottom) {
        posts.color = wall_colour;
        posts.custom = options.custom;
        (void)NantesBuildingWalls::add_posts(m.walls, outline, posts);
    }

    // A measured roof wins over the chosen style. Otherwise a mansard needs the ANCIEN typology
    // and a roof that is not FLAT; the remaining cases get a flat roof at the eaves.
    if (!m.lidar.empty()) {
        LidarRoofs::add_roof_mesh(m.roofs, m.lidar, roof_colour);
    } else if (t == T::ANCIEN && roof != NB::Roof::FLAT) {
        MansardSettings mansard;
        mansard.pans = roof_colour;
        (void)NantesBuildingRoofs::add_mansard(m.roofs, m.roofs, outline, eaves, mansard);
    } else {
        NantesBuildingRoofs::add_flat_roof(m.roofs, outline, eaves, roof_colour);
    }
}

}  // namespace

// Tries the mean of the corners, then triangle centres. The L (0,0), (10,0), (10,2), (2,2),
// (2,10), (0,10) has its mean at (4,4), in the notch, so the centre of one of its triangles is
// returned instead. An empty outline gives (0,0), and if no centre passes the mean is kept.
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

// Two frames are in use: attributes, tags and measured roofs go by world position, while passages
// take the tile outline with its origin. `world` is the caller's buffer, emptied here so that a
// loop over footprints can reuse it.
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
    // Widened so that a shop standing just outside the outlines is still offered to their walls.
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

// The size test guarantees that at least three points remain after the last is dropped. The
// comparison is exact, and the result is a view of the caller's points, not a copy.
std::span<const glm::dvec2> TileBuildingLayer::open_outline(std::span<const glm::dvec2> outline) {
    // Some tile outlines close on their first point; the builders take it as an edge of no length
    // and a corner the mansard's inset refuses.
    if (outline.size() > 3 && outline.back() == outline.front()) return outline.first(outline.size() - 1);
    return outline;
}

float TileBuildingLayer::front_gain(int shop_kind) {
    switch (shop_kind) {
        case BuildingTags::SHOP_RETAIL: return 1.0F;
        case BuildingTags::SHOP_FOOD: return 1.0F;
        case BuildingTags::SHOP_OFFICE: return 0.45F;
        default: return 0.0F;
    }
}

bool TileBuildingLayer::front_is_lit(glm::dvec2 world) {
    // A hash of the position with no stored state: the same front gets the same answer at each
    // rebuild. Subtracting the floor brings it into 0 to 1, negative values included: -3.25
    // becomes 0.75.
    const double v = std::sin(world.x * 12.9898 + world.y * 78.233) * 43758.5453;
    return v - std::floor(v) <= FRONT_LIT_SHARE;
}

void TileBuildingLayer::front_records(std::vector<float>& out, std::span<const engine::geom::Ring> outlines,
                                      const ShopAssignment& shops, glm::dvec2 origin, const FrontGround& ground) {
    for (const auto& [building, edges] : shops) {
        if (building < 0 || static_cast<std::size_t>(building) >= outlines.size()) continue;
        const engine::geom::Ring& ring = outlines[static_cast<std::size_t>(building)];
        if (ring.size() < 3) continue;
        for (const auto& [edge, range] : edges) {
            const float gain = front_gain(range.kind);
            if (gain <= 0.0F || edge < 0 || static_cast<std::size_t>(edge) >= ring.size()) continue;
            if (range.to - range.from < FRONT_MIN_LENGTH) continue;
            const glm::dvec2 a = ring[static_cast<std::size_t>(edge)];
            // The modulo closes the ring: edge 3 of a four-corner outline runs from corner 3 back
            // to corner 0.
            const glm::dvec2 b = ring[(static_cast<std::size_t>(edge) + 1) % ring.size()];
            const double length = glm::length(b - a);
            if (length < FRONT_MIN_LENGTH) continue;
            // May be turned round below. An edge heading east has north on its left; on a
            // building's south wall that is indoors, so the direction becomes west and its left
            // faces south. The middle point does not move.
            glm::dvec2 dir = (b - a) / length;
            // `from` and `to` are distances along the edge: 1 to 7 gives a middle at 4 and, in the
            // record, a half length of 3.
            const glm::dvec2 mid = a + dir * (0.5 * (range.from + range.to));
            // The left of the direction (x east, z south, seen from above: (z, −x)) must point
            // out of the building: a point just to the left that lies inside turns it round.
            if (engine::geom::point_in_polygon(ring, mid + glm::dvec2(dir.y, -dir.x) * FRONT_INSIDE_TEST)) dir = -dir;
            const glm::dvec2 world = origin + mid;
            if (!front_is_lit(world)) continue;
            // The ground is read out in front of the wall, on the side just found, not under the
            // building.
            const glm::dvec2 street = world + glm::dvec2(dir.y, -dir.x) * FRONT_GROUND_OUT;
            const double y = ground ? ground(street) : TerrainMesher::height_at(street);
            // A record is seven floats, in this order: world x, ground height, world z, direction
            // x and z, half length, gain. Readers must step through the array by seven.
            out.insert(out.end(), {static_cast<float>(world.x), static_cast<float>(y), static_cast<float>(world.y),
                                   static_cast<float>(dir.x), static_cast<float>(dir.y),
                                   static_cast<float>(0.5 * (range.to - range.from)), gain});
        }
    }
}

void TileBuildingLayer::build(engine::map::BuildingLayerResult& out,
                              std::span<const engine::map::BuildingFootprint> footprints, glm::dvec3 origin) const {
    const glm::dvec2 o(origin.x, origin.z);
    // A building whose inner point lies in a landmark's footprint is the landmark's own block:
    // the landmark's model stands there instead.
    std::vector<engine::map::BuildingFootprint> open;
    open.reserve(footprints.size());
    for (const engine::map::BuildingFootprint& fp : footprints) {
        // Tested before the lookups, so a landmark's own blocks take no shops and no index in
        // `open`.
        if (fp.outline.size() >= 3 && LandmarkExclusions::contains(inner_point(fp.outline) + o)) {
            if (fp.source) out.left_out.push_back(fp.source->id);
            continue;
        }
        open.push_back(fp);
    }
    std::vector<engine::geom::Ring> outlines;
    outlines.reserve(open.size());
    for (engine::map::BuildingFootprint& fp : open) {
        // Must come before the copy and the shop assignment: edge numbers refer to the outline
        // without its repeated closing point, and both build_footprint and front_records rely on
        // that numbering.
        fp.outline = open_outline(fp.outline);
        outlines.emplace_back(fp.outline.begin(), fp.outline.end());
    }
    TileLookups found;
    look_up_tile(found, open, o);
    // Shops were queried in world coordinates but the outlines are in the tile frame, so they are
    // moved there before being matched to walls.
    for (BuildingTags::Shop& s : found.shops) s.pos -= o;
    const ShopAssignment shops = NantesBuildingWalls::assign_shops(outlines, found.shops);

    TileMeshes meshes;
    for (std::size_t i = 0; i < open.size(); ++i) {
        // The index i means the same building in `open`, `outlines`, `found.buildings` and the
        // shop map; a building with no entry there gets a null shop list.
        const auto own = shops.find(static_cast<int>(i));
        build_footprint(meshes, open[i], open[i].outline, found.buildings[i], own != shops.end() ? &own->second : nullptr, o);
    }
    append(out.walls, meshes.walls);
    append(out.roofs, meshes.roofs);
    front_records(out.fronts, outlines, shops, o);
}

std::shared_ptr<engine::Material> TileBuildingLayer::material() const { return material_ ? material_() : nullptr; }

}  // namespace game
