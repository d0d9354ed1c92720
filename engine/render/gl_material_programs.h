#pragma once
// The scene programs that draw each material: built-in variants of the standard material,
// and one pair (colour, depth) per custom shader. Cached per material slot and checked
// against the material's and shader's versions, so a draw costs no lookup by name.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_program.h"
#include "engine/render/scene_state.h"

namespace engine::render {

struct MaterialPrograms {
    const GlSceneProgram* color = nullptr;
    const GlSceneProgram* depth = nullptr;
    // The same for skinned surfaces, built when first asked for (skinned()).
    const GlSceneProgram* color_skinned = nullptr;
    const GlSceneProgram* depth_skinned = nullptr;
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
    [[nodiscard]] const MaterialPrograms& for_material(const SceneState& state, uint32_t material);
    // The program drawing a surface of the material in a pass, skinned or not.
    [[nodiscard]] const GlSceneProgram* program(const SceneState& state, uint32_t material, bool depth, bool skinned);
    void shader_changed(ShaderId shader, const ShaderCode& code);
    void shader_freed(ShaderId shader);

private:
    struct CacheEntry {
        uint32_t generation = 0;
        uint32_t version = 0;
        uint32_t shader_generation = 0;
        uint32_t shader_version = 0;
        MaterialPrograms programs;
    };

    [[nodiscard]] const GlSceneProgram* standard_program(uint32_t bits, bool depth);
    [[nodiscard]] const GlSceneProgram* custom_program(ShaderId shader, const ShaderCode& code, bool depth,
                                                       bool skinned = false);
    [[nodiscard]] MaterialPrograms resolve(const SceneState& state, const MaterialRecord& material);
    void resolve_skinned(const SceneState& state, uint32_t material, MaterialPrograms& programs);
    [[nodiscard]] MaterialPrograms& entry_for(const SceneState& state, uint32_t material);
    const GlSceneProgram* store(uint64_t key, GLuint id, bool positions_only);

    std::unordered_map<uint64_t, std::unique_ptr<GlSceneProgram>> programs_;
    std::vector<CacheEntry> cache_;
    MaterialPrograms default_;
    MaterialPrograms default_skinned_;  // the default material's, with skinned programs built on demand
};

}  // namespace engine::render
