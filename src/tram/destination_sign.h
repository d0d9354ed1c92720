#pragma once
// DestinationSign: one of a tram's two signs, high on the outer end of a cab: a dark panel, a
// badge in the line's colour with the line number, and on the front sign the destination in
// amber letters, narrowed then shrunk to fit. The amber brightens at night for every sign in the
// scene at once. Parts are built at the first show_route; materials are shared by colour.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/scene3d/label3d.h"
#include "engine/scene3d/mesh_instance3d.h"

namespace game {

struct DestinationSignSettings {
    glm::vec2 size{1.8f, 0.42f};  // m, the panel
    float text_scale = 0.8f;      // letter height as a share of the panel height
    bool front = true;            // false: the rear sign, badge alone and centred
};

class DestinationSign : public engine::Node3D {
public:
    static constexpr const char* FONT = "assets/fonts/BarlowCondensed-ExtraBold.ttf";
    static constexpr int FONT_SIZE = 64;                    // px, both labels
    static constexpr glm::vec3 AMBER{1.0f, 0.62f, 0.12f};
    static constexpr float DAY_GAIN = 0.85f;
    static constexpr float NIGHT_GAIN = 1.3f;
    static constexpr float VISIBLE_RANGE = 160.0f;          // m, times the world content's range scale
    static constexpr float MIN_SQUEEZE = 0.72f;             // narrowest the text is drawn before it shrinks
    static constexpr glm::vec3 PANEL_COLOUR{0.02f, 0.02f, 0.025f};
    static constexpr float PANEL_ROUGHNESS = 0.35f;

    using Settings = DestinationSignSettings;

    explicit DestinationSign(std::string name = "Girouette", const Settings& settings = {});
    explicit DestinationSign(const Settings& settings) : DestinationSign("Girouette", settings) {}

    // Shows a line: its number on the badge (black on a light colour, else white; no badge for
    // an empty number) and, on a front sign, its destination fitted to the room.
    void show_route(std::string_view number, glm::vec4 colour, std::string_view destination);
    // The destination shown ("" on a rear sign and before the first show_route).
    [[nodiscard]] std::string displayed() const;
    [[nodiscard]] bool built() const { return panel_ != nullptr; }
    [[nodiscard]] const Settings& settings() const { return settings_; }

    // The parts, once built (tests and captures read what is drawn).
    [[nodiscard]] const engine::MeshInstance3D* panel() const { return panel_; }
    [[nodiscard]] const engine::MeshInstance3D* badge() const { return badge_; }
    [[nodiscard]] const engine::Label3D* number_label() const { return number_; }
    [[nodiscard]] const engine::Label3D* destination_label() const { return destination_; }

    // m, the destination's room on the panel: its left and right ends across.
    [[nodiscard]] glm::vec2 destination_room() const;
    // The scale (across, up) that fits a text `wide` m into `room` m: narrowed down to
    // MIN_SQUEEZE, then shrunk evenly.
    [[nodiscard]] static glm::vec2 fit_scale(float wide, float room);

    // --- class-level
    // Brightens the amber of every built sign in the scene with the street-light level (0 day,
    // 1 full night); a change of gain under 0.01 is ignored.
    static void set_night(float level);
    [[nodiscard]] static float gain();
    // The shared flat material of a colour: unlit for badges, lit (roughness 0.35) for panels.
    [[nodiscard]] static std::shared_ptr<engine::Material> flat_material(glm::vec4 colour, bool lit);
    // The colour's HTML form, "rrggbbaa".
    [[nodiscard]] static std::string html(glm::vec4 colour);
    // Forgets the gain and the shared materials and font (tests).
    static void clear();

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    void build();
    void fit_destination();
    [[nodiscard]] float badge_side() const { return 0.82f * settings_.size.y; }
    [[nodiscard]] float badge_x() const;

    Settings settings_;
    engine::MeshInstance3D* panel_ = nullptr;   // children, once built
    engine::MeshInstance3D* badge_ = nullptr;
    engine::Label3D* number_ = nullptr;
    engine::Label3D* destination_ = nullptr;
    std::shared_ptr<engine::Material> badge_material_;
};

}  // namespace game
