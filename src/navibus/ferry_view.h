#pragma once
// FerryView: what a ferry boat looks like, a child of its hull so that it rides the hull's
// floating pose: three levels of detail of the boat model, navigation and cabin lights lit at
// night, a saloon lamp seen only from close by, a wake that grows with the speed, and the line's
// ref on the stern. The ferry network refreshes it every half second; lights and wake are
// switched, never rebuilt. Without the model file the boat shows nothing (its hull still
// collides).

#include <array>
#include <memory>
#include <string_view>

#include "engine/assets/model_scene.h"
#include "engine/scene3d/label3d.h"
#include "engine/scene3d/light3d.h"
#include "engine/scene3d/mesh_instance3d.h"

namespace game {

class FerryVehicle;

class FerryView : public engine::Node3D {
public:
    static constexpr const char* MODEL_PATH = "assets/models/navibus/navibus.glb";  // in the game's folder
    static constexpr float LOD1_FROM = 70.0f;        // m × range scale; also the label's range
    static constexpr float LOD2_FROM = 260.0f;       // m × range scale
    static constexpr float VISIBLE_RANGE = 1600.0f;  // m × range scale
    static constexpr float LIGHT_ENERGY = 6.0f;
    static constexpr float LIGHTS_RANGE = 900.0f;    // m × range scale
    static constexpr float SALOON_RANGE = 7.0f;      // m of reach
    static constexpr float SALOON_ENERGY = 1.6f;     // at full night
    static constexpr double SALOON_NEAR = 90.0;      // m, never scaled
    static constexpr float WAKE_LENGTH = 26.0f;      // m behind the stern
    static constexpr float WAKE_SPREAD = 6.5f;       // m each side at its far end
    static constexpr float WAKE_ALPHA = 0.32f;       // opacity at full strength
    static constexpr float WAKE_RANGE = 350.0f;      // m × range scale
    static constexpr double NIGHT_ON = 0.15;         // night factor above which the lights are on
    static constexpr double NIGHT_STEP = 0.02;       // changes of the night factor up to this are ignored
    static constexpr double WAKE_SHOWN = 0.02;       // strength above which the wake shows
    static constexpr int WAKE_ROWS = 6;
    static constexpr const char* WAKE_NAME = "Wake";

    FerryView();

    // The boat model, loaded once; null when the file is missing or unreadable.
    [[nodiscard]] static std::shared_ptr<engine::assets::ModelScene> model();
    static void clear_caches();
    // 0 below 0.4 m/s to 1 at the cruise speed.
    [[nodiscard]] static double wake_strength(double speed, double cruise);

    // Builds the levels, lights, saloon lamp, wake and stern label for this boat.
    void setup(const FerryVehicle& boat);
    void set_line_label(std::string_view text);
    // Lights, saloon lamp and wake for the moment.
    void refresh(double night, double speed, double cruise, double camera_distance);

    [[nodiscard]] bool built() const { return levels_[0] || levels_[1] || levels_[2]; }
    [[nodiscard]] engine::MeshInstance3D* level(int k) const { return levels_[static_cast<size_t>(k)]; }
    [[nodiscard]] engine::MeshInstance3D* lights() const { return lights_; }
    [[nodiscard]] engine::Light3D* saloon_lamp() const { return lamp_; }
    [[nodiscard]] engine::MeshInstance3D* wake() const { return wake_; }
    [[nodiscard]] engine::Label3D* stern_label() const { return label_; }
    // The wake's opacity on top of its vertex fade, as last refreshed.
    [[nodiscard]] float wake_opacity() const { return wake_opacity_; }
    [[nodiscard]] double applied_night() const { return applied_night_; }

private:
    void build_wake(float half_width, float stern, float scale);
    void build_label(float length, float scale);

    std::array<engine::MeshInstance3D*, 3> levels_{};
    engine::MeshInstance3D* lights_ = nullptr;
    engine::Light3D* lamp_ = nullptr;
    engine::MeshInstance3D* wake_ = nullptr;
    engine::Label3D* label_ = nullptr;
    engine::Label3D* label_back_ = nullptr;
    double applied_night_ = -1.0;
    float wake_opacity_ = 0.0f;
};

}  // namespace game
