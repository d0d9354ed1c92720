// The tram network's track and platform meshes: a slab along each line coloured by its bed, two
// rails on it, side walls down to lower ground or to a bridge's deck, and the platforms draped on
// the line's height profile. Arrays are built on the worker; the main thread only makes the four
// meshes and cuts them into chunks. Every track triangle is wound counter-clockwise seen from
// the side it shows (the renderer's front face): the slab and rails from above, a wall from
// outside.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/core/format.h"
#include "engine/geom/polygon2d.h"
#include "engine/scene3d/mesh.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/systems/furniture_quality.h"
#include "src/systems/terrain_mesher.h"
#include "src/systems/tile_chunks.h"
#include "src/tram/tram_network.h"
#include "src/tram/tram_surface_look.h"

namespace game {

namespace {

constexpr glm::vec4 WHITE{1.0f};

glm::vec3 at(glm::dvec2 xz, double y) { return {static_cast<float>(xz.x), static_cast<float>(y), static_cast<float>(xz.y)}; }

// Appends a triangle wound counter-clockwise seen from the side `front` points to.
void add_facing(MeshArrays& out, std::array<glm::vec3, 3> v, std::array<glm::vec2, 3> uv, glm::vec3 front, glm::vec3 normal,
                glm::vec4 colour) {
    if (glm::dot(glm::cross(v[1] - v[0], v[2] - v[0]), front) < 0.0f) {
        std::swap(v[1], v[2]);
        std::swap(uv[1], uv[2]);
    }
    for (int k = 0; k < 3; ++k) {
        out.vertices.push_back(v[k]);
        out.normals.push_back(normal);
        out.uvs.push_back(uv[k]);
        out.colors.push_back(colour);
    }
}

// The part of the window [from, to] that can hold the segment nearest any point of the polygon:
// from the first to the last segment whose distance to the centre of the polygon's box (and of
// its draping grid) is within the box
// diagonal of the least such distance. Every other segment of the window lies farther from each
// point of the box than some kept one, so the nearest segment and its height are the same.
std::pair<double, double> platform_window(const TramLine& line, std::span<const glm::dvec2> polygon, double from, double to) {
    // The draping grid's corners lie within a cell of the polygon's box.
    const engine::geom::Rect2 box = TerrainMesher::polygon_rect(polygon).grown(TramNetwork::PLATFORM_CELL);
    const glm::dvec2 c = box.center();
    const double reach = glm::length(box.max - box.min);  // twice the half diagonal
    const int first = std::max(line._segment_index(from), 0);
    const int last = std::min(line._segment_index(to), static_cast<int>(line.points.size()) - 2);
    const auto seg_distance = [&](int k) {
        const auto i = static_cast<size_t>(k);
        return engine::geom::segment_distance(c, {line.points[i].x, line.points[i].z}, {line.points[i + 1].x, line.points[i + 1].z});
    };
    double least = std::numeric_limits<double>::infinity();
    for (int k = first; k <= last; ++k) least = std::min(least, seg_distance(k));
    int lo = last + 1, hi = first - 1;
    for (int k = first; k <= last; ++k) {
        if (seg_distance(k) > least + reach) continue;
        lo = std::min(lo, k);
        hi = std::max(hi, k);
    }
    if (lo > hi) return {from, to};
    return {std::max(from, static_cast<double>(line.distances[static_cast<size_t>(lo)])),
            std::min(to, static_cast<double>(line.distances[static_cast<size_t>(hi) + 1]))};
}

}  // namespace

void TramNetwork::_add_strip(MeshArrays& out, std::span<const glm::dvec2> points, std::span<const double> heights, double width,
                             double offset, std::span<const glm::vec4> colours) {
    if (points.size() < 2 || heights.size() < points.size()) return;
    const std::vector<glm::dvec2> left = RibbonMesher::offset_polyline(points, width / 2.0);
    const std::vector<glm::dvec2> right = RibbonMesher::offset_polyline(points, -width / 2.0);
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    double along = 0.0;
    for (size_t j = 0; j + 1 < points.size(); ++j) {
        const double seg = glm::length(points[j + 1] - points[j]);
        const double h0 = heights[j] + offset;
        const double h1 = heights[j + 1] + offset;
        const glm::vec3 l0 = at(left[j], h0), r0 = at(right[j], h0), l1 = at(left[j + 1], h1), r1 = at(right[j + 1], h1);
        const float v0 = static_cast<float>(along / width);
        const float v1 = static_cast<float>((along + seg) / width);
        const glm::vec4 colour = j < colours.size() ? colours[j] : WHITE;
        add_facing(out, {l0, r0, l1}, {glm::vec2(0, v0), glm::vec2(1, v0), glm::vec2(0, v1)}, up, up, colour);
        add_facing(out, {r0, r1, l1}, {glm::vec2(1, v0), glm::vec2(1, v1), glm::vec2(0, v1)}, up, up, colour);
        along += seg;
    }
}

void TramNetwork::_add_embankment(MeshArrays& out, const TramLine& line, std::span<const glm::dvec2> edge,
                                  std::span<const double> heights, int side) {
    const bool deck_bases = line.bases.size() == edge.size();
    for (size_t j = 0; j + 1 < edge.size() && j + 1 < heights.size(); ++j) {
        const uint8_t kind = j < line.structures.size() ? line.structures[j] : static_cast<uint8_t>(TramLine::GROUND);
        if (kind == TramLine::BELOW) continue;
        const double top0 = heights[j] + SLAB_HEIGHT;
        const double top1 = heights[j + 1] + SLAB_HEIGHT;
        const bool on_deck = kind == TramLine::BRIDGE && deck_bases;
        double bottom0 = on_deck ? line.bases[j] : TerrainMesher::height_at(edge[j]);
        double bottom1 = on_deck ? line.bases[j + 1] : TerrainMesher::height_at(edge[j + 1]);
        bottom0 = std::min(bottom0, top0);
        bottom1 = std::min(bottom1, top1);
        if (top0 - bottom0 < WALL_MIN && top1 - bottom1 < WALL_MIN) continue;
        const glm::dvec2 d = edge[j + 1] - edge[j];
        const double len = glm::length(d);
        if (len <= 0.0) continue;
        const glm::vec3 outward(static_cast<float>(d.y / len * side), 0.0f, static_cast<float>(-d.x / len * side));
        const glm::vec3 a = at(edge[j], bottom0), b = at(edge[j + 1], bottom1), c = at(edge[j + 1], top1), e = at(edge[j], top0);
        const auto uv = [](glm::vec3 p) { return glm::vec2(p.x + p.z, p.y); };
        add_facing(out, {a, b, c}, {uv(a), uv(b), uv(c)}, outward, outward, TramSurfaceLook::EMBANKMENT);
        add_facing(out, {a, c, e}, {uv(a), uv(c), uv(e)}, outward, outward, TramSurfaceLook::EMBANKMENT);
    }
}

void TramNetwork::add_track(MeshArrays& slab, MeshArrays& rails, const TramLine& line, MeshArrays* sides) {
    std::vector<glm::dvec2> flat;
    std::vector<double> heights;
    flat.reserve(line.points.size());
    heights.reserve(line.points.size());
    for (const glm::vec3& p : line.points) {
        flat.emplace_back(p.x, p.z);
        heights.push_back(p.y);
    }
    if (flat.size() < 2) return;
    _add_strip(slab, flat, heights, SLAB_WIDTH, SLAB_HEIGHT, TramSurfaceLook::colors(line));
    for (const int side : {-1, 1}) {
        const std::vector<glm::dvec2> rail = RibbonMesher::offset_polyline(flat, side * GAUGE / 2.0);
        _add_strip(rails, rail, heights, RAIL_WIDTH, RAIL_HEIGHT);
        TramSurfaceLook::add_sleepers(slab, rail, heights, line);
    }
    if (!sides) return;
    for (const int side : {-1, 1}) {
        const std::vector<glm::dvec2> edge = RibbonMesher::offset_polyline(flat, side * SLAB_WIDTH / 2.0);
        _add_embankment(*sides, line, edge, heights, side);
    }
}

void TramNetwork::add_platform(MeshArrays& generator, const TramLine& line, std::span<const glm::dvec2> polygon) {
    if (polygon.size() < 3 || line.points.size() < 2) return;
    // Draped on a grid of PLATFORM_CELL: a platform larger than any line record may hold is left out.
    const engine::geom::Rect2 box = engine::geom::bounds_of(polygon);
    if (!(std::abs(engine::geom::signed_area(polygon)) <= TramLine::MAX_PLATFORM_AREA) ||
        !(std::max(box.max.x - box.min.x, box.max.y - box.min.y) <= TramLine::MAX_PLATFORM_SPAN)) {
        return;
    }
    glm::dvec2 centre(0.0);
    for (const glm::dvec2& p : polygon) centre += p;
    centre /= static_cast<double>(polygon.size());
    const double d = line.project(centre);
    const auto window = platform_window(line, polygon, d - PLATFORM_SEARCH, d + PLATFORM_SEARCH);
    const double from = window.first;
    const double to = window.second;
    const GroundFunction height = [&line, from, to](glm::dvec2 p) { return line.height_near(p, from, to); };
    DrapeOptions options;
    options.height_fn = &height;
    options.height_offset = PLATFORM_HEIGHT;
    TerrainMesher::mesh_polygon(generator, polygon, PLATFORM_CELL, options);
}

TrackArrays TramNetwork::track_arrays(std::span<const std::shared_ptr<TramLine>> lines) {
    TrackArrays out;
    for (const std::shared_ptr<TramLine>& line : lines) {
        if (!line) continue;
        add_track(out.slab, out.rails, *line, &out.sides);
        for (const engine::geom::Ring& polygon : line->platforms) add_platform(out.platforms, *line, polygon);
    }
    TramSurfaceLook::add_edges(out.slab, lines);
    return out;
}

TrackCells TramNetwork::track_cells(const TrackArrays& arrays) {
    TrackCells out;
    const std::array<const MeshArrays*, 4> parts = {&arrays.slab, &arrays.rails, &arrays.sides, &arrays.platforms};
    for (size_t k = 0; k < parts.size(); ++k) {
        if (parts[k]->vertices.size() < 3) continue;
        // The track is wound for the renderer already; the platforms are draped like the ground.
        const engine::render::SurfaceArrays surface = RibbonMesher::to_surface(*parts[k], parts[k] == &arrays.platforms);
        out.parts[k] = TileChunks::split_surfaces({&surface}, TRACK_CELL, {0.0, 0.0}, 0);
    }
    return out;
}

void TramNetwork::_build_tracks(const TrackCells& cells) {
    const float range = static_cast<float>(TRACK_RANGE * FurnitureQuality::range_scale());
    const std::array<const std::shared_ptr<engine::Material>*, 4> materials = {&slab_material, &rail_material, &slab_material,
                                                                               &platform_material};
    for (size_t k = 0; k < TRACK_MESHES.size(); ++k) {
        if (cells.parts[k].empty()) continue;
        auto* holder = emplace_child<engine::Node3D>(std::string("Chunks") + TRACK_MESHES[k]);
        for (auto& [c, mesh] : TileChunks::meshes_from_arrays(cells.parts[k], {engine::render::MaterialId{}})) {
            auto* chunk = holder->emplace_child<engine::MeshInstance3D>(engine::format("%s_%d_%d", TRACK_MESHES[k], c.x, c.y), mesh);
            if (*materials[k]) chunk->set_material_override(*materials[k]);
            chunk->set_cast_shadows(engine::render::ShadowCasting::off);
            engine::render::VisibilityRange visible;
            visible.end = range;
            chunk->set_visibility_range(visible);
        }
    }
}

}  // namespace game
