#pragma once
// Speedometer: the round dial in the bottom-right corner while the player drives a car (node
// "Speedometer" of the HUD, group "speedometer"): the speed by a needle over 0-200 km/h and in
// figures, the gear, a rev counter, the headlight tell-tale and a "50" sign over the city limit.
// It fades in and out, hides while paused or under the death screen and takes night colours.
// The face, the needle, the sign and the rev counter's ring all lit and all dim are painted once
// per size, night factor and gear box into one image, a part a frame; the readout into its own, again only when
// what it shows changes. Each frame draws a handful of textured rectangles, the needle's turned
// about its pivot, and the rev counter as two sectors of the rings, cut in the gaps between
// segments where the lit ones end.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/object.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/scene2d/canvas_item.h"
#include "engine/ui/canvas.h"
#include "src/ui/speedometer_bake.h"
#include "src/ui/speedometer_math.h"

namespace engine {
class SceneTree;
}  // namespace engine

namespace game {

class VehicleBase;

class Speedometer : public engine::CanvasItem {
public:
    static constexpr const char* NODE_NAME = "Speedometer";
    static constexpr const char* GROUP = "speedometer";
    static constexpr int LAYER = 10;             // the HUD's, under the death screen
    static constexpr double FADE_TIME = 0.3;     // s, a full fade of the dial and of the limit sign
    static constexpr double NIGHT_UPDATE_MS = 1000.0;

    // What the dial reads of the driven car in a frame.
    struct CarReading {
        double kmh = 0.0;          // signed
        double throttle = 0.0;     // 0..1
        int gear = 0;              // zero-based
        double rpm = -1.0;         // −1 without an engine state
        bool reverse = false;
        bool headlights = false;
    };

    Speedometer();

    // −1 never shown ("--no-speedometer", or a capture run without "--speedometer"), +1 with
    // "--speedometer", else 0.
    [[nodiscard]] static int forced_state(std::span<const std::string> args);
    // The car the player drives, or nullptr on foot, without a player or in a freed car.
    [[nodiscard]] static VehicleBase* driven_vehicle(const engine::SceneTree& tree);
    [[nodiscard]] static CarReading read(const VehicleBase& car);

    // One frame, given the driven car's reading (nullptr when no car is driven).
    void advance(double delta, const CarReading* car);

    // --- what others read
    [[nodiscard]] VehicleBase* vehicle() const;
    [[nodiscard]] bool visible() const { return is_visible(); }
    [[nodiscard]] double alpha() const { return alpha_; }            // 0..1
    [[nodiscard]] double shown_kmh() const { return shown_kmh_; }    // km/h, signed; 0 while hidden
    [[nodiscard]] const std::string& gear_text() const { return gear_text_; }
    [[nodiscard]] int tach_lit() const { return tach_lit_; }         // −1 without a rev counter
    [[nodiscard]] bool limit_on() const { return limit_on_; }
    [[nodiscard]] bool headlights() const { return headlights_; }
    [[nodiscard]] double night() const { return night_; }            // −1 before the first poll
    [[nodiscard]] double limit_alpha() const { return limit_alpha_; }
    [[nodiscard]] int forced() const { return forced_; }

    // --- what the player sees, for checks of the picture
    [[nodiscard]] const SpeedometerBake& baked() const { return bake_; }  // face, needle, sign, rings
    [[nodiscard]] const SpeedometerBake& readout_pixels() const { return readout_; }
    [[nodiscard]] engine::ui::Rect dial() const { return dial_; }
    // The rev counter's ring in the baked image, every segment lit or every one dim.
    [[nodiscard]] engine::ui::Rect ring_region(bool lit) const { return lit ? lit_region_ : dim_region_; }
    [[nodiscard]] int bakes() const { return bakes_; }          // times the baked image was brought up to date
    [[nodiscard]] int repaints() const { return repaints_; }    // of the readout

    void _draw(engine::ui::Canvas& canvas, glm::vec2 screen_size) override;

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    [[nodiscard]] bool allowed() const;
    void poll_night(double delta);
    void update_values(const CarReading& car, double delta);
    void layout(engine::ui::Canvas& canvas, glm::vec2 screen);
    // Paints the first part due into the baked image.
    void bake_part(engine::ui::Canvas& canvas);
    void cut_tach();
    void paint_readout(engine::ui::Canvas& canvas);

    engine::ObjectRef<VehicleBase> vehicle_;
    double alpha_ = 0.0;
    double shown_kmh_ = 0.0;
    std::string gear_text_;
    int tach_lit_ = -1;
    bool limit_on_ = false;
    bool headlights_ = false;
    double night_ = -1.0;

    int forced_ = 0;
    double limit_alpha_ = 0.0;
    double since_poll_ms_ = 0.0;
    bool face_gear_box_ = true;
    char readout_key_[48] = {};

    // Layout and painting.
    const engine::ui::Canvas* laid_out_on_ = nullptr;
    glm::vec2 last_screen_{-1.0f};
    engine::ui::Rect dial_{};
    int d_ = 0;                    // px, the dial's side
    engine::ui::Rect needle_region_{}, limit_region_{}, lit_region_{}, dim_region_{};
    glm::vec2 pivot_{0.0f};
    // Parts of the baked image due for painting, one a frame so that no frame paints it all.
    static constexpr uint8_t FACE = 1, LIT_RING = 2, DIM_RING = 4, NEEDLE = 8;
    static constexpr uint8_t ALL = FACE | LIT_RING | DIM_RING | NEEDLE;
    uint8_t parts_due_ = ALL;
    bool tach_due_ = true, readout_due_ = true;
    int bakes_ = 0, repaints_ = 0;
    engine::ui::ImageId bake_image_ = 0, readout_image_ = 0;
    engine::ui::Canvas painter_;   // records what is painted into the images
    engine::render::CanvasDrawList painted_list_;
    SpeedometerBake bake_, readout_;
    // The rev counter's fan: the dial's centre, then the segment boundaries on a circle outside
    // the ring; triangles of the lit sector and of the dim one.
    static constexpr size_t TACH_POINTS = SpeedometerMath::TACH_SEGMENTS + 2;
    std::array<glm::vec2, TACH_POINTS> tach_points_{};
    std::array<glm::vec2, TACH_POINTS> lit_uv_{}, dim_uv_{};
    std::array<uint32_t, 3 * SpeedometerMath::TACH_SEGMENTS> lit_indices_{}, dim_indices_{};
    size_t lit_count_ = 0, dim_count_ = 0;  // indices in use
};

}  // namespace game
