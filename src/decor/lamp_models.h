#pragma once
// LampModels: the catalogue of the city's 14 street-lamp models: names, reference heights, the
// offsets of their light heads (single and twin), which ones turn to the road, the seven pole
// colours and the three kinds of light, the per-instance data of the lamp shader, and the lamp
// meshes of the model file, all drawn with one shared material whose "night" and
// "emission_energy" the street lights set.

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/io/json_file.h"
#include "engine/scene3d/mesh.h"

namespace game {

class LampModels {
public:
    // Kinds of light: the byte the lamp registry keeps per lamp head.
    static constexpr int LIGHT_LED = 0;
    static constexpr int LIGHT_SODIUM = 1;
    static constexpr int LIGHT_WARM = 2;
    static constexpr int LED = LIGHT_LED;
    static constexpr int SODIUM = LIGHT_SODIUM;
    static constexpr int WARM = LIGHT_WARM;
    static constexpr std::array<glm::vec3, 3> LIGHT_COLORS = {
        glm::vec3(1.0F, 0.9F, 0.78F), glm::vec3(1.0F, 0.58F, 0.22F), glm::vec3(1.0F, 0.72F, 0.42F)};

    // Lamp flag bits, as the lamp layer passes them.
    static constexpr int FLAG_SODIUM = 1;
    static constexpr int FLAG_WARM = 4;
    static constexpr int FLAG_BEACON = 8;

    static constexpr int MAST_TOP = 0;
    static constexpr int MAST_ARM = 1;
    static constexpr int MAST_BENT = 2;
    static constexpr int PIXEL = 3;
    static constexpr int POST_TOP = 4;
    static constexpr int COROLLE = 5;
    static constexpr int GRASLIN = 6;
    static constexpr int PROJECTOR = 7;
    static constexpr int WALL_LANTERN = 8;
    static constexpr int FACADE = 9;
    static constexpr int BOLLARD = 10;
    static constexpr int GLOBE = 11;
    static constexpr int INGROUND = 12;
    static constexpr int CUBE = 13;
    static constexpr int MODEL_COUNT = 14;
    static constexpr std::array<std::string_view, MODEL_COUNT> MODEL_NAMES = {
        "mast_top", "mast_arm", "mast_bent", "pixel", "post_top", "corolle", "graslin",
        "projector", "wall_lantern", "facade", "bollard", "globe", "inground", "cube_lantern"};
    static constexpr std::array<double, MODEL_COUNT> REF_HEIGHT = {8.0, 8.0, 8.0, 8.5, 3.5, 3.5, 8.0,
                                                                   9.0, 4.5, 6.0, 1.0, 4.1, 0.05, 4.5};
    // Heads in the lamp's frame at its reference height, y up; overhanging heads reach to -z.
    static constexpr std::array<glm::dvec3, MODEL_COUNT> HEAD = {{
        {0, 7.85, -0.45}, {0, 7.8, -1.5}, {0, 7.75, -1.45}, {0, 8.35, -0.5}, {0, 3.3, 0}, {0, 3.45, 0}, {0, 7.3, 0},
        {0, 8.4, -0.3}, {0, 4.2, -0.65}, {0, 5.9, -0.9}, {0, 0.9, 0}, {0, 3.85, 0}, {0, 0.05, 0}, {0, 4.15, 0}}};
    static constexpr std::array<int, 6> FACES_ROAD = {MAST_ARM, MAST_BENT, PIXEL, WALL_LANTERN, FACADE, MAST_TOP};
    static constexpr std::array<int, 1> EMISSIVE_ONLY = {INGROUND};
    static constexpr double HUNG_MIN_SCALE = 0.45;
    static constexpr double MIN_SCALE = 0.6;
    static constexpr double MAX_SCALE = 1.6;
    static constexpr std::string_view MODELS_PATH = "assets/models/furniture/street_lamps.glb";
    static constexpr std::string_view TWIN_SUFFIX = "_twin";
    // Added to the alpha of a lamp's data where it is baked per vertex with other lamps.
    static constexpr float BAKED_MARK = 8.0F;

    static constexpr int COLOUR_VERT_NANTAIS = 0;
    static constexpr int COLOUR_BRUN = 1;
    static constexpr int COLOUR_ALU = 2;
    static constexpr int COLOUR_GRIS_SABLE = 3;
    static constexpr int COLOUR_NOIR = 4;
    static constexpr int COLOUR_GRIS = 5;
    static constexpr int COLOUR_BRONZE = 6;
    // Pole colours, 8-bit sRGB.
    static constexpr std::array<glm::ivec3, 7> COLOURS = {{
        {47, 53, 44}, {69, 50, 38}, {165, 165, 160}, {120, 114, 102}, {22, 22, 22}, {88, 90, 92}, {44, 43, 43}}};

    [[nodiscard]] static bool supports_twin(int model);
    [[nodiscard]] static bool faces_road(int model);
    // Sodium wins over warm; neither is LED.
    [[nodiscard]] static int light_from_flags(int flags);
    // The record's "light" when it holds a whole number, else sodium when its "sodium" is true.
    [[nodiscard]] static int light_of(const engine::io::Json& record);
    // The light colour of a kind; other values are clamped to LED..WARM.
    [[nodiscard]] static glm::vec3 light_color(int kind);
    // The pole colour (linear) and the kind of light, plus 4 for a beacon, in alpha.
    [[nodiscard]] static glm::vec4 instance_custom(int colour, bool sodium, int light = -1, bool beacon = false);
    // The scale of a lamp of that height (1 for no height and for the in-ground light).
    [[nodiscard]] static double instance_scale(int model, double height);
    // The head offsets: two for a twin model asked 2 or more heads, else one.
    [[nodiscard]] static std::vector<glm::dvec3> light_offsets(int model, int heads);

    // The model's mesh, the twin-head one when asked and the model has it; null when the file
    // lacks it. The file is loaded at the first call on the main thread.
    [[nodiscard]] static std::shared_ptr<engine::Mesh> mesh(int model, bool twin = false);
    // The one material of every lamp mesh, made once.
    [[nodiscard]] static std::shared_ptr<engine::Material> material();
    static void load();
    static void clear();
};

}  // namespace game
