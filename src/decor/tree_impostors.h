#pragma once
// TreeImpostors: one card mesh and one material shared by the farthest trees of every species,
// so that a tile draws all its impostor trees with one instanced mesh. Each instance carries
// its species' slot in its custom data (x; y is the foot's leaf-litter weight), and the
// material holds, slot by slot, that species' colours, card half width, atlas offset and
// season, as parameters named "<array>_<slot>" ("leaf_colors_3", "season_bares_0" ...).

#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/render/material_settings.h"
#include "engine/scene3d/mesh.h"

namespace game {

class TreeImpostors {
public:
    static constexpr int SLOTS = 16;
    static constexpr int BASE_SPECIES = 7;  // broadleaf: its card is the shared card
    static constexpr std::string_view SUFFIX = "_imposteur";

    // The species' position in the species table; 0 for a key not in it.
    [[nodiscard]] static int slot(int species);
    // The species of a slot: that of position min(slot, 9); slots 10 to 15 repeat ginkgo.
    [[nodiscard]] static int species_of_slot(int slot);
    // The shared card and material, made together on the first call (any thread, under a lock);
    // null while the model file lacks the broadleaf card.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> mesh();
    [[nodiscard]] static std::shared_ptr<engine::Material> material();
    // Half the x size of the species' impostor card, 0 without one.
    [[nodiscard]] static double half_width(int species);
    // Where the species' card lies in the leaf atlas relative to the broadleaf card.
    [[nodiscard]] static glm::dvec2 uv_offset(int species);
    // Writes the season of every slot; nothing before the material exists or while the
    // season is unknown. Main thread.
    static void apply_season();
    // Writes "season_turn" and the slots' "season_bares", "season_freshes" and "blossoms" into
    // a material; false, writing nothing, while the season is unknown. Main thread.
    static bool write_season(engine::Material& material);
    // The name of one entry of an array parameter.
    [[nodiscard]] static std::string entry(std::string_view array, int slot);
    // GLSL: the SLOTS uniforms "<array>_<slot>" of a type and "pick_<array>(int slot)".
    [[nodiscard]] static std::string picker(std::string_view type, std::string_view array);
    // The card's code; it calls tree_lod_keep() and the atlas's tree_card_texel() and
    // tree_leaf_shade(), which TreeShaders declares before it.
    [[nodiscard]] static engine::render::ShaderCode shader_code(bool covering);
    // Forgets the card and material (with TreeModels::clear_meshes).
    static void clear();
};

}  // namespace game
