/*
 * Turns a tile's pitch outlines into a ground mesh, equipment nodes and one collision body. build
 * drives the rest: it makes a height function in tile coordinates, has mesh_pitches fill the
 * builder with slabs and line paint, then has lay_pieces list model names with transforms, which
 * it resolves through PitchModels. The same height function goes to both steps, so equipment and
 * slab agree on the ground. Everything hangs under one named child of the tile, which also marks
 * the tile as done.
 */
#include "src/decor/pitch_nodes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/geom/triangulate.h"
#include "engine/map/map_surfaces.h"
#include "engine/map/tile_node.h"
#include "engine/physics/physics_types.h"
#include "engine/scene3d/collision_shape3d.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "engine/scene3d/static_body3d.h"
#include "src/decor/pitch_materials.h"
#include "src/decor/pitch_models.h"
#include "src/systems/pitch_layout.h"
#include "src/systems/skatepark_layout.h"
#include "src/systems/surface_height.h"

namespace game {
namespace {

// The second component of a plan point is the tile's z, so (x, y) becomes (x, ground + lift, y).
glm::vec3 at(const PitchNodes::Ground& ground, glm::dvec2 p, double lift) {
    return {static_cast<float>(p.x), static_cast<float>(ground(p) + lift), static_cast<float>(p.y)};
}

}  // namespace

// Outlines are triangulated flat and the corners then raised to the ground, so between corners a
// slab is plane and does not follow bumps. The normal is straight up even on a slope. The
// triangles are added without the collide flag and leave the builder's collision list empty.
void PitchNodes::mesh_pitches(PitchMeshBuilder& out, const engine::map::TileData& data, const Ground& ground) {
    const glm::vec3 up{0.0F, 1.0F, 0.0F};
    std::vector<glm::vec2> flat;
    std::vector<std::uint32_t> tris;
    std::vector<std::uint32_t> scratch;
    for (const engine::map::TilePitch& pitch : data.pitches) {
        if (pitch.points.size() < 3) continue;
        const PitchOutline outline = PitchOutline::of(pitch);
        const bool skate = pitch.sport == "skateboard";
        const double slab = skate ? engine::map::SKATEPARK_SLAB : engine::map::PITCH_SLAB;
        const std::string material =
            skate ? std::string("skate_slab") : "slab_" + std::to_string(PitchMaterials::surface_of(pitch.surface));
        flat.clear();
        // The triangulation runs on float copies, but its indices are used on the outline's double
        // points, so both lists must keep the same order.
        for (const glm::dvec2& p : outline.points) flat.emplace_back(p);
        tris.clear();
        engine::geom::triangulate(flat, 0, tris, scratch);
        for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
            out.tri(material, at(ground, outline.points[tris[t]], slab), at(ground, outline.points[tris[t + 1]], slab),
                    at(ground, outline.points[tris[t + 2]], slab), up);
        }
        for (const PitchMarking& m : PitchLayout::markings(outline)) {
            // The paint lies LINE_LIFT above the slab, because faces in the same plane would
            // flicker against each other.
            const double lift = slab + LINE_LIFT;
            out.quad(m.paint, at(ground, m.poly[0], lift), at(ground, m.poly[1], lift), at(ground, m.poly[2], lift),
                     at(ground, m.poly[3], lift), up);
        }
    }
}

void PitchNodes::lay_pieces(std::vector<PitchPiece>& out, const engine::map::TileData& data, const Ground& ground) {
    const auto put = [&out](std::string_view model, const glm::mat4& m) { out.push_back({std::string(model), m}); };
    const auto side_of = [](glm::dvec2 dir) { return glm::dvec2(-dir.y, dir.x); };
    for (const engine::map::TilePitch& pitch : data.pitches) {
        if (pitch.points.size() < 3) continue;
        const PitchOutline outline = PitchOutline::of(pitch);
        if (pitch.sport == "skateboard") {
            // The skatepark modules stand on the park's slab.
            const SkateLayout layout = SkateparkLayout::layout(outline);
            // Without a valid frame, module positions cannot be turned into tile coordinates, so
            // the park keeps its slab and gets no modules.
            if (!layout.frame.valid) continue;
            for (const SkatePlacement& pl : layout.placements) {
                const glm::dvec2 at = SkateparkLayout::to_tile(layout.frame, pl.uv);
                put(pl.model, PitchModels::place(at, ground(at) + engine::map::SKATEPARK_SLAB,
                                                 SkateparkLayout::placement_dir(layout.frame, pl)));
            }
            continue;
        }
        const double slab = engine::map::PITCH_SLAB;
        const auto y_at = [&](glm::dvec2 p) { return ground(p) + slab; };
        // Posts, bars, fences and boards along a line are cut in pieces no longer than `step`,
        // so that what a span stretches stays near its own length.
        const auto along = [&](std::string_view model, glm::dvec2 a, glm::dvec2 b, double step, double lift,
                               bool posts, double post_height) {
            const double length = glm::length(b - a);
            // Skips the near-zero side that arises when an outline repeats a point, for instance
            // its first one at the end.
            if (length < 0.01) return;
            // A 10 m side with a step of 3 gives ceil(3.33) = 4 pieces of 2.5 m. Neighbouring
            // pieces share an end point and its ground height, so the line has no gaps on a slope.
            const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
            for (int i = 0; i < n; ++i) {
                const glm::dvec2 p = a + (b - a) * (static_cast<double>(i) / n);
                const glm::dvec2 q = a + (b - a) * (static_cast<double>(i + 1) / n);
                put(model, PitchModels::span(p, y_at(p) + lift, q, y_at(q) + lift));
                // A post stands at the start of a piece, not at its end; on a closed ring the next
                // piece or side supplies that one, so none is doubled.
                if (posts) put("pitch_post", PitchModels::place(p, y_at(p), b - a, {1.0, post_height, 1.0}));
            }
        };
        for (const PitchEquipment& e : PitchLayout::equipment(outline)) {
            if (e.kind == "hoop") {
                put("pitch_hoop", PitchModels::place(e.pole, y_at(e.pole), e.dir));
            } else if (e.kind == "goal") {
                // The goal's width lies across dir: for dir (1, 0) and width 3 the posts stand 1.5
                // either way along z, the axis that place scales by the width.
                const glm::dvec2 s = side_of(e.dir) * (e.width * 0.5);
                // One height, taken at the centre, serves the frame, posts and bar, which keeps
                // the goal level on sloping ground.
                const double y = y_at(e.pos);
                put("pitch_goal", PitchModels::place(e.pos, y, e.dir, {1.0, e.height, e.width}));
                for (const glm::dvec2 p : {e.pos - s, e.pos + s}) put("pitch_post", PitchModels::place(p, y, e.dir, {1.0, e.height, 1.0}));
                put("pitch_bar", PitchModels::span(e.pos - s, y + e.height - 0.05, e.pos + s, y + e.height - 0.05));
            } else if (e.kind == "net") {
                // The net runs along `dir`; a volleyball net is its band, hung from the top.
                const double y = y_at(e.pos);
                // Without a band, depth and top are both the mean of height and sag: 1.0 and 0.8
                // give 0.9 for each. With a band, the depth is the band and the top is the full
                // height.
                const double drop = e.band > 0.0 ? e.band : (e.height + e.sag) * 0.5;
                const double top = e.band > 0.0 ? e.height : (e.height + e.sag) * 0.5;
                put("pitch_net_panel", PitchModels::place(e.pos, y + top, e.dir, {e.width, drop, 1.0}));
                const glm::dvec2 half = e.dir * (e.width * 0.5);
                for (const glm::dvec2 p : {e.pos - half, e.pos + half}) put("pitch_post", PitchModels::place(p, y, e.dir, {1.0, e.height, 1.0}));
            } else if (e.kind == "pingpong") {
                put("pitch_pingpong", PitchModels::place(e.pos, y_at(e.pos), e.dir));
            } else if (e.kind == "fence" || e.kind == "border") {
                const bool fence = e.kind == "fence";
                for (std::size_t i = 0; i < e.points.size(); ++i) {
                    const glm::dvec2 a = e.points[i];
                    // The remainder joins the last point back to the first, closing the ring.
                    const glm::dvec2 b = e.points[(i + 1) % e.points.size()];
                    along(fence ? "pitch_fence" : "pitch_border", a, b, fence ? 3.0 : 4.0, 0.0, fence, e.height);
                }
            }
        }
        for (const PitchProjector& m : PitchLayout::projectors(outline)) {
            // Masts stand on the bare ground, without the slab's height added, and the floodlight
            // sits at the mast's top.
            const double y = ground(m.pos);
            put("pitch_mast", PitchModels::place(m.pos, y, m.aim, {1.0, m.height, 1.0}));
            put("pitch_floodlight", PitchModels::place(m.pos, y + m.height, m.aim));
        }
    }
}

void PitchNodes::build(engine::map::TileNode& tile) {
    // Building a tile a second time does nothing, because the node from the first time is found by
    // name.
    if (tile.data().pitches.empty() || tile.find_child(NODE) != nullptr) return;
    const glm::vec3 origin = tile.global_transform().origin;
    const Ground ground = [origin](glm::dvec2 p) {
        // Heights are looked up in world coordinates and brought back to the tile's: with the
        // origin at 100, a ground height of 103.5 gives 3.5.
        return SurfaceHeight::base_height({origin.x + p.x, origin.z + p.y}) - origin.y;
    };
    PitchMeshBuilder builder;
    mesh_pitches(builder, tile.data(), ground);
    // Leaving before the node is made means that a tile with no usable outline gets neither an
    // empty mesh nor any equipment.
    if (builder.is_empty()) return;
    auto* node = tile.emplace_child<engine::MeshInstance3D>(NODE);
    node->set_mesh(builder.to_mesh([](std::string_view name) { return PitchMaterials::get_material(name); }));
    std::vector<PitchPiece> pieces;
    lay_pieces(pieces, tile.data(), ground);
    std::vector<glm::vec3> collision;
    for (const PitchPiece& piece : pieces) {
        // An empty record adds neither a level nor collision points, so the loop needs no check
        // for it.
        const PitchModel model = PitchModels::get_model(piece.model);
        const std::array<double, 2> ranges = PitchModels::ranges_of(piece.model);
        engine::Transform3D t;
        t.basis = glm::mat3(piece.transform);
        t.origin = glm::vec3(piece.transform[3]);
        const auto level = [&](const std::shared_ptr<engine::Mesh>& mesh, double begin, double end) {
            if (!mesh) return;
            auto* shown = node->emplace_child<engine::MeshInstance3D>(piece.model, mesh);
            shown->set_transform(t);
            shown->set_visibility_range({static_cast<float>(begin), static_cast<float>(end), 0.0F,
                                         static_cast<float>(PitchModels::FADE)});
        };
        // The detailed level gives way to the simple one at the first range, or reaches the second
        // range if there is no simple one. At quality scale 0.6 the ordinary ranges are 36 m and
        // 180 m.
        level(model.lod0, 0.0, model.lod1 ? ranges[0] : ranges[1]);
        if (model.lod0) level(model.lod1, ranges[0], ranges[1]);
        // The points move from the model's space to the tile's, so the pieces can share a single
        // body that needs no transform of its own.
        for (const glm::vec3& p : model.col) collision.emplace_back(piece.transform * glm::vec4(p, 1.0F));
    }
    if (collision.empty()) return;
    auto mesh = std::make_shared<engine::physics::TriangleMesh>();
    mesh->vertices = std::move(collision);
    // The size is read from the mesh, as `collision` has just been moved from. The points are
    // already separate triples, so index i simply names vertex i.
    mesh->indices.resize(mesh->vertices.size());
    for (std::size_t i = 0; i < mesh->indices.size(); ++i) mesh->indices[i] = static_cast<std::uint32_t>(i);
    auto* body = node->emplace_child<engine::StaticBody3D>(COLLIDERS);
    body->emplace_child<engine::CollisionShape3D>("Collision", engine::physics::Shape::triangle_mesh(std::move(mesh)));
}

}  // namespace game
