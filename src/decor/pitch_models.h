#pragma once
// PitchModels: the pitch equipment and skatepark models of assets/models/pitches (a model N is
// the file N.glb there), each with a detailed and a simple level and its collision faces, their
// visibility distances by graphics quality, and the two transforms that stand them on a pitch.
//
// The cache fills on demand and keeps every record for the run; a missing file gives an empty
// record (the caller places nothing) and is not looked for again. Model files are turned into
// nodes on the main thread only: there `get_model` loads, and the loading stage's
// `preload_next` fills the cache one model per call; a worker thread reads what is cached and
// gets an empty record for a model not loaded yet.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/render/mesh_arrays.h"
#include "engine/scene3d/mesh.h"

namespace game {

struct PitchModel {
    std::shared_ptr<engine::Mesh> lod0;  // detailed level, null when absent
    std::shared_ptr<engine::Mesh> lod1;  // simple level
    engine::render::Aabb aabb;            // of lod0 in the model's space, empty without one
    std::vector<glm::vec3> col;           // collision triangles, three points each
    bool has_col = false;

    [[nodiscard]] bool empty() const { return !lod0 && !lod1 && !has_col; }
};

class PitchModels {
public:
    static constexpr std::string_view DIR = "assets/models/pitches";
    static constexpr std::array<double, 2> RANGES{60.0, 300.0};
    static constexpr std::array<double, 2> SKATE_RANGES{120.0, 600.0};
    static constexpr double FADE = 10.0;

    // The quality scale of a graphics preset: "tres_bas" 0.3, "mobile" 0.4, "bas" 0.6, else 1.
    [[nodiscard]] static double quality_scale(std::string_view preset);
    [[nodiscard]] static PitchModel get_model(std::string_view name);
    // Loads one more model of the folder; true when none is left. One caller at a time.
    static bool preload_next();
    // The two levels' visibility ends, m: SKATE_RANGES for "skate_" names, else RANGES, times
    // distance_scale().
    [[nodiscard]] static std::array<double, 2> ranges_of(std::string_view name);
    // The quality scale of the settings' graphics preset, read on the main thread; elsewhere the
    // last one read there (1 until then).
    [[nodiscard]] static double distance_scale();
    // A model standing at p (x, z) at height y, its x axis along dir.
    [[nodiscard]] static glm::mat4 place(glm::dvec2 p, double y, glm::dvec2 dir, glm::dvec3 scale = glm::dvec3(1.0));
    // A model `unit` long along its x axis stretched from (a, ha) to (b, hb), its y axis kept up.
    [[nodiscard]] static glm::mat4 span(glm::dvec2 a, double ha, glm::dvec2 b, double hb, double unit = 1.0);
    // Forgets every model, the queue and the last scale (tests).
    static void clear();
};

}  // namespace game
