#pragma once
// LoadingRunner: the small stick runner of the loading screen, keeping just ahead of the
// progress bar's fill, looking back now and then while the bar stalls, and running off the
// screen's right edge when the loading ends. Units: px of the loading screen's 1080-high
// layout, seconds, px/s. y grows downward inside the runner's box.

#include <array>
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/core/rng.h"
#include "engine/ui/canvas_types.h"

namespace engine::ui {
class Canvas;
}

namespace game {

// A line of the figure: up to four points, a width and a colour.
struct RunnerStroke {
    std::array<glm::vec2, 4> points{};
    int count = 0;
    float width = 0;  // px
    engine::ui::Color color{};
};

struct RunnerShapes {
    std::array<RunnerStroke, 6> strokes{};  // legs far and near, arms far and near, torso, cap peak
    glm::vec2 head{0.0f};                   // px, centre of the head's disc
    float head_radius = 4.6f;               // px
};

class LoadingRunner {
public:
    static constexpr float HEIGHT = 38;
    static constexpr float LEAD = 34;
    static constexpr float BACK_REACH = 17;
    static constexpr float MIN_GAP = 3;
    static constexpr double FOLLOW_RATE = 5.0;   // 1/s
    static constexpr double BASE_CADENCE = 1.7;  // strides per s, standing
    static constexpr double STRIDE_PX = 70;
    static constexpr double EXIT_SPEED = 1400;   // px/s
    static constexpr double EXIT_ACCEL = 3000;   // px/s²
    static constexpr double LOOK_EVERY = 3.2;    // s
    static constexpr double LOOK_TIME = 0.7;     // s
    static constexpr double MAX_STEP = 0.25;     // s, longest step taken at once
    static constexpr float LINE_WIDTH = 3.6f;    // px
    static constexpr engine::ui::Color ACCENT{0.96f, 0.76f, 0.19f, 1.0f};
    static constexpr std::array<float, 8> THIGH{0.62f, 0.38f, 0.02f, -0.34f, -0.58f, -0.42f, 0.06f, 0.48f};
    static constexpr std::array<float, 8> KNEE{0.12f, 0.28f, 0.38f, 0.52f, 0.95f, 1.75f, 1.55f, 0.6f};
    static constexpr std::array<float, 8> BOB{0.0f, 1.2f, 2.4f, 1.2f, 0.0f, 1.6f, 2.8f, 1.4f};

    // The gait table's value at stride phase p (any real), eased between keys.
    [[nodiscard]] static float sample(const std::array<float, 8>& keys, double p);

    // The box the figure runs in: its width is the bar's; `right_room` is how far right of the
    // box's left edge the screen ends.
    void set_box(glm::vec2 size, float right_room);
    void set_progress(double value);
    void finish();
    // Steps by the real time since the last call of the microsecond clock.
    void tick(int64_t now_usec);
    void step(double dt);

    [[nodiscard]] float front_x() const { return static_cast<float>(front_) * box_.x; }
    [[nodiscard]] float hip_x() const { return static_cast<float>(x_); }
    [[nodiscard]] double speed() const { return speed_; }
    [[nodiscard]] double look() const { return look_; }
    [[nodiscard]] bool looking_back() const { return look_left_ > 0.0; }
    [[nodiscard]] bool finishing() const { return finishing_; }
    [[nodiscard]] RunnerShapes shapes() const;
    [[nodiscard]] float left_edge() const;
    // Draws the figure with its box's top left corner at `origin`, faded by `alpha`.
    void draw(engine::ui::Canvas& canvas, glm::vec2 origin, float alpha) const;

    bool gone = false;

private:
    glm::vec2 box_{600.0f, 44.0f};
    float right_room_ = 800.0f;
    double front_ = 0.0;
    double x_ = LEAD;
    double speed_ = 0.0;
    double phase_ = 0.0;
    double look_ = 0.0;
    double look_timer_ = LOOK_EVERY;
    double look_left_ = 0.0;
    bool finishing_ = false;
    int64_t last_usec_ = -1;
    engine::Rng rng_{1789};
};

}  // namespace game
