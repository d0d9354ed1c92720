#include "engine/map/tile_mesher.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/format.h"
#include "engine/map/map_coords.h"
#include "engine/geom/triangulate.h"

// Faces are wound counter-clockwise seen from their front (the outside of a wall, the sky for
// the ground), so that cross(b - a, c - a) is the outward normal.

namespace engine::map {
namespace {


struct Sampler {
    const HeightFunction& height;
    glm::dvec3 origin;
    [[nodiscard]] float at(float lx, float lz) const {
        return height ? static_cast<float>(height(origin.x + lx, origin.z + lz)) : 0.0f;
    }
};

glm::vec4 rgb(uint32_t hex) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, 1.0f};
}

// The bare terrain's colour, on the built-in grid and on the shaped ground alike.
const glm::vec4 GROUND_COLOUR = rgb(0x8a8f7a);

void add_triangle(render::SurfaceArrays& a, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec4 colour) {
    const glm::vec3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
    const auto base = static_cast<uint32_t>(a.positions.size());
    for (const glm::vec3& p : {p0, p1, p2}) {
        a.positions.push_back(p);
        a.normals.push_back(std::isfinite(n.x) ? n : glm::vec3(0, 1, 0));
        a.colors.push_back(colour);
    }
    a.indices.insert(a.indices.end(), {base, base + 1, base + 2});
}

// Quad p0 p1 p2 p3 in counter-clockwise order seen from its front.
void add_quad(render::SurfaceArrays& a, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, glm::vec4 colour) {
    add_triangle(a, p0, p1, p2, colour);
    add_triangle(a, p0, p2, p3, colour);
}

// --- ground

void mesh_ground(const Sampler& s, const TileMesherSettings& settings, float size, TileLayer& layer,
                 physics::TriangleMesh& collider) {
    const int n = std::max(1, settings.ground_cells);
    const float step = size / static_cast<float>(n);
    auto& a = layer.arrays;
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            const float x = static_cast<float>(i) * step;
            const float z = static_cast<float>(j) * step;
            const glm::vec3 p(x, s.at(x, z), z);
            // Normal from the slope on both axes.
            const float hx = s.at(x + 0.5f * step, z) - s.at(x - 0.5f * step, z);
            const float hz = s.at(x, z + 0.5f * step) - s.at(x, z - 0.5f * step);
            a.positions.push_back(p);
            a.normals.push_back(glm::normalize(glm::vec3(-hx, step, -hz)));
            a.colors.push_back(GROUND_COLOUR);
            collider.vertices.push_back(p);
        }
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const auto v00 = static_cast<uint32_t>(j * (n + 1) + i);
            const uint32_t v10 = v00 + 1;
            const auto v01 = static_cast<uint32_t>(v00 + n + 1);
            const uint32_t v11 = v01 + 1;
            // Seen from above (+y) with x east and z south, (v00, v01, v11) turns counter-clockwise.
            for (uint32_t idx : {v00, v01, v11, v00, v11, v10}) {
                a.indices.push_back(idx);
                collider.indices.push_back(idx);
            }
        }
    }
}

// --- flat polygons draped on the ground or at a level

std::vector<glm::vec2> ring_points(const TileRing& ring) {
    std::vector<glm::vec2> pts;
    pts.reserve(ring.size());
    for (const TilePoint& p : ring) pts.emplace_back(p.x, p.z);
    return pts;
}

// Triangles of a ring facing up; `y_of` gives each vertex its height.
template <class HeightOf>
void add_polygon_up(render::SurfaceArrays& a, const TileRing& ring, glm::vec4 colour, HeightOf y_of,
                    std::vector<uint32_t>& scratch_idx, std::vector<uint32_t>& scratch_rem) {
    if (ring.size() < 3) return;
    const std::vector<glm::vec2> pts = ring_points(ring);
    scratch_idx.clear();
    engine::geom::triangulate(pts, 0, scratch_idx, scratch_rem);
    for (size_t t = 0; t + 2 < scratch_idx.size(); t += 3) {
        glm::vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const glm::vec2 q = pts[scratch_idx[t + static_cast<size_t>(k)]];
            p[k] = glm::vec3(q.x, y_of(q.x, q.y), q.y);
        }
        // Keep the face towards the sky whatever the ring's winding.
        if (glm::cross(p[1] - p[0], p[2] - p[0]).y < 0) std::swap(p[1], p[2]);
        add_triangle(a, p[0], p[1], p[2], colour);
    }
}

bool is_green(AreaKind kind) {
    using K = AreaKind;
    return kind == K::park || kind == K::garden || kind == K::grass || kind == K::forest || kind == K::cemetery;
}

glm::vec4 area_colour(AreaKind kind) {
    using K = AreaKind;
    switch (kind) {
        case K::park: case K::garden: return rgb(0x6f9a52);
        case K::grass: return rgb(0x7fa860);
        case K::forest: return rgb(0x4f7a3c);
        case K::cemetery: return rgb(0x86907a);
        // Paving and pavements are stone seen in full sun: pale, but far from white paper, so
        // that a sunlit square keeps its tones under the day's exposure.
        case K::pedestrian: return rgb(0xaaa292);
        case K::parking: return rgb(0x8c8c8c);
        case K::railway: return rgb(0x8a7f72);
        default: return rgb(0xa59c88);
    }
}

// --- roads

glm::vec4 road_colour(RoadKind kind) {
    using K = RoadKind;
    switch (kind) {
        case K::pedestrian: case K::footway: case K::steps: return rgb(0xa49c8c);
        case K::cycleway: return rgb(0x9a6f6a);
        case K::path: return rgb(0xb59f7c);
        default: return rgb(0x4a4b4f);
    }
}

void add_ribbon(render::SurfaceArrays& a, const Sampler& s, const TileRoad& road, float lift,
                std::vector<glm::vec2>& pts) {
    // Repeated points would give no direction: keep each point once.
    pts.clear();
    for (const TilePoint& p : road.points) {
        const glm::vec2 q(p.x, p.z);
        if (pts.empty() || glm::length(q - pts.back()) >= 1e-4f) pts.push_back(q);
    }
    if (pts.size() < 2) return;
    const float half = std::max(road.width, 1.0f) * 0.5f;
    const glm::vec4 colour = road_colour(road.kind);
    auto side = [&](size_t i) {
        // Mitred offset at each point, capped so that sharp turns do not spike.
        const glm::vec2 p = pts[i];
        const glm::vec2 d_in = i > 0 ? p - pts[i - 1] : pts[i + 1] - p;
        const glm::vec2 d_out = i + 1 < pts.size() ? pts[i + 1] - p : d_in;
        const glm::vec2 n_in = glm::normalize(glm::vec2(-d_in.y, d_in.x));
        const glm::vec2 n_out = glm::normalize(glm::vec2(-d_out.y, d_out.x));
        glm::vec2 m = n_in + n_out;
        const float len = glm::length(m);
        m = len > 1e-4f ? m / len : n_out;
        const float cos_half = std::max(glm::dot(m, n_out), 0.5f);
        return m * (half / cos_half);
    };
    auto lifted = [&](glm::vec2 q) { return glm::vec3(q.x, s.at(q.x, q.y) + lift, q.y); };
    glm::vec2 prev_offset = side(0);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const glm::vec2 next_offset = side(i + 1);
        const glm::vec2 p0 = pts[i];
        const glm::vec2 p1 = pts[i + 1];
        glm::vec3 q[4] = {lifted(p0 - prev_offset), lifted(p1 - next_offset), lifted(p1 + next_offset), lifted(p0 + prev_offset)};
        if (glm::cross(q[1] - q[0], q[2] - q[0]).y < 0) std::swap(q[1], q[3]);
        add_quad(a, q[0], q[1], q[2], q[3], colour);
        prev_offset = next_offset;
    }
}

// --- buildings

// The tile's footprints as the building layer takes them, and the storage their spans point into.
struct Footprints {
    std::vector<std::vector<glm::dvec2>> outlines;
    std::vector<std::vector<std::vector<glm::dvec2>>> courtyards;
    std::vector<BuildingFootprint> list;
};

Footprints footprints_of(const TileData& data, const Sampler& s, float default_height) {
    Footprints f;
    f.outlines.reserve(data.buildings.size());
    f.courtyards.reserve(data.buildings.size());
    f.list.reserve(data.buildings.size());
    for (const TileBuilding& b : data.buildings) {
        if (b.rings.empty() || b.rings.front().size() < 3) continue;
        std::vector<glm::dvec2>& outline = f.outlines.emplace_back();
        for (const TilePoint& p : b.rings.front()) outline.emplace_back(p.x, p.z);
        std::vector<std::vector<glm::dvec2>>& holes = f.courtyards.emplace_back();
        for (size_t r = 1; r < b.rings.size(); ++r) {
            std::vector<glm::dvec2>& hole = holes.emplace_back();
            for (const TilePoint& p : b.rings[r]) hole.emplace_back(p.x, p.z);
        }
        float ground = std::numeric_limits<float>::max();
        for (const TilePoint& p : b.rings.front()) ground = std::min(ground, s.at(p.x, p.z));
        const float height = b.height > 0 ? b.height : default_height;
        BuildingFootprint fp;
        fp.source = &b;
        fp.outline = outline;
        fp.courtyards = holes;
        fp.kind = static_cast<int>(b.kind);
        fp.levels = b.levels > 0 ? b.levels : std::max(1, static_cast<int>(std::lround(height / LEVEL_HEIGHT)));
        fp.variation = building_variation(b.id);
        fp.ground = ground;
        fp.base = ground + b.min_height;
        fp.top = ground + height;
        f.list.push_back(fp);
    }
    return f;
}

// Appends a record to the layer's arrays, its triangles turned to counter-clockwise fronts. The
// second uvs and the custom values (the buildings' façade values) are kept where `a` carries
// them for each vertex, and zero for the vertices of a record that does not.
void append_arrays(TileLayer& layer, const BuildingArrays& a, bool second_uvs, bool custom) {
    render::SurfaceArrays& out = layer.arrays;
    const size_t n = a.vertices.size() - a.vertices.size() % 3;
    const bool own_uv = a.uvs.size() == a.vertices.size();
    const bool own_uv2 = a.uv2s.size() == a.vertices.size();
    const bool own_colour = a.colors.size() == a.vertices.size();
    const bool own_normal = a.normals.size() == a.vertices.size();
    const bool own_custom = a.custom.size() == a.vertices.size() * 4;
    for (size_t t = 0; t < n; t += 3) {
        for (const size_t k : {t, t + 2, t + 1}) {
            out.indices.push_back(static_cast<uint32_t>(out.positions.size()));
            out.positions.push_back(a.vertices[k]);
            out.normals.push_back(own_normal ? a.normals[k] : glm::vec3(0, 1, 0));
            out.colors.push_back(own_colour ? a.colors[k] : glm::vec4(1.0f));
            out.uvs.push_back(own_uv ? a.uvs[k] : glm::vec2(0.0f));
            if (second_uvs) out.uv2s.push_back(own_uv2 ? a.uv2s[k] : glm::vec2(0.0f));
            if (custom) out.custom.push_back(own_custom ? glm::vec4(a.custom[k * 4], a.custom[k * 4 + 1], a.custom[k * 4 + 2], a.custom[k * 4 + 3]) : glm::vec4(0.0f));
        }
    }
}

void mesh_buildings(const TileData& data, const Sampler& s, const TileMesherSettings& settings, TileLayer& layer,
                    std::vector<TileCollider>& colliders, std::vector<float>& fronts) {
    const Footprints f = footprints_of(data, s, settings.default_height);
    BuildingLayerResult result;
    if (settings.buildings) {
        settings.buildings->build(result, f.list, s.origin);
    } else {
        for (const BuildingFootprint& fp : f.list) add_box_building(result, fp, building_colour(*fp.source));
    }
    const bool second_uvs = !result.walls.uv2s.empty() && result.walls.uv2s.size() == result.walls.vertices.size();
    const bool custom = !result.walls.custom.empty() && result.walls.custom.size() == result.walls.vertices.size() * 4;
    append_arrays(layer, result.walls, second_uvs, custom);
    append_arrays(layer, result.roofs, second_uvs, custom);
    fronts = std::move(result.fronts);

    // A hull per building is cheap to build and to test against; a courtyard or a recess of the
    // outline is filled by it.
    for (const BuildingFootprint& fp : f.list) {
        if (std::find(result.left_out.begin(), result.left_out.end(), fp.source->id) != result.left_out.end()) continue;
        TileCollider collider{format("Building_%llu", static_cast<unsigned long long>(fp.source->id)), nullptr, {}};
        collider.hull.reserve(fp.outline.size() * 2);
        for (const glm::dvec2 p : fp.outline) {
            collider.hull.emplace_back(p.x, fp.base, p.y);
            collider.hull.emplace_back(p.x, fp.top, p.y);
        }
        colliders.push_back(std::move(collider));
    }
}

}  // namespace

void dress_tile(const DressingLayers& layers, TileDressing& out, const TileData& data, glm::dvec3 origin) {
    layers.furniture(out, data, origin);
    layers.lamps(out, data, origin);
    layers.pitches(out, data, origin);
    layers.trees(out, data, origin);
    layers.surfaces(out, data, origin);
}

TileBuild mesh_tile(std::shared_ptr<const TileData> data, glm::dvec3 origin, const HeightFunction& height,
                    const TileMesherSettings& settings) {
    TileBuild build;
    build.x = data->x;
    build.y = data->y;
    build.origin = origin;
    const Sampler s{height, origin};
    const float size = data->tile_size > 0 ? data->tile_size : static_cast<float>(TILE_SIZE);
    std::vector<uint32_t> scratch_idx;
    std::vector<uint32_t> scratch_rem;

    const GroundShaper* shaper = settings.shaper.get();
    TileLayer ground{"Ground", {}, {}};
    auto ground_mesh = std::make_shared<physics::TriangleMesh>();
    if (shaper && shaper->ground(ground.arrays, size, std::max(1, settings.ground_cells), origin, GROUND_COLOUR)) {
        for (glm::vec3& n : ground.arrays.normals) n = glm::normalize(n);
        const size_t colours = ground.arrays.positions.size() - ground.arrays.colors.size();
        ground.arrays.colors.insert(ground.arrays.colors.end(), colours, GROUND_COLOUR);
        ground_mesh->vertices = ground.arrays.positions;
        ground_mesh->indices = ground.arrays.indices;
    } else {
        mesh_ground(s, settings, size, ground, *ground_mesh);
    }
    // Here on the worker rather than when the tile's body is made on the main thread.
    physics::prepare_mesh_tree(*ground_mesh);

    // Ground covers in two layers: the green ones, and the paved or bare ones (squares,
    // car parks, tracks, building sites), which keep their own colours far away too.
    TileLayer grass{"GrassAreas", {}, {}};
    TileLayer pedestrians{"Pedestrians", {}, {}};
    for (const TileArea& area : data->areas) {
        if (area.rings.empty()) continue;
        TileLayer& layer = is_green(area.kind) ? grass : pedestrians;
        if (shaper) {
            shaper->drape(layer.arrays, area.rings, area.kind, origin, settings.area_lift, area_colour(area.kind));
            continue;
        }
        add_polygon_up(layer.arrays, area.rings.front(), area_colour(area.kind),
                       [&](float x, float z) { return s.at(x, z) + settings.area_lift; }, scratch_idx, scratch_rem);
    }

    TileLayer roads{"Roads", {}, {}};
    std::vector<glm::vec2> road_points;
    for (const TileRoad& road : data->roads) {
        if (shaper) shaper->road(roads.arrays, road, origin, settings.road_lift, road_colour(road.kind));
        else add_ribbon(roads.arrays, s, road, settings.road_lift, road_points);
    }

    TileLayer water{"Water", {}, {}};
    for (const TileWater& w : data->water) {
        add_polygon_up(water.arrays, w.ring, rgb(0x3f6470), [&](float, float) { return w.level; }, scratch_idx,
                       scratch_rem);
    }

    TileLayer buildings{"Buildings", {}, {}};
    build.colliders.push_back(TileCollider{"Ground", std::move(ground_mesh), {}});
    mesh_buildings(*data, s, settings, buildings, build.colliders, build.fronts);
    if (settings.dressing) dress_tile(*settings.dressing, build.dressing, *data, origin);

    for (TileLayer* layer : {&ground, &grass, &pedestrians, &roads, &water, &buildings}) {
        if (layer->arrays.positions.empty()) continue;
        layer->digest = digest_of(layer->arrays);
        build.layers.push_back(std::move(*layer));
    }
    build.data = std::move(data);
    return build;
}

}  // namespace engine::map
