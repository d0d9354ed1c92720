#pragma once
// The A/B frame-cost measures of the street objects near the camera, run by "perf_ab" when
// "--ab=" names them: "lieux_publics" shows (A) or hides (B) the first node of the group
// "public_signs", "oeuvres" the node "Artworks". Each stands its camera at the three streets of
// the centre the other measures share, then at the views where its objects stand.

#include <array>
#include <string_view>
#include <vector>

#include "engine/core/task.h"
#include "engine/render/render_handles.h"
#include "src/essais/ab_measure.h"
#include "src/essais/scenario_world_data.h"

namespace engine {
class Camera3D;
class Node3D;
class SceneTree;
}  // namespace engine

namespace game {

class ScenarioLauncher;

class StreetObjectsAb {
public:
    static constexpr const char* SIGNS_NAME = "lieux_publics";
    static constexpr const char* ARTWORKS_NAME = "oeuvres";
    // Heights are above the terrain.
    static constexpr ViewRow RUE_COMMERCE{"rue_commerce", -1.5574, 47.2126, 1.7, 320.0, 2.0};
    static constexpr ViewRow RUE_FEYDEAU{"rue_feydeau", -1.556, 47.2117, 1.7, 80.0, 2.0};
    static constexpr ViewRow AERIEN_CENTRE{"aerien_centre", -1.556, 47.2075, 260.0, 0.0, -40.0};
    static constexpr ViewRow BU_SANTE{"bu_sante", -1.5568, 47.21035, 1.7, 254.0, 5.0};
    static constexpr ViewRow SAMU_QUAI{"samu_quai", -1.5554794, 47.2093776, 1.7, 102.0, 8.0};
    static constexpr ViewRow HOTEL_DE_VILLE{"hotel_de_ville", -1.55505, 47.21793, 1.7, 357.0, 6.0};
    static constexpr std::array<ViewRow, 5> SIGNS_VIEWS{RUE_COMMERCE, RUE_FEYDEAU, AERIEN_CENTRE, SAMU_QUAI, HOTEL_DE_VILLE};
    static constexpr std::array<ViewRow, 5> ARTWORKS_VIEWS{RUE_COMMERCE, RUE_FEYDEAU, AERIEN_CENTRE, BU_SANTE, SAMU_QUAI};

    // The node each measure switches; none when it is missing.
    [[nodiscard]] static engine::Node3D* signs_node(engine::SceneTree& tree);
    [[nodiscard]] static engine::Node3D* artworks_node(engine::SceneTree& tree);

    [[nodiscard]] static engine::Task<void> perf_ab_signs(ScenarioLauncher& r, engine::Camera3D& camera,
                                                          engine::render::ViewportId viewport);
    [[nodiscard]] static engine::Task<void> perf_ab_artworks(ScenarioLauncher& r, engine::Camera3D& camera,
                                                             engine::render::ViewportId viewport);
};

}  // namespace game
