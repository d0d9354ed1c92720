#pragma once
// GrassField: small tufts of grass blades on the lawns near the camera. Each tile's grass layer
// (GrassLayer, a child of the tile) knows where its grass lies, as strips one metre deep, and
// the ground height under it; it registers here while it stands in the tree. The first
// registration that finds a grass radius in the quality profile makes one instanced node,
// "GrassField", under the main scene. That node rebuilds the tufts after 3 m of camera travel
// or a registry change: the instance buffer is computed on the worker task "Brins d'herbe" and
// loaded on the main thread. Tufts stand on a fixed world lattice with hashed jitter, so the same
// tufts come back in the same places whenever the camera returns. Main thread, but for the
// static build functions.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/jobs/task_handle.h"
#include "engine/render/material_settings.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"

namespace engine::render {
class RenderServer;
}

namespace game {

// Where one tile's grass lies: strips relative to `origin` (the tile's minimum x/z corner), in
// triples (z offset, x start, x end), each covering z in [origin z + offset, + 1 m] from x start
// to x end; and the ground height under the grass (safe on any thread, reading only this).
struct GrassResult {
    glm::dvec2 origin{0.0};
    std::vector<float> spans;
    std::function<double(double x, double z)> height;
    [[nodiscard]] bool empty() const { return spans.size() < 3; }
};

// A tile's grass layer: holds its result and registers with the field while in the tree.
class GrassLayer : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "GrassLayer";
    explicit GrassLayer(std::shared_ptr<const GrassResult> result);
    [[nodiscard]] const std::shared_ptr<const GrassResult>& result() const { return result_; }
    void _enter_tree() override;
    void _exit_tree() override;

    // The strips of the tile's lawns, `size` m square at `origin` (world x/z of its minimum
    // corner): for each 1 m row, the spans of the rows' middle line inside a ring of `rings`
    // (outer outlines, tile-local) and out of its holes.
    [[nodiscard]] static std::vector<float> strips_of(const std::vector<std::vector<glm::dvec2>>& outers,
                                                      const std::vector<std::vector<glm::dvec2>>& holes, double size);

private:
    std::shared_ptr<const GrassResult> result_;
};

class GrassField : public engine::Node3D {
public:
    static constexpr const char* NODE_NAME = "GrassField";
    static constexpr const char* TASK_NAME = "Brins d'herbe";
    static constexpr const char* OFF_FLAG = "--sans-herbe";
    static constexpr double MARGIN = 6.0;          // m built beyond the radius; half of it is the travel that rebuilds
    static constexpr double FADE_START = 0.6;      // share of the radius where the fade starts
    static constexpr int MAX_INSTANCES = 80000;
    static constexpr int STRIDE = 16;              // floats per tuft
    static constexpr int BLADES = 4;               // triangles per tuft

    GrassField();
    ~GrassField() override;

    // The registry, keyed by the layer's instance id. `register_layer` makes the field node when
    // there is grass to grow and no live node.
    static void register_layer(const GrassLayer& layer);
    static void unregister_layer(const GrassLayer& layer);
    [[nodiscard]] static GrassField* instance();
    [[nodiscard]] static double radius();   // the profile's "grass_radius", 0 without
    [[nodiscard]] static double spacing();  // its "grass_spacing", 0.25 without
    [[nodiscard]] static bool& enabled();
    [[nodiscard]] static int64_t revision();

    [[nodiscard]] static float cell_hash(int64_t ix, int64_t iz, int64_t k);
    [[nodiscard]] static std::vector<float> build_buffer(const std::vector<std::shared_ptr<const GrassResult>>& results,
                                                         glm::dvec2 center, double reach, double spacing);
    [[nodiscard]] static engine::render::SurfaceArrays tuft_mesh();
    [[nodiscard]] static engine::render::ShaderCode shader();
    // Writes a buffer's tufts into the first instances of a multimesh of at least that many.
    static void upload(engine::render::RenderServer& server, engine::render::MultimeshId multimesh,
                       const std::vector<float>& buffer);

    // Tufts drawn now.
    [[nodiscard]] int drawn() const { return drawn_; }

    void _ready() override;
    void _process(double delta) override;
    void _exit_tree() override;
    void _visibility_changed() override;

private:
    struct Job {
        std::vector<std::shared_ptr<const GrassResult>> results;
        glm::dvec2 center{0.0};
        double reach = 0.0;
        double spacing = 0.25;
        std::vector<float> buffer;
    };
    void clear_tufts();
    void load(const std::vector<float>& buffer);

    glm::dvec2 last_center_{std::numeric_limits<double>::infinity()};
    int64_t last_revision_ = -1;
    std::shared_ptr<Job> job_;
    engine::jobs::TaskHandle task_;
    int drawn_ = 0;
    uint32_t capacity_ = 0;
    engine::render::MeshId mesh_;
    engine::render::MultimeshId multimesh_;
    engine::render::ShaderId shader_;
    engine::render::MaterialId material_;
    engine::render::InstanceId instance_;
};

}  // namespace game
