#include "src/systems/tile_ground_shaper.h"

#include <algorithm>

#include "src/systems/landmark_exclusions.h"
#include "src/systems/ribbon_mesher.h"
#include "src/systems/terrain_mesher.h"

namespace game {
namespace {

using engine::map::TilePoint;
using engine::map::TileRing;

std::vector<glm::dvec2> points_of(std::span<const TilePoint> pts) {
    std::vector<glm::dvec2> out;
    out.reserve(pts.size());
    for (const TilePoint& p : pts) out.emplace_back(p.x, p.z);
    return out;
}

// Appends the arrays as indexed triangles with counter-clockwise fronts, in `colour` where the
// arrays carry none.
void append(engine::render::SurfaceArrays& out, const MeshArrays& arrays, glm::vec4 colour) {
    const engine::render::SurfaceArrays s = RibbonMesher::to_surface(arrays);
    const auto base = static_cast<uint32_t>(out.positions.size());
    out.positions.insert(out.positions.end(), s.positions.begin(), s.positions.end());
    out.normals.insert(out.normals.end(), s.normals.begin(), s.normals.end());
    if (s.colors.size() == s.positions.size()) out.colors.insert(out.colors.end(), s.colors.begin(), s.colors.end());
    else out.colors.insert(out.colors.end(), s.positions.size(), colour);
    for (uint32_t i = 0; i < s.positions.size(); ++i) out.indices.push_back(base + i);
}

glm::dvec2 xz(glm::dvec3 origin) { return {origin.x, origin.z}; }

}  // namespace

void TileGroundShaper::ground(engine::render::SurfaceArrays& out, float size, int cells, glm::dvec3 origin) const {
    const double s = size;
    const std::vector<glm::dvec2> square = {{0.0, 0.0}, {s, 0.0}, {s, s}, {0.0, s}};
    MeshArrays arrays;
    DrapeOptions options;
    options.origin = xz(origin);
    TerrainMesher::mesh_polygon(arrays, square, s / std::max(1, cells), options);
    // The ground cut out under a landmark gets its own floor, at the cut's level (underpasses
    // are drawn whole by their own builder).
    const engine::geom::Rect2 tile{xz(origin), xz(origin) + glm::dvec2(s)};
    for (const auto& cut : LandmarkExclusions::ground_cuts_in(tile)) {
        if (cut->underpass) continue;
        engine::geom::Ring local;
        for (const glm::dvec2 p : cut->polygon) local.push_back(p - xz(origin));
        const GroundFunction floor = [cut](glm::dvec2 w) { return LandmarkExclusions::cut_floor_at(*cut, w); };
        DrapeOptions on_floor;
        on_floor.origin = xz(origin);
        on_floor.height_fn = &floor;
        on_floor.use_cuts = false;
        for (const engine::geom::Ring& piece : engine::geom::intersection(square, local)) {
            if (engine::geom::signed_area(piece) > 0.0) TerrainMesher::mesh_polygon(arrays, piece, COVER_CELL, on_floor);
        }
    }
    append(out, arrays, glm::vec4(1.0F));
}

void TileGroundShaper::drape(engine::render::SurfaceArrays& out, const std::vector<TileRing>& rings, glm::dvec3 origin,
                             float lift, glm::vec4 colour) const {
    if (rings.empty()) return;
    std::vector<engine::geom::Ring> holes;
    for (size_t i = 1; i < rings.size(); ++i) holes.push_back(points_of(rings[i]));
    MeshArrays arrays;
    DrapeOptions options;
    options.origin = xz(origin);
    options.height_offset = lift;
    options.extra_holes = holes;
    TerrainMesher::mesh_polygon(arrays, points_of(rings.front()), COVER_CELL, options);
    append(out, arrays, colour);
}

RoadMeshProfile TileGroundShaper::road_profile(const engine::map::TileRoad& road, glm::dvec3 origin) {
    RoadMeshProfile p;
    p.points = RibbonMesher::subdivide(points_of(road.points), RibbonMesher::MAX_SEGMENT);
    if (p.points.size() < 2) return p;
    const bool on_bridge = (road.flags & engine::map::ROAD_BRIDGE) != 0;
    p.left.reserve(p.points.size());
    for (size_t j = 0; j < p.points.size(); ++j) {
        // The direction of travel at a point: along its neighbours.
        const glm::dvec2 along = p.points[std::min(j + 1, p.points.size() - 1)] - p.points[j > 0 ? j - 1 : 0];
        p.left.push_back(RibbonMesher::surface_height(p.points[j] + xz(origin), on_bridge, along));
    }
    p.right = p.left;
    return p;
}

void TileGroundShaper::road(engine::render::SurfaceArrays& out, const engine::map::TileRoad& road, glm::dvec3 origin,
                            float lift, glm::vec4 colour) const {
    const std::vector<glm::dvec2> centre = points_of(road.points);
    const double width = std::max(road.width, 1.0F);
    const bool on_bridge = (road.flags & engine::map::ROAD_BRIDGE) != 0;
    MeshArrays arrays;
    RoadMeshProfile profile = road_profile(road, origin);
    for (std::vector<double>* edge : {&profile.left, &profile.right}) {
        for (double& h : *edge) h += lift;
    }
    RibbonMesher::add_ribbon_edges(arrays, profile.points, width, profile.left, profile.right, colour);
    // Kerbs only off bridges: the deck builder lays its own sidewalks.
    const glm::vec4 paving(0.74F, 0.71F, 0.66F, 1.0F);
    for (const auto& [flag, side] : {std::pair{engine::map::ROAD_SIDEWALK_LEFT, 1.0}, std::pair{engine::map::ROAD_SIDEWALK_RIGHT, -1.0}}) {
        if (on_bridge || (road.flags & flag) == 0) continue;
        const std::vector<glm::dvec2> edge = RibbonMesher::offset_polyline(centre, side * (width + SIDEWALK_WIDTH) / 2.0);
        RibbonMesher::add_curb(arrays, edge, SIDEWALK_WIDTH, 0.0, lift + KERB_HEIGHT, {.origin = xz(origin), .color = paving});
    }
    append(out, arrays, colour);
}

}  // namespace game
