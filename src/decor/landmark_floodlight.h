#pragma once
// LandmarkFloodlight: the night floodlights and glows of the landmarks. Each lit source material
// of a model gets one copy, shared by every surface that used it, and one floodlight pass: a
// second, blended pass of the same surfaces whose energy follows the street-light level. The
// pass is the copy's next pass only while the level is above 0, so daytime frames draw nothing
// more.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/material_settings.h"
#include "src/systems/landmark_registry.h"

namespace engine {
class Material;
class Node;
}  // namespace engine

namespace game {

struct FloodPair {
    std::shared_ptr<engine::Material> copy;  // the surfaces' override
    std::shared_ptr<engine::Material> pass;  // its next pass at night
    double factor = 1.0;                     // energy factor
};

class LandmarkFloodlight {
public:
    static constexpr glm::vec3 FLOOD_COLOR{1.0F, 0.75F, 0.46F};
    static constexpr glm::vec3 GLOW_COLOR{0.86F, 1.0F, 0.9F};
    static constexpr double FLOOD_ENERGY = 0.5;
    static constexpr double LEVEL_STEP = 0.01;  // a level change below this is not applied
    static constexpr const char* NO_FLOODLIGHTS = "--sans-projecteurs";

    // The floodlight pass's shader.
    [[nodiscard]] static engine::render::ShaderCode shader_code();
    // One [copy, pass] per standard material of the model named in `names`, every surface using
    // it given the copy; factor 1.
    [[nodiscard]] static std::vector<FloodPair> floodlight_materials(engine::Node& model, const std::vector<std::string>& names,
                                                                     double base_y = 0.0, double height = 20.0);
    // The row's floodlights, then its glows, with their settings and energy factors.
    [[nodiscard]] static std::vector<FloodPair> pairs(engine::Node& model, const LandmarkRow& row, double base_y, double height);
    // Sets every pass's energy for the level, and attaches the passes while it is above 0.
    static void apply(const std::vector<FloodPair>& pairs, double level);
    // Whether a level change from `applied` to `level` is to be applied: a move of more than
    // 0.01, or reaching exactly 0 or 1.
    [[nodiscard]] static bool level_moved(double applied, double level);
};

}  // namespace game
