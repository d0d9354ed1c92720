#pragma once
// What a back end does with the shared scene state: keep GPU copies of the resources it is
// told about, draw planned frames and present them. The null back end does none of it.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/adapter_text.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/frame_planner.h"
#include "engine/render/image.h"
#include "engine/render/material_settings.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"
#include "engine/render/scene_state.h"
#include "engine/render/texture_data.h"

namespace engine::render {

class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    [[nodiscard]] virtual bool is_gl() const = 0;
    [[nodiscard]] virtual AdapterText adapter() const { return {}; }

    // Resources whose data the scene state does not keep.
    virtual void mesh_surface_added(MeshId, uint32_t /*surface*/, const SurfaceArrays&) {}
    virtual void mesh_cleared(MeshId) {}
    virtual void texture_created(TextureId, const TextureData&) {}
    virtual void lut_created(TextureId, int /*size*/, const std::vector<uint8_t>& /*rgba*/) {}
    virtual void lut_updated(TextureId, int /*size*/, const uint8_t* /*rgba*/) {}
    virtual void texture_updated(TextureId, const TextureData&) {}
    virtual void texture_freed(TextureId) {}
    virtual void shader_changed(ShaderId, const ShaderCode&) {}
    virtual void shader_freed(ShaderId) {}
    virtual void multimesh_freed(MultimeshId) {}
    virtual void viewport_freed(ViewportId) {}

    // Frame.
    virtual void render_viewport(const SceneState&, ViewportId, const FramePlan&) {}
    // Compiles and primes what drawing the plan needs, at the cost of a pixel per pipeline;
    // returns the programs compiled.
    virtual uint32_t warm_viewport(const SceneState&, ViewportId, const FramePlan&) { return 0; }
    virtual void draw_canvas(ViewportId /*main*/, const CanvasDrawList&) {}
    virtual void present(ViewportId /*main*/, glm::ivec2 /*window_size*/) {}
    [[nodiscard]] virtual Image read_image(ViewportId) const { return {}; }
    // Milliseconds the GPU spent on the viewport's 3D passes lately; 0 while unmeasured.
    [[nodiscard]] virtual float render_time_ms(ViewportId) const { return 0.0f; }
    // Shader programs compiled and linked so far.
    [[nodiscard]] virtual uint64_t pipeline_compilations() const { return 0; }
};

}  // namespace engine::render
