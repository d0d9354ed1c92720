#pragma once
// BakedFurniture: a tile's far furniture and its lamps, each baked into one mesh (BakedInstances)
// so that they draw in a call or two per tile instead of one per model and cell.
// - Far furniture ("_lod1" levels of every model): two surfaces, the opaque looks and the
//   see-through bag. Each item carries its foot and the distances it is drawn between (its
//   model's detail distance and visibility, as scaled) in CUSTOM0, and its material's roughness
//   and metalness in UV2 (metalness −1: the orange glow); the merged material's vertex stage
//   folds an item out of its distances into one point.
// - Lamps: every model in one surface of the shared lamp material (LampModels), each lamp with
//   its own data per vertex.
// - Near furniture's shadows: each near item baked as a far one (its model's far level where
//   there is one, and without the bags' film), to its model's detail distance, casting shadows
//   only (the instanced near nodes cast none).
// The node of each mesh keeps one visibility range that holds all its items' own.

#include <memory>
#include <span>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "src/decor/baked_instances.h"

namespace engine {
class Material;
class Mesh;
}

namespace game {

class BakedFurniture {
public:
    static constexpr const char* FAR_NODE = "MobilierLointain";
    static constexpr const char* LAMPS_NODE = "Lampadaires";
    static constexpr const char* SHADOWS_NODE = "MobilierOmbres";
    static constexpr size_t OPAQUE = 0;  // surfaces of the far furniture's mesh
    static constexpr size_t BAG = 1;
    static constexpr size_t SURFACES = 2;
    static constexpr float GLOW = -1.0F;  // metalness that marks the glowing surfaces

    // The surface a far furniture surface of that shared material name goes to, and its
    // (roughness, metalness) as the catalogue's material of that name draws it.
    [[nodiscard]] static size_t surface_of(std::string_view material);
    [[nodiscard]] static glm::vec2 look_of(std::string_view material);

    // Every surface of a furniture model's mesh, once per transform, drawn between begin and end
    // m; the bag's see-through film only when `film` (a shadow copy leaves it out: the film casts
    // no solid shadow).
    static void add_far(BakedInstances& out, const engine::Mesh& mesh, std::span<const glm::mat4> transforms,
                        float begin, float end, bool film = true);
    // Every surface of a lamp mesh, once per transform with that lamp's data, drawn to reach m.
    static void add_lamps(BakedInstances& out, const engine::Mesh& mesh, std::span<const glm::mat4> transforms,
                          std::span<const glm::vec4> custom, float reach);

    // The merged far material of a surface (OPAQUE or BAG), made once.
    [[nodiscard]] static std::shared_ptr<engine::Material> far_material(size_t surface);
    // Forgets the merged materials (tests, renderer changes).
    static void clear();
};

}  // namespace game
