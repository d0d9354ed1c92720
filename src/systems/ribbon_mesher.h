#pragma once
// RibbonMesher: strips along polylines. Level ribbons that follow the ground or a bridge deck,
// ribbons with given edge heights, curbs (a raised ribbon with its side walls), and the polyline
// tools behind them. Polylines are (x, z) points local to an origin (world = local + origin);
// positive sideways distances go to the left of the direction of travel.
//
// The arrays hold a triangle list with up-facing triangles wound clockwise seen from above, as
// every ground builder of the game writes them; `to_surface` turns them into the renderer's
// counter-clockwise front faces. Pure functions, safe on any thread (`to_mesh` excepted).

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/mesh_arrays.h"
#include "engine/render/render_handles.h"

namespace engine {
class Mesh;
}

namespace game {

// Triangle list: one entry per vertex in each array; "uv2s" only when a caller fills it.
struct MeshArrays {
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<glm::vec2> uv2s;
};

// Ground height at a world x/z point, m.
using GroundFunction = std::function<double(glm::dvec2)>;

struct RibbonOptions {
    glm::dvec2 origin{0.0};           // world x/z of the polyline's local (0, 0)
    double height_offset = 0.0;       // m above the surface followed
    glm::vec4 color{1.0F};
    bool on_bridge = false;           // follow the bridge deck where one is aligned with the ribbon
    double deck_rise = 6.0;           // m, highest deck above the ground still followed
    const GroundFunction* ground = nullptr;  // replaces the terrain height when given
};

class RibbonMesher {
public:
    static constexpr double MAX_SEGMENT = 4.0;  // m, longest segment after subdivision

    [[nodiscard]] static MeshArrays new_arrays() { return {}; }
    // The renderer's surface: winding turned to counter-clockwise fronts (kept as it is when
    // `turn` is false, for arrays already wound that way); colours and second uvs only when they
    // hold one entry per vertex.
    [[nodiscard]] static engine::render::SurfaceArrays to_surface(const MeshArrays& arrays, bool turn = true);
    // A mesh of one surface, or of none without vertices. Main thread.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> to_mesh(const MeshArrays& arrays,
                                                               engine::render::MaterialId material = {});

    // A level ribbon of `width` m centred on the polyline.
    static void add_ribbon(MeshArrays& out, std::span<const glm::dvec2> points, double width,
                           const RibbonOptions& options = {});
    // A ribbon whose left and right edges take the given heights, one per point.
    static void add_ribbon_edges(MeshArrays& out, std::span<const glm::dvec2> points, double width,
                                 std::span<const double> left, std::span<const double> right,
                                 glm::vec4 color = glm::vec4(1.0F));
    // A curb: its top `top` m above the surface, its two walls from `base` to `top` m above it.
    // `options.height_offset` is ignored.
    static void add_curb(MeshArrays& out, std::span<const glm::dvec2> points, double width, double base,
                         double top, const RibbonOptions& options = {});

    // m, the height a strip follows at world point `w`.
    [[nodiscard]] static double surface_height(glm::dvec2 w, bool on_bridge, glm::dvec2 along = {0.0, 0.0},
                                               double deck_rise = 6.0, const GroundFunction* ground = nullptr);

    // Polyline tools.
    [[nodiscard]] static std::vector<glm::dvec2> trim(std::span<const glm::dvec2> points, double start, double end);
    [[nodiscard]] static std::vector<glm::dvec2> offset_polyline(std::span<const glm::dvec2> points, double distance);
    [[nodiscard]] static std::vector<glm::dvec2> subdivide(std::span<const glm::dvec2> points, double max_len);
    // Unit bisectors of the left normals at each point; zero where the line doubles back.
    [[nodiscard]] static std::vector<glm::dvec2> side_vectors(std::span<const glm::dvec2> points);
};

}  // namespace game
