#include "src/systems/tile_ground_shaper.h"

#include <algorithm>

#include "src/systems/carriageway_cover.h"
#include "src/systems/ground_surfaces.h"
#include "src/systems/landmark_exclusions.h"
#include "src/systems/quay_walls.h"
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

// Appends the arrays' vertices from `first` up to `last` (to the end when 0) as indexed triangles
// with counter-clockwise fronts (each triangle's last two vertices swap), in `colour` where the
// arrays carry none, each colour's alpha the ground shader's paving code `paving`.
void append(engine::render::SurfaceArrays& out, const MeshArrays& arrays, glm::vec4 colour, float paving,
            size_t first = 0, size_t last = 0) {
    const size_t end = last == 0 ? arrays.vertices.size() : std::min(last, arrays.vertices.size());
    const size_t n = end - end % 3;
    const bool coloured = arrays.colors.size() == arrays.vertices.size();
    const bool with_normals = arrays.normals.size() == arrays.vertices.size();
    const auto base = static_cast<uint32_t>(out.positions.size());
    for (size_t t = first - first % 3; t < n; t += 3) {
        for (const size_t i : {t, t + 2, t + 1}) {
            out.positions.push_back(arrays.vertices[i]);
            out.normals.push_back(with_normals ? arrays.normals[i] : glm::vec3(0.0F, 1.0F, 0.0F));
            glm::vec4 c = coloured ? arrays.colors[i] : colour;
            c.a = paving;
            out.colors.push_back(c);
        }
    }
    const auto count = static_cast<uint32_t>(out.positions.size()) - base;
    for (uint32_t i = 0; i < count; ++i) out.indices.push_back(base + i);
}

glm::dvec2 xz(glm::dvec3 origin) { return {origin.x, origin.z}; }

}  // namespace

bool TileGroundShaper::ground(engine::render::SurfaceArrays& out, float size, int cells, glm::dvec3 origin, glm::vec4 colour) const {
    const double s = size;
    const engine::geom::Rect2 tile{xz(origin), xz(origin) + glm::dvec2(s)};
    const GroundCutList cuts = LandmarkExclusions::ground_cuts_in(tile);
    // Along quay walls the coarse grid would stand above the river bed, under the swimmers.
    const bool quays = QuayWalls::has_walls_in(tile);
    // Most tiles have nothing cut out of them: the built-in indexed grid serves.
    if (cuts.empty() && !quays) return false;
    const std::vector<glm::dvec2> square = {{0.0, 0.0}, {s, 0.0}, {s, s}, {0.0, s}};
    MeshArrays arrays;
    DrapeOptions options;
    options.origin = xz(origin);
    const double cell = s / std::max(1, cells);
    TerrainMesher::mesh_polygon(arrays, square, quays ? std::min(cell, QuayWalls::GROUND_CELL) : cell, options);
    // The ground cut out under a landmark gets its own floor, at the cut's level (underpasses
    // are drawn whole by their own builder).
    for (const auto& cut : cuts) {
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
    append(out, arrays, colour, 1.0F);
    return true;
}

void TileGroundShaper::drape(engine::render::SurfaceArrays& out, const std::vector<TileRing>& rings,
                             engine::map::AreaKind kind, glm::dvec3 origin, float lift, glm::vec4 colour) const {
    if (rings.empty()) return;
    std::vector<engine::geom::Ring> holes;
    for (size_t i = 1; i < rings.size(); ++i) holes.push_back(points_of(rings[i]));
    MeshArrays arrays;
    DrapeOptions options;
    options.origin = xz(origin);
    options.height_offset = lift;
    options.extra_holes = holes;
    TerrainMesher::mesh_polygon(arrays, points_of(rings.front()), COVER_CELL, options);
    const std::string_view layer = GroundSurfaces::area_layer(kind);
    const bool green = layer == "pelouse";
    append(out, arrays, colour,
           GroundSurfaces::vertex_code(layer, green ? GroundSurfaces::Ground::green : GroundSurfaces::Ground::square));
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

void TileGroundShaper::add_kerbs(MeshArrays& out, const engine::map::TileRoad& road, const RoadMeshProfile& profile,
                                 double face_drop, double face_run, glm::vec4 paving, const CarriagewayCover* others, size_t self) {
    const std::vector<glm::dvec2>& pts = profile.points;
    if (pts.size() < 2 || (road.flags & engine::map::ROAD_BRIDGE) != 0) return;
    const double width = std::max(road.width, 1.0F);
    const std::vector<glm::dvec2> side_of = RibbonMesher::side_vectors(pts);
    std::vector<double> tops(pts.size());
    std::vector<glm::dvec2> pieces;
    for (const auto& [flag, sign] : {std::pair{engine::map::ROAD_SIDEWALK_LEFT, 1.0}, std::pair{engine::map::ROAD_SIDEWALK_RIGHT, -1.0}}) {
        if ((road.flags & flag) == 0) continue;
        const double side = sign;  // a plain copy, for the lambdas below
        const std::vector<double>& edge_heights = side > 0.0 ? profile.left : profile.right;
        for (size_t j = 0; j < pts.size(); ++j) tops[j] = edge_heights[j] + KERB_HEIGHT;
        if (!others) {
            const std::vector<glm::dvec2> walk = RibbonMesher::offset_polyline(pts, side * (width + SIDEWALK_WIDTH) / 2.0);
            RibbonMesher::add_ribbon_edges(out, walk, SIDEWALK_WIDTH, tops, tops, paving);
        }
        for (size_t j = 0; j + 1 < pts.size(); ++j) {
            const auto at = [&](size_t k, double across) { return pts[k] + side_of[k] * (side * across); };
            const glm::dvec2 e1 = at(j, width / 2.0), e2 = at(j + 1, width / 2.0);
            const glm::dvec2 f1 = at(j, width / 2.0 - face_run), f2 = at(j + 1, width / 2.0 - face_run);
            const glm::dvec2 o1 = at(j, width / 2.0 + SIDEWALK_WIDTH), o2 = at(j + 1, width / 2.0 + SIDEWALK_WIDTH);
            glm::dvec2 facing = -(side_of[j] + side_of[j + 1]) * side;
            if (glm::length(facing) > 1e-9) facing = glm::normalize(facing);
            const glm::vec3 n(static_cast<float>(facing.x), 0.0F, static_cast<float>(facing.y));
            // Each quad wound so that it looks at the carriageway (or up) once turned for the
            // renderer.
            const auto quad = [&out, n, paving](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
                const glm::vec3 look = glm::abs(n.x) + glm::abs(n.z) > 0.0F ? n : glm::vec3(0.0F, 1.0F, 0.0F);
                if (glm::dot(glm::cross(b - a, c - a), look) > 0.0F) out.vertices.insert(out.vertices.end(), {a, c, b, a, d, c});
                else out.vertices.insert(out.vertices.end(), {a, b, c, a, c, d});
                out.normals.insert(out.normals.end(), 6, n);
                out.uvs.insert(out.uvs.end(), 6, glm::vec2(0.0F));
                out.colors.insert(out.colors.end(), 6, paving);
            };
            // The stretches of this segment that stand on no other carriageway: all of it for the
            // drawn kerbs.
            pieces.clear();
            if (others) others->free_stretches(pieces, {e1, e2, f1, f2, o1, o2}, self);
            else pieces.emplace_back(0.0, 1.0);
            for (const glm::dvec2 piece : pieces) {
                const auto point = [&](glm::dvec2 p1, glm::dvec2 p2, double h1, double h2, double t) {
                    const glm::dvec2 q = glm::mix(p1, p2, t);
                    return glm::vec3(static_cast<float>(q.x), static_cast<float>(glm::mix(h1, h2, t)), static_cast<float>(q.y));
                };
                const double ha = edge_heights[j], hb = edge_heights[j + 1], ta = tops[j], tb = tops[j + 1];
                const glm::vec3 a = point(f1, f2, ha, hb, piece.x), b = point(f1, f2, ha, hb, piece.y);
                const glm::vec3 c = point(e1, e2, ta, tb, piece.y), d = point(e1, e2, ta, tb, piece.x);
                // The upright riser below the carriageway's heights, then the kerb itself from
                // the riser's top to the sidewalk's edge.
                if (face_drop > 0.0) {
                    quad(point(f1, f2, ha - face_drop, hb - face_drop, piece.x), point(f1, f2, ha - face_drop, hb - face_drop, piece.y), b, a);
                }
                quad(a, b, c, d);
                if (others) quad(d, c, point(o1, o2, ta, tb, piece.y), point(o1, o2, ta, tb, piece.x));
            }
        }
    }
}

void TileGroundShaper::road(engine::render::SurfaceArrays& out, const engine::map::TileRoad& road, glm::dvec3 origin,
                            float lift, glm::vec4 colour) const {
    const double width = std::max(road.width, 1.0F);
    MeshArrays arrays;
    RoadMeshProfile profile = road_profile(road, origin);
    for (std::vector<double>* edge : {&profile.left, &profile.right}) {
        for (double& h : *edge) h += lift;
    }
    RibbonMesher::add_ribbon_edges(arrays, profile.points, width, profile.left, profile.right, colour);
    // The way's surface class paves the carriageway (a path's whole width takes the surround's
    // layer) and, around it, the sidewalks.
    const std::string_view surface = GroundSurfaces::road_surface(road);
    using Ground = GroundSurfaces::Ground;
    const bool path = CarriagewayCover::is_path(road.kind);
    const float driven = path ? GroundSurfaces::vertex_code(GroundSurfaces::layer_for(surface), Ground::path)
                                  : GroundSurfaces::vertex_code(GroundSurfaces::layer_for(surface, GroundSurfaces::CARRIAGEWAY),
                                                                  Ground::carriageway);
    const size_t carriageway = arrays.vertices.size();
    // Kerbs only off bridges (the deck builder lays its own sidewalks): the sidewalk's top and
    // the kerb face towards the carriageway, on the carriageway's own heights.
    add_kerbs(arrays, road, profile, 0.0, 0.0, PAVING);
    if (carriageway > 0) append(out, arrays, colour, driven, 0, carriageway);
    append(out, arrays, colour, GroundSurfaces::vertex_code(GroundSurfaces::layer_for(surface), Ground::sidewalk), carriageway);
}

std::vector<glm::vec3> TileGroundShaper::kerb_faces(const engine::map::TileData& data, glm::dvec3 origin, float lift) {
    MeshArrays arrays;
    const CarriagewayCover carriageways(data);
    for (size_t i = 0; i < data.roads.size(); ++i) {
        const engine::map::TileRoad& road = data.roads[i];
        if (road.points.size() < 2 || (road.flags & (engine::map::ROAD_SIDEWALK_LEFT | engine::map::ROAD_SIDEWALK_RIGHT)) == 0) continue;
        RoadMeshProfile profile = road_profile(road, origin);
        for (std::vector<double>* edge : {&profile.left, &profile.right}) {
            for (double& h : *edge) h += lift;
        }
        // The face reaches down, upright, to the ground the carriageway is drawn above, so that
        // a wheel on that ground meets the whole kerb; the kerb's own height leans out a little
        // into the carriageway, no steeper than a walker's capsule takes as a floor and steps
        // up, steep enough to jolt a car.
        // Where another carriageway runs over the sidewalk (a street's mouth, the next chord of a
        // roundabout), the kerb gives way to it, as kerbs are cut at junctions.
        add_kerbs(arrays, road, profile, lift, KERB_RUN, PAVING, &carriageways, i);
    }
    arrays.vertices.resize(arrays.vertices.size() - arrays.vertices.size() % 3);
    return std::move(arrays.vertices);
}

}  // namespace game
