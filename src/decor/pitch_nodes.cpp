#include "src/decor/pitch_nodes.h"

#include <string>

#include "engine/geom/triangulate.h"
#include "engine/map/map_surfaces.h"
#include "engine/map/tile_node.h"
#include "engine/scene3d/mesh_instance3d.h"
#include "src/decor/pitch_materials.h"
#include "src/decor/pitch_models.h"
#include "src/systems/pitch_layout.h"
#include "src/systems/skatepark_layout.h"
#include "src/systems/surface_height.h"

namespace game {
namespace {

glm::vec3 at(const PitchNodes::Ground& ground, glm::dvec2 p, double lift) {
    return {static_cast<float>(p.x), static_cast<float>(ground(p) + lift), static_cast<float>(p.y)};
}

}  // namespace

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
        for (const glm::dvec2& p : outline.points) flat.emplace_back(p);
        tris.clear();
        engine::geom::triangulate(flat, 0, tris, scratch);
        for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
            out.tri(material, at(ground, outline.points[tris[t]], slab), at(ground, outline.points[tris[t + 1]], slab),
                    at(ground, outline.points[tris[t + 2]], slab), up);
        }
        for (const PitchMarking& m : PitchLayout::markings(outline)) {
            const double lift = slab + LINE_LIFT;
            out.quad(m.paint, at(ground, m.poly[0], lift), at(ground, m.poly[1], lift), at(ground, m.poly[2], lift),
                     at(ground, m.poly[3], lift), up);
        }
    }
}

void PitchNodes::build(engine::map::TileNode& tile) {
    if (tile.data().pitches.empty() || tile.find_child(NODE) != nullptr) return;
    const glm::vec3 origin = tile.global_transform().origin;
    PitchMeshBuilder builder;
    mesh_pitches(builder, tile.data(), [origin](glm::dvec2 p) {
        return SurfaceHeight::base_height({origin.x + p.x, origin.z + p.y}) - origin.y;
    });
    if (builder.is_empty()) return;
    auto* node = tile.emplace_child<engine::MeshInstance3D>(NODE);
    node->set_mesh(builder.to_mesh([](std::string_view name) { return PitchMaterials::get_material(name); }));
    // The skatepark modules whose models exist stand on the park's slab.
    for (const engine::map::TilePitch& pitch : tile.data().pitches) {
        if (pitch.sport != "skateboard" || pitch.points.size() < 3) continue;
        const SkateLayout layout = SkateparkLayout::layout(PitchOutline::of(pitch));
        if (!layout.frame.valid) continue;
        for (const SkatePlacement& pl : layout.placements) {
            const PitchModel model = PitchModels::get_model(pl.model);
            if (!model.lod0) continue;
            const glm::dvec2 at = SkateparkLayout::to_tile(layout.frame, pl.uv);
            const double y = SurfaceHeight::base_height({origin.x + at.x, origin.z + at.y}) - origin.y +
                             engine::map::SKATEPARK_SLAB;
            const glm::mat4 m = PitchModels::place(at, y, SkateparkLayout::placement_dir(layout.frame, pl));
            engine::Transform3D t;
            t.basis = glm::mat3(m);
            t.origin = glm::vec3(m[3]);
            auto* module = node->emplace_child<engine::MeshInstance3D>(pl.model, model.lod0);
            module->set_transform(t);
        }
    }
}

}  // namespace game
