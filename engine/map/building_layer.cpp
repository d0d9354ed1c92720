#include "engine/map/building_layer.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "engine/core/rng.h"
#include "engine/geom/triangulate.h"

namespace engine::map {

namespace {

glm::vec4 rgb(uint32_t hex) {
    return {((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, 1.0f};
}

// One triangle of the record, given counter-clockwise seen from its front and stored clockwise.
void push_triangle(BuildingArrays& a, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 n, glm::vec2 uv0,
                   glm::vec2 uv1, glm::vec2 uv2, glm::vec4 colour) {
    for (int k = 0; k < 3; ++k) {
        const glm::vec3 p = k == 0 ? p0 : (k == 1 ? p2 : p1);
        const glm::vec2 uv = k == 0 ? uv0 : (k == 1 ? uv2 : uv1);
        a.vertices.push_back(p);
        a.normals.push_back(n);
        a.uvs.push_back(uv);
        a.colors.push_back(colour);
    }
}

glm::vec3 face_normal(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2) {
    const glm::vec3 n = glm::normalize(glm::cross(p1 - p0, p2 - p0));
    return std::isfinite(n.x) ? n : glm::vec3(0, 1, 0);
}

// The wall quad of the edge a→c from `bottom` to `top`, facing out of the side `flip` tells.
void add_wall(BuildingArrays& a, glm::dvec2 from, glm::dvec2 to, float bottom, float top, float base, bool flip,
              glm::vec4 colour) {
    const auto length = static_cast<float>(glm::length(to - from));
    const glm::vec3 p0(from.x, bottom, from.y), p1(to.x, bottom, to.y), p2(to.x, top, to.y), p3(from.x, top, from.y);
    const glm::vec2 t0(0.0f, bottom - base), t1(length, bottom - base), t2(length, top - base), t3(0.0f, top - base);
    const glm::vec2 second(length, top - base);
    const size_t first = a.vertices.size();
    if (flip) {
        const glm::vec3 n = face_normal(p1, p0, p3);
        push_triangle(a, p1, p0, p3, n, t1, t0, t3, colour);
        push_triangle(a, p1, p3, p2, n, t1, t3, t2, colour);
    } else {
        const glm::vec3 n = face_normal(p0, p1, p2);
        push_triangle(a, p0, p1, p2, n, t0, t1, t2, colour);
        push_triangle(a, p0, p2, p3, n, t0, t2, t3, colour);
    }
    a.uv2s.insert(a.uv2s.end(), a.vertices.size() - first, second);
}

}  // namespace

float BuildingFootprint::passage_ceiling(std::optional<double> min_height, std::optional<int> min_level) const {
    double above = PASSAGE_CEILING;
    if (min_height && std::isfinite(*min_height) && *min_height > 0.0) {
        above = *min_height;
    } else if (min_level && *min_level > 0) {
        above = static_cast<double>(*min_level) * LEVEL_HEIGHT;
    }
    const double ceil = static_cast<double>(ground) + above;
    return static_cast<float>(std::clamp(ceil, static_cast<double>(base), static_cast<double>(std::max(base, top))));
}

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

double building_variation(std::uint64_t id) {
    // The top 53 bits of a mixed id, as a fraction: below 1 whatever the id.
    return static_cast<double>(mix_seed(id, 0x7661726961ULL) >> 11U) * 0x1.0p-53;
}

void add_box_building(BuildingLayerResult& out, const BuildingFootprint& fp, glm::vec4 colour) {
    if (fp.outline.size() < 3) return;
    const glm::vec4 roof = glm::vec4(glm::vec3(colour) * 0.72f, 1.0f);
    // Walls face away from the building: out of the outline, into each courtyard. Each ring's own
    // winding tells which side that is, whatever order the data gave its points in.
    auto walls_of = [&](std::span<const glm::dvec2> ring, bool hole) {
        double area2 = 0;
        for (size_t i = 0; i < ring.size(); ++i) {
            const glm::dvec2 a = ring[i];
            const glm::dvec2 c = ring[(i + 1) % ring.size()];
            area2 += a.x * c.y - c.x * a.y;
        }
        const bool flip = (area2 > 0) != hole;
        for (size_t i = 0; i < ring.size(); ++i) {
            add_wall(out.walls, ring[i], ring[(i + 1) % ring.size()], fp.base, fp.top, fp.base, flip, colour);
        }
    };
    walls_of(fp.outline, false);
    for (const std::vector<glm::dvec2>& ring : fp.courtyards) walls_of(ring, true);

    std::vector<glm::vec2> pts;
    pts.reserve(fp.outline.size());
    for (const glm::dvec2 p : fp.outline) pts.emplace_back(p);
    std::vector<uint32_t> idx;
    std::vector<uint32_t> rem;
    engine::geom::triangulate(pts, 0, idx, rem);
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
        glm::vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const glm::vec2 q = pts[idx[t + static_cast<size_t>(k)]];
            p[k] = glm::vec3(q.x, fp.top, q.y);
        }
        // Keep the face towards the sky whatever the ring's winding.
        if (glm::cross(p[1] - p[0], p[2] - p[0]).y < 0) std::swap(p[1], p[2]);
        push_triangle(out.roofs, p[0], p[1], p[2], face_normal(p[0], p[1], p[2]), {p[0].x, p[0].z},
                      {p[1].x, p[1].z}, {p[2].x, p[2].z}, roof);
    }
}

}  // namespace engine::map
