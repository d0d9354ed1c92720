/*
 * Turns a deck record into triangle lists for the deck, its parapets and its piers. The builders
 * share one frame: the outline is made relative to the given centre, and heights are looked up in
 * the deck's profile after adding that centre back. Edges are sorted by their angle to the line
 * from deck.a to deck.b, which decides between side wall, approach slab and parapet. Deck and
 * piers both take their thickness from deck_thickness, so with the same water map the pier tops
 * meet the underside.
 */
#include "src/systems/bridges_geometry.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "src/systems/terrain_mesher.h"
#include "src/systems/water_map.h"

namespace game {

namespace {

using engine::geom::Ring;

// Falls back to the x axis when both ends coincide, since dividing by a zero length would put NaN
// in the points built from it.
glm::dvec2 unit_axis(const DeckRecord& deck) {
    const glm::dvec2 d = deck.b - deck.a;
    const double len = glm::length(d);
    return len > 1e-9 ? d / len : glm::dvec2(1.0, 0.0);
}

// The absolute value makes an edge count the same whichever way the outline runs. An edge without
// length gives 1.0, that is parallel to the axis, so build_deck does not take it for an end.
double abs_cos_to_axis(glm::dvec2 a, glm::dvec2 b, glm::dvec2 axis) {
    const glm::dvec2 d = b - a;
    const double len = glm::length(d);
    return len > 1e-12 ? std::abs(glm::dot(d / len, axis)) : 1.0;
}

double top_at(const DeckRecord& deck, glm::dvec2 centre, glm::dvec2 local) {
    return BridgeDecks::height_on(deck, local + centre);
}

glm::vec3 vec(glm::dvec2 p, double h) { return {static_cast<float>(p.x), static_cast<float>(h), static_cast<float>(p.y)}; }

// The ramp down from an end edge: four metres out, half a metre lower.
void add_approach(MeshArrays& out, const DeckRecord& deck, glm::dvec2 centre, glm::dvec2 a, glm::dvec2 b,
                  glm::dvec2 dir) {
    const double ha = top_at(deck, centre, a);
    const double hb = top_at(deck, centre, b);
    const glm::dvec2 a2 = a + dir * BridgeGeometry::APPROACH_LENGTH;
    const glm::dvec2 b2 = b + dir * BridgeGeometry::APPROACH_LENGTH;
    const glm::dvec3 pa(a.x, ha, a.y), pb(b.x, hb, b.y);
    const glm::dvec3 pb2(b2.x, hb - BridgeGeometry::APPROACH_DROP, b2.y);
    const glm::dvec3 pa2(a2.x, ha - BridgeGeometry::APPROACH_DROP, a2.y);
    glm::dvec3 n = glm::cross(pb - pa, pa2 - pa);
    const double len = glm::length(n);
    n = len > 1e-12 ? n / len : glm::dvec3(0.0, 1.0, 0.0);
    // The cross product's sign depends on which way the edge runs relative to dir; flipping it
    // keeps the slab lit as a surface facing up.
    if (n.y < 0.0) n = -n;
    for (const glm::dvec3& p : {pa, pb, pb2, pa, pb2, pa2}) {
        out.vertices.emplace_back(p);
        out.normals.emplace_back(n);
        out.uvs.emplace_back(static_cast<float>(p.x + centre.x), static_cast<float>(p.z + centre.y));
    }
}

// Appends a triangle list's vertices with the face normal of each triangle (front faces
// clockwise as seen from the side they face).
void add_faces(MeshArrays& out, std::span<const glm::dvec3> tri, std::span<const glm::vec2> uvs,
               std::span<const glm::vec2> uv2s) {
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        const glm::dvec3 n = glm::cross(tri[t + 2] - tri[t], tri[t + 1] - tri[t]);
        const double len = glm::length(n);
        const glm::vec3 normal = len > 1e-12 ? glm::vec3(n / len) : glm::vec3(0.0F, 1.0F, 0.0F);
        for (size_t k = t; k < t + 3; ++k) {
            out.vertices.emplace_back(tri[k]);
            out.normals.push_back(normal);
            out.uvs.push_back(uvs[k]);
            if (!uv2s.empty()) out.uv2s.push_back(uv2s[k]);
        }
    }
}

}  // namespace

double BridgeGeometry::thickness(std::string_view kind) {
    if (kind == "rail") return 1.6;
    if (kind == "foot") return 0.6;
    return 1.4;
}

double BridgeGeometry::span(std::string_view kind) {
    if (kind == "rail") return 40.0;
    if (kind == "foot") return 60.0;
    return 45.0;
}

std::string BridgeGeometry::body_name(std::string_view deck_id) {
    std::string name = "Pont_";
    name += deck_id;
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

nlohmann::ordered_json BridgeGeometry::deck_meta(const DeckRecord& deck) {
    return {{"id", deck.id},     {"name", deck.name},   {"wikidata", deck.wikidata},
            {"kind", deck.kind}, {"layer", deck.layer}, {"length", deck.length}};
}

Ring BridgeGeometry::local_outline(const DeckRecord& deck, glm::dvec2 centre) {
    Ring local;
    local.reserve(deck.outline.size());
    for (const glm::dvec2 p : deck.outline) local.push_back(p - centre);
    // Loops over the outline join the last point to the first themselves, so a repeated closing
    // point would add an edge of almost no length.
    if (local.size() > 1 && glm::length(local.back() - local.front()) < 1e-6) local.pop_back();
    return local;
}

// Samples the axis at most CELL apart, both ends included, and lets the lowest passage over water
// thin the whole deck. With a nominal 1.4 m, a surface at 5.0 m over water at 4.0 m leaves 5.0 -
// 4.0 - 0.15 = 0.85 m, which becomes the thickness; a surface at 4.2 m leaves 0.05 m and
// MIN_THICKNESS wins with 0.3 m. Without a water map the nominal value stands.
double BridgeGeometry::deck_thickness(const DeckRecord& deck, const WaterMap* water) {
    double thick = thickness(deck.kind);
    if (!water) return thick;
    const int n = std::max(1, static_cast<int>(std::ceil(deck.length / CELL)));
    for (int k = 0; k <= n; ++k) {
        const glm::dvec2 p = deck.a + (deck.b - deck.a) * (static_cast<double>(k) / n);
        const WaterBody* body = water->body_at({p.x, 0.0, p.y});
        if (!body) continue;
        const double room = BridgeDecks::height_on(deck, p) - body->level - WATER_CLEARANCE;
        thick = std::min(thick, std::max(room, MIN_THICKNESS));
    }
    return thick;
}

int BridgeGeometry::add_wall(MeshArrays& out, const DeckRecord& deck, glm::dvec2 centre, glm::dvec2 a, glm::dvec2 b,
                             double bottom, double up) {
    const double len = glm::length(b - a);
    if (len < 1e-9) return 0;
    // A 12 m edge gives ceil(12 / 5) = 3 pieces of 4 m. The surface height is looked up at both
    // ends of a piece, so the wall bends with the deck's profile instead of cutting straight
    // across it.
    const int n = std::max(1, static_cast<int>(std::ceil(len / CELL)));
    const glm::dvec2 d = (b - a) / len;
    const glm::vec3 normal(static_cast<float>(d.y), 0.0F, static_cast<float>(-d.x));
    const double piece = len / n;
    int added = 0;
    for (int k = 0; k < n; ++k) {
        const glm::dvec2 p0 = a + d * (piece * k);
        const glm::dvec2 p1 = a + d * (piece * (k + 1));
        const double h0 = top_at(deck, centre, p0);
        const double h1 = top_at(deck, centre, p1);
        const double u0 = p0.x + centre.x + p0.y + centre.y;
        const double u1 = u0 + piece;
        const glm::vec3 q[4] = {vec(p0, h0 + up), vec(p1, h1 + up), vec(p1, h1 + bottom), vec(p0, h0 + bottom)};
        const float us[4] = {static_cast<float>(u0), static_cast<float>(u1), static_cast<float>(u1),
                             static_cast<float>(u0)};
        for (const int i : {0, 1, 2, 0, 2, 3}) {
            out.vertices.push_back(q[i]);
            out.normals.push_back(normal);
            out.uvs.emplace_back(us[i], q[i].y);
        }
        added += 6;
    }
    return added;
}

MeshArrays BridgeGeometry::build_deck(const DeckRecord& deck, glm::dvec2 centre, const WaterMap* water) {
    MeshArrays out;
    const Ring local = local_outline(deck, centre);
    if (local.size() < 3) return out;
    const double thick = deck_thickness(deck, water);
    const GroundFunction top = [&deck](glm::dvec2 w) { return BridgeDecks::height_on(deck, w); };
    DrapeOptions drape;
    drape.origin = centre;
    drape.height_fn = &top;
    drape.use_cuts = false;
    TerrainMesher::mesh_polygon(out, local, CELL, drape);
    drape.height_offset = -thick;
    TerrainMesher::mesh_polygon(out, local, CELL, drape);
    // The drape's uvs are local; the deck's are world x and z.
    const glm::vec2 shift(static_cast<float>(centre.x), static_cast<float>(centre.y));
    // Has to run before the walls and slabs are added: those write world uvs themselves and would
    // be shifted twice.
    for (glm::vec2& uv : out.uvs) uv += shift;

    const glm::dvec2 axis = unit_axis(deck);
    const glm::dvec2 mid = (deck.a + deck.b) * 0.5 - centre;
    for (size_t i = 0; i < local.size(); ++i) {
        const glm::dvec2 a = local[i];
        const glm::dvec2 b = local[(i + 1) % local.size()];
        // Below END_ALIGN the edge stands more than 60 degrees off the axis and counts as a deck
        // end. Crossing edges of 0.5 m or less get a plain wall instead.
        if (glm::length(b - a) > END_MIN_EDGE && abs_cos_to_axis(a, b, axis) < END_ALIGN) {
            // The sign tells which end the edge is on. With the axis along +x and an edge centred
            // 20 m before the middle, side is -20 and the slab runs towards -x, away from the
            // deck.
            const double side = glm::dot((a + b) * 0.5 - mid, axis);
            add_approach(out, deck, centre, a, b, axis * (side < 0.0 ? -1.0 : 1.0));
        } else {
            add_wall(out, deck, centre, a, b, -thick, 0.0);
        }
    }
    return out;
}

MeshArrays BridgeGeometry::build_parapets(const DeckRecord& deck, glm::dvec2 centre) {
    MeshArrays out;
    const Ring local = local_outline(deck, centre);
    const glm::dvec2 axis = unit_axis(deck);
    for (size_t i = 0; local.size() >= 2 && i < local.size(); ++i) {
        const glm::dvec2 a = local[i];
        const glm::dvec2 b = local[(i + 1) % local.size()];
        // 0.85 admits edges up to about 32 degrees off the axis, stricter than the split in
        // build_deck: an edge at 45 degrees gets a side wall but no parapet.
        if (glm::length(b - a) < PARAPET_MIN_EDGE || abs_cos_to_axis(a, b, axis) < PARAPET_ALIGN) continue;
        add_wall(out, deck, centre, a, b, 0.0, PARAPET_HEIGHT);
    }
    return out;
}

MeshArrays BridgeGeometry::build_piers(const DeckRecord& deck, glm::dvec2 centre, const WaterMap* water) {
    MeshArrays out;
    if (!water || deck.length < 2.0 * PIER_END_CLEARANCE) return out;
    const Ring local = local_outline(deck, centre);
    if (local.size() < 3) return out;
    const glm::dvec2 axis = unit_axis(deck);
    const glm::dvec2 across(axis.y, -axis.x);
    const double thick = deck_thickness(deck, water);
    // n piers split the length into n + 1 equal gaps: 100 m at a spacing of 45 m gives n = 2, with
    // piers at 33.3 and 66.7 m. A deck shorter than one spacing gets none.
    const int n = static_cast<int>(std::floor(deck.length / span(deck.kind)));
    std::vector<glm::dvec3> tri;
    std::vector<glm::vec2> uvs, uv2s;
    for (int k = 1; k <= n; ++k) {
        const double t = deck.length * k / (n + 1);
        if (t < PIER_END_CLEARANCE || t > deck.length - PIER_END_CLEARANCE) continue;
        const glm::dvec2 p = deck.a + axis * t;
        const WaterBody* body = water->body_at({p.x, 0.0, p.y});
        if (!body) continue;
        const double bed = body->level - body->depth - PIER_BED_DROP;
        const double under = BridgeDecks::height_on(deck, p) - thick;
        // Where the underside is not above the pier's foot there is no height to build, and the
        // faces would turn upside down.
        if (under <= bed) continue;
        const bool tidal = body->kind == "river" && std::abs(body->level - WaterMap::LOIRE_LEVEL) < 1e-6;
        const glm::vec2 band(static_cast<float>(body->level), tidal ? 2.0F : 0.3F);
        const glm::dvec2 c = p - centre;
        const glm::dvec2 h = axis * (PIER_THICKNESS / 2.0);
        const glm::dvec2 w = across * (PIER_ACROSS / 2.0);
        const Ring rect = {c - h - w, c + h - w, c + h + w, c - h + w};
        // The band reaches past both sides of a deck narrower than PIER_ACROSS, so the cut gives
        // the pier the deck's own width there, slanted edges included. A concave outline can leave
        // several pieces, and each gets its own side faces.
        for (const Ring& poly : engine::geom::intersection(local, rect)) {
            for (size_t i = 0; i < poly.size(); ++i) {
                const glm::dvec2 e0 = poly[i];
                const glm::dvec2 e1 = poly[(i + 1) % poly.size()];
                const double len = glm::length(e1 - e0);
                if (len < 0.01) continue;
                // Wound so that the front faces away from the pier's inside.
                const glm::dvec3 q[4] = {{e1.x, under, e1.y}, {e0.x, under, e0.y}, {e0.x, bed, e0.y}, {e1.x, bed, e1.y}};
                const glm::vec2 uq[4] = {{static_cast<float>(len), static_cast<float>(under / PIER_V_SCALE)},
                                         {0.0F, static_cast<float>(under / PIER_V_SCALE)},
                                         {0.0F, static_cast<float>(bed / PIER_V_SCALE)},
                                         {static_cast<float>(len), static_cast<float>(bed / PIER_V_SCALE)}};
                for (const int j : {0, 1, 2, 0, 2, 3}) {
                    tri.push_back(q[j]);
                    uvs.push_back(uq[j]);
                    uv2s.push_back(band);
                }
            }
        }
    }
    add_faces(out, tri, uvs, uv2s);
    return out;
}

}  // namespace game
