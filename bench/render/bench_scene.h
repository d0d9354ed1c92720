#pragma once
// The scenes the render benchmarks draw, described once so that the renderer and the direct-GL
// reference draw exactly the same geometry from the same camera.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/environment_settings.h"
#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"

namespace engine::render {
class RenderServer;
}  // namespace engine::render

namespace engine::render::bench {

struct BenchObject {
    SurfaceArrays arrays;        // positions, normals, indices
    glm::mat4 transform{1.0f};
    glm::vec4 color{1.0f};       // sRGB albedo
    float visible_end = 0.0f;    // metres of the visibility range; 0: always
};

// One mesh drawn many times in one instanced draw.
struct BenchInstances {
    SurfaceArrays arrays;
    std::vector<glm::mat4> transforms;
    std::vector<glm::vec4> colors;  // linear, multiplied by the vertex colour
};

struct BenchScene {
    std::vector<BenchObject> objects;
    BenchInstances instances;           // empty when the scene has none
    glm::mat4 camera{1.0f};             // camera transform, looking along -Z
    float fov = 75.0f;                  // degrees, vertical
    float near = 0.05f, far = 4000.0f;  // metres
    glm::vec3 sun_direction{0.5f, -0.8f, -0.35f};  // the way sunlight travels
    float shadow_distance = 400.0f;     // metres from the camera covered by the shadow map
    int shadow_size = 4096;             // pixels of the square shadow map
};

// About 50,000 triangles of merged building chunks on a ground slab.
[[nodiscard]] BenchScene city_scene();
// 10,000 boxes of 12 triangles in one multimesh, on no ground.
[[nodiscard]] BenchScene boxes_scene();

// The reference's own features (one shadow map, no fog, glow or smoothing), or the renderer's
// default effects (four cascades, sky, fog, glow, FXAA).
enum class Effects { reference, defaults };

// Gives the scene's objects to the renderer: objects of one colour share one material, as a
// city's facades do.
void feed(RenderServer& server, const BenchScene& scene);
// The environment of those effects.
[[nodiscard]] EnvironmentSettings environment_of(Effects effects);
// The sun, the environment and the camera of the scene, with those effects; gives the sun.
LightId light_and_view(RenderServer& server, const BenchScene& scene, Effects effects);

}  // namespace engine::render::bench
