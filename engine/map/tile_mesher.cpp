#include "engine/map/tile_mesher.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/format.h"
#include "engine/core/rng.h"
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
            a.colors.push_back(rgb(0x8a8f7a));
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

glm::vec4 building_colour(const TileBuilding& b) {
    using K = BuildingKind;
    uint32_t base = 0xd9d0bf;  // tuffeau and render of the old centre
    switch (b.kind) {
        case K::industrial: base = 0x9c9a94; break;
        case K::church: case K::monument: base = 0xcfc6b2; break;
        case K::commercial: case K::retail: base = 0xc8c2b8; break;
        case K::house: base = 0xe2d6c2; break;
        default: break;
    }
    glm::vec4 c = rgb(base);
    // Neighbouring façades differ a little.
    Rng rng(mix_seed(b.id, 0x6275696c64ULL));
    const float shade = static_cast<float>(rng.range(0.86, 1.06));
    return glm::vec4(glm::clamp(glm::vec3(c) * shade, 0.0f, 1.0f), 1.0f);
}

struct BuildingOut {
    render::SurfaceArrays& arrays;
    std::vector<TileCollider>& colliders;
    std::vector<uint32_t>& scratch_idx;
    std::vector<uint32_t>& scratch_rem;
};

void add_building(BuildingOut& out, const Sampler& s, const TileBuilding& b, float default_height) {
    if (b.rings.empty() || b.rings.front().size() < 3) return;
    const TileRing& outer = b.rings.front();
    float ground = std::numeric_limits<float>::max();
    for (const TilePoint& p : outer) ground = std::min(ground, s.at(p.x, p.z));
    const float top = ground + (b.height > 0 ? b.height : default_height);
    const float bottom = ground + b.min_height;
    const glm::vec4 wall = building_colour(b);
    const glm::vec4 roof = glm::vec4(glm::vec3(wall) * 0.72f, 1.0f);

    // Is the ring clockwise seen from above? Walls must face away from the inside.
    float area2 = 0;
    for (size_t i = 0; i < outer.size(); ++i) {
        const TilePoint& a = outer[i];
        const TilePoint& c = outer[(i + 1) % outer.size()];
        area2 += a.x * c.z - c.x * a.z;
    }
    for (const TileRing& ring : b.rings) {
        for (size_t i = 0; i < ring.size(); ++i) {
            const TilePoint& a = ring[i];
            const TilePoint& c = ring[(i + 1) % ring.size()];
            glm::vec3 p0(a.x, bottom, a.z), p1(c.x, bottom, c.z), p2(c.x, top, c.z), p3(a.x, top, a.z);
            // Outward for the outline, inward (towards the courtyard) for holes: the ring order
            // tells which side is out.
            const bool hole = &ring != &outer;
            const bool flip = (area2 > 0) != hole;
            if (flip) {
                add_quad(out.arrays, p1, p0, p3, p2, wall);
            } else {
                add_quad(out.arrays, p0, p1, p2, p3, wall);
            }
        }
    }
    add_polygon_up(out.arrays, outer, roof, [top](float, float) { return top; }, out.scratch_idx, out.scratch_rem);

    // A hull per building is cheap to build and to test against; a courtyard or a recess of the
    // outline is filled by it.
    TileCollider collider{format("Building_%llu", static_cast<unsigned long long>(b.id)), nullptr, {}};
    collider.hull.reserve(outer.size() * 2);
    for (const TilePoint& p : outer) {
        collider.hull.emplace_back(p.x, bottom, p.z);
        collider.hull.emplace_back(p.x, top, p.z);
    }
    out.colliders.push_back(std::move(collider));
}

}  // namespace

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
    if (shaper && shaper->ground(ground.arrays, size, std::max(1, settings.ground_cells), origin)) {
        for (glm::vec3& n : ground.arrays.normals) n = glm::normalize(n);
        const size_t colours = ground.arrays.positions.size() - ground.arrays.colors.size();
        ground.arrays.colors.insert(ground.arrays.colors.end(), colours, rgb(0x8a8f7a));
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
            shaper->drape(layer.arrays, area.rings, origin, settings.area_lift, area_colour(area.kind));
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
    BuildingOut out{buildings.arrays, build.colliders, scratch_idx, scratch_rem};
    build.colliders.push_back(TileCollider{"Ground", std::move(ground_mesh), {}});
    for (const TileBuilding& b : data->buildings) add_building(out, s, b, settings.default_height);

    for (TileLayer* layer : {&ground, &grass, &pedestrians, &roads, &water, &buildings}) {
        if (layer->arrays.positions.empty()) continue;
        layer->digest = digest_of(layer->arrays);
        build.layers.push_back(std::move(*layer));
    }
    build.data = std::move(data);
    return build;
}

}  // namespace engine::map
