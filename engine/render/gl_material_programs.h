#pragma once
// The scene programs that draw each material: built-in variants of the standard material,
// and one pair (colour, depth) per custom shader. Cached per material slot and checked
// against the material's and shader's versions, so a draw costs no lookup by name.
// Colour programs are built for the light the frame and the draw bring (sun, its shadow
// cascades, fog, other lights): a fragment stage carries no branch on what is not there, since
// a rasterizer running many pixels in lockstep pays for both sides of such a branch.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_program.h"
#include "engine/render/scene_state.h"

namespace engine::render {

// What lights a surface: the frame's set (sun, shadows, fog), plus LIGHTS per draw.
namespace shading {
constexpr uint32_t SUN = 1u << 0;
constexpr uint32_t FOG = 1u << 1;
constexpr uint32_t SHADOWS = 1u << 2;          // the sun casts shadows, in one cascade
constexpr uint32_t SHADOW_CASCADES = 1u << 3;  // in several (with SHADOWS)
constexpr uint32_t LIGHTS = 1u << 4;           // lights other than the sun reach the surface
constexpr uint32_t SOFT_SHADOWS = 1u << 5;     // a wide filter or a sun's angle (with SHADOWS)
constexpr uint32_t FRAME = SUN | FOG | SHADOWS | SHADOW_CASCADES | SOFT_SHADOWS;
}  // namespace shading

struct MaterialPrograms {
    const GlSceneProgram* color = nullptr;  // for the frame's shading, without other lights
    const GlSceneProgram* depth = nullptr;
    // Built when first asked for: with other lights, and for skinned surfaces.
    const GlSceneProgram* color_lit = nullptr;
    const GlSceneProgram* color_skinned = nullptr;
    const GlSceneProgram* color_lit_skinned = nullptr;
    const GlSceneProgram* depth_skinned = nullptr;
    uint32_t shading = 0;  // the frame's shading the colour programs are built for
    Transparency transparency = Transparency::opaque;
    CullMode cull = CullMode::back;
    float alpha_scissor = 0.5f;
    bool no_depth_test = false;
    bool fallback = false;  // the material's own program does not build: draw with the default material
};

class GlMaterialPrograms {
public:
    GlMaterialPrograms();
    ~GlMaterialPrograms();
    GlMaterialPrograms(const GlMaterialPrograms&) = delete;
    GlMaterialPrograms& operator=(const GlMaterialPrograms&) = delete;

    [[nodiscard]] bool valid() const { return default_.color != nullptr && default_.color->id != 0; }
    // NO_INDEX, or a material whose program does not build, gives the default material.
    // `shading`: the frame's (shading::FRAME bits).
    [[nodiscard]] const MaterialPrograms& for_material(const SceneState& state, uint32_t material, uint32_t shading);
    // The program drawing a surface of the material in a pass, skinned or not; `shading` is the
    // frame's, with LIGHTS when other lights reach the surface (ignored by depth passes).
    [[nodiscard]] const GlSceneProgram* program(const SceneState& state, uint32_t material, bool depth, bool skinned,
                                                uint32_t shading);
    void shader_changed(ShaderId shader, const ShaderCode& code);
    void shader_freed(ShaderId shader);

private:
    struct CacheEntry {
        uint32_t generation = 0;
        uint32_t version = 0;
        uint32_t shader_generation = 0;
        uint32_t shader_version = 0;
        bool resolved = false;
        MaterialPrograms programs;
    };

    [[nodiscard]] const GlSceneProgram* standard_program(uint32_t bits, bool depth, uint32_t shading = 0);
    [[nodiscard]] const GlSceneProgram* custom_program(ShaderId shader, const ShaderCode& code, bool depth,
                                                       bool skinned = false, uint32_t shading = 0);
    // The programs of a material (nullptr: the default material) for the frame's shading.
    [[nodiscard]] MaterialPrograms resolve(const SceneState& state, const MaterialRecord* material, uint32_t shading);
    // A colour program of the material for `shading` (with LIGHTS or not), skinned or not; one
    // that does not build draws as the material's colour program does.
    [[nodiscard]] const GlSceneProgram* color_variant(const SceneState& state, uint32_t material,
                                                      const MaterialPrograms& programs, uint32_t shading, bool skinned);
    [[nodiscard]] const MaterialRecord* record_of(const SceneState& state, uint32_t material,
                                                  const MaterialPrograms& programs) const;
    [[nodiscard]] MaterialPrograms& entry_for(const SceneState& state, uint32_t material, uint32_t shading);
    const GlSceneProgram* store(uint64_t key, GLuint id, bool positions_only);

    std::unordered_map<uint64_t, std::unique_ptr<GlSceneProgram>> programs_;
    std::vector<CacheEntry> cache_;
    MaterialPrograms default_;  // NO_INDEX and dead materials, kept for the frame's shading
    uint32_t recent_shading_ = 0;  // the frame shading last asked for
};

}  // namespace engine::render
