#pragma once
// LightReflections: on wet streets at night every lamp near the camera throws a long glossy
// streak of light on the road towards the viewer. One instance of a small quad per lamp, on the
// ground under its head with the lamp's colour and height, all drawn in one instanced draw by a
// reflection shader that lays the streak between the lamp and the eye. The lamp list is
// rebuilt every 6 m of camera travel. The class also holds the streak's model: the highlight
// of a wet road and the outline of the streak, as the shaders draw them.

#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/render_handles.h"
#include "engine/scene3d/node3d.h"
#include "src/decor/street_lights.h"

namespace game {

// How far and how many lamps a preset reflects.
struct ReflectionReach {
    float range = 110.0F;  // m
    int most = 64;         // lamps
};

enum class ReflectionShader { plane, screen };

class LightReflections : public engine::Node3D {
public:
    static constexpr std::string_view NODE_NAME = "LightReflections";
    static constexpr float MOVE_STEP = 6.0F;                 // m of camera travel between refreshes
    static constexpr std::array<std::string_view, 3> PLANE_PRESETS = {"tres_bas", "mobile", "bas"};
    static constexpr double STREAK_F0 = 0.04;                // wet road's reflectance head-on
    static constexpr double STREAK_MIN_ROUGHNESS = 0.12;
    static constexpr double STREAK_COVER = 0.18;             // rad, tilt of the half vector inside the streak
    static constexpr double STREAK_WIDTH_MARGIN = 1.3;
    static constexpr int STREAK_ROWS = 5;                    // rows of vertices along a streak
    static constexpr glm::vec3 AABB_HALF{200.0F, 60.0F, 200.0F};  // m
    static constexpr float LOWEST_HEAD = 1.5F;               // m above the ground; below: bollards
    static constexpr float HIGHEST_HEAD = 20.0F;             // m
    static constexpr uint32_t INSTANCE_SPARE = 16;           // instances added when the buffer grows

    // The range and the lamps of a preset (110 m and 64 for a name the table does not hold).
    [[nodiscard]] static ReflectionReach reach_for(std::string_view preset);
    // The plane shader for the low presets or any renderer but the forward one.
    [[nodiscard]] static ReflectionShader shader_for(std::string_view preset, std::string_view rendering_method);
    // Whether the streets are wet (above 0.05) and the lamps lit (above 0.02).
    [[nodiscard]] static bool wanted(double wetness, double lights);
    // The dusk light share: 0.05 at −1.5° and above, 1 at −17.5° and below.
    [[nodiscard]] static double dusk_level(double sun_elevation);

    // The streak's model, with unit vectors: the wet road's highlight of a lamp seen by an eye,
    // and that highlight at a ground point, fading with the lamp's distance.
    [[nodiscard]] static double streak_ggx(glm::dvec3 n, glm::dvec3 v, glm::dvec3 l, double roughness);
    [[nodiscard]] static double streak_at(glm::dvec3 pos, glm::dvec3 n, glm::dvec3 eye, glm::dvec3 lamp,
                                          double roughness);
    // The outline in the plane of the lamp and the eye: the lamp's foot at 0, the eye's at d, the
    // lamp h and the eye e above the ground (m). The abscissa where the lamp stands `gap` rad
    // higher than the eye; the streak's start and end; its half width at s; whether the point
    // x m sideways at abscissa s lies inside the five-row outline.
    [[nodiscard]] static double streak_abscissa(double d, double h, double e, double gap);
    [[nodiscard]] static std::pair<double, double> streak_span(double d, double h, double e);
    [[nodiscard]] static double streak_half_width(double d, double h, double e, double s);
    [[nodiscard]] static bool streak_covers(double d, double h, double e, double s, double x);

    LightReflections();
    ~LightReflections() override;

    // Rebuilds the instances around a world position.
    void refresh(glm::vec3 pos);

    [[nodiscard]] ReflectionReach reach() const { return reach_; }
    [[nodiscard]] ReflectionShader shader() const { return shader_kind_; }
    [[nodiscard]] engine::render::MultimeshId multimesh() const { return multimesh_; }
    [[nodiscard]] engine::render::MaterialId material() const { return material_; }
    [[nodiscard]] engine::render::InstanceId instance() const { return instance_; }
    // Lamps drawn since the last refresh.
    [[nodiscard]] int drawn() const { return drawn_; }
    [[nodiscard]] int refreshes() const { return refreshes_; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _visibility_changed() override;

private:
    [[nodiscard]] double ground_under(glm::vec3 head);

    engine::render::MeshId mesh_;
    engine::render::MultimeshId multimesh_;
    engine::render::ShaderId shader_;
    engine::render::MaterialId material_;
    engine::render::InstanceId instance_;
    ReflectionReach reach_;
    ReflectionShader shader_kind_ = ReflectionShader::plane;
    std::optional<glm::vec3> refreshed_at_;
    std::unordered_map<uint64_t, double> ground_;  // ground heights by head, on a 0.25 m grid
    std::vector<LightSource> sources_;             // the last refresh's lamps, reused
    uint32_t capacity_ = 0;
    int drawn_ = 0;
    int refreshes_ = 0;
};

}  // namespace game
