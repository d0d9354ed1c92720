/*
 * Animates a small running figure beside a progress bar and draws it from a few polylines and a
 * disc. Time enters through tick(), which turns the clock into a bounded step for step(), where
 * position, speed, stride phase and the backward glance are advanced. shapes() derives the pose
 * from that state without changing it, and both draw() and left_edge() build on it. After finish()
 * the figure stops following the bar and speeds off to the right until `gone` is set.
 */
#include "src/ui/loading_runner.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"

namespace game {

namespace {

// Angle 0 points straight down, since y grows downward, and small positive angles swing towards
// the right.
glm::vec2 polar(float length, float angle) { return length * glm::vec2(std::sin(angle), std::cos(angle)); }

engine::ui::Color darker(engine::ui::Color c, float share) {
    return {c.r * (1.0f - share), c.g * (1.0f - share), c.b * (1.0f - share), c.a};
}

}  // namespace

// p = 0.3125 gives f = 2.5, so the result lies halfway between keys 2 and 3: -0.16 for THIGH. The
// last key eases back into the first, which closes the cycle.
float LoadingRunner::sample(const std::array<float, 8>& keys, double p) {
    double wrapped = std::fmod(p, 1.0);
    if (wrapped < 0.0) wrapped += 1.0;
    const double f = wrapped * 8.0;
    // A tiny negative p can wrap to exactly 1.0 by rounding; the cap keeps the index inside the
    // table.
    const int i = std::min(static_cast<int>(f), 7);
    double u = f - i;
    u = u * u * (3.0 - 2.0 * u);
    return keys[static_cast<size_t>(i)] + (keys[static_cast<size_t>((i + 1) % 8)] - keys[static_cast<size_t>(i)]) * static_cast<float>(u);
}

void LoadingRunner::set_box(glm::vec2 size, float right_room) {
    box_ = size;
    right_room_ = right_room;
}

void LoadingRunner::set_progress(double value) { front_ = std::clamp(value, 0.0, 1.0); }

void LoadingRunner::finish() {
    front_ = 1.0;
    finishing_ = true;
}

void LoadingRunner::tick(int64_t now_usec) {
    // The first call has no earlier time to measure from and yields a zero step, which step()
    // ignores.
    const double d = last_usec_ < 0 ? 0.0 : static_cast<double>(now_usec - last_usec_) / 1e6;
    last_usec_ = now_usec;
    step(std::clamp(d, 0.0, MAX_STEP));
}

void LoadingRunner::step(double d) {
    if (d <= 0.0) return;
    if (finishing_) {
        speed_ = std::min(std::max(speed_, 300.0) + EXIT_ACCEL * d, EXIT_SPEED);
        x_ += speed_ * d;
        if (left_edge() > right_room_) gone = true;
    } else {
        const double previous = x_;
        const double fx = front_x();
        // The exponential form keeps the approach independent of the frame rate: while the bar
        // stands still, 0.1 s closes about 39 % of the gap, in one step or in several.
        x_ += (fx + LEAD - x_) * (1.0 - std::exp(-FOLLOW_RATE * d));
        // However far the bar jumps, the hip stays at least 20 px to the right of the fill.
        x_ = std::max(x_, fx + BACK_REACH + MIN_GAP);
        speed_ += ((x_ - previous) / d - speed_) * std::min(8.0 * d, 1.0);
    }
    phase_ = std::fmod(phase_ + d * (BASE_CADENCE + std::max(speed_, 0.0) / STRIDE_PX), 1.0);
    if (look_left_ > 0.0) {
        look_left_ = std::max(look_left_ - d, 0.0);
    } else {
        // The countdown goes on while the figure runs fast, so an overdue glance starts as soon as
        // the speed falls below 120.
        look_timer_ -= d;
        // A runner going fast, or off for good, keeps its eyes ahead until it slows down.
        if (look_timer_ <= 0.0 && speed_ < 120.0 && !finishing_) {
            look_left_ = LOOK_TIME;
            look_timer_ = LOOK_EVERY * rng_.range(0.5, 1.5);
        }
    }
    const double target = look_left_ > 0.0 ? 1.0 : 0.0;
    look_ += std::clamp(target - look_, -6.0 * d, 6.0 * d);
}

RunnerShapes LoadingRunner::shapes() const {
    RunnerShapes out;
    const float look = static_cast<float>(look_);
    const float lean = std::clamp(0.18f + static_cast<float>(speed_) / 2500.0f, 0.18f, 0.5f) * (1.0f - 0.5f * look);
    const glm::vec2 hip(static_cast<float>(x_), box_.y - 17.0f - sample(BOB, phase_));
    const glm::vec2 up(std::sin(lean), -std::cos(lean));
    const glm::vec2 neck = hip + 13.0f * up;
    const glm::vec2 head = neck + 5.5f * up + glm::vec2(-2.0f * look, 0.0f);
    const glm::vec2 shoulder = hip + 11.0f * up;
    const engine::ui::Color back = darker(ACCENT, 0.25f);
    const auto leg = [&](double p, engine::ui::Color c) {
        const float thigh = sample(THIGH, p);
        const float knee_angle = thigh - sample(KNEE, p);
        const glm::vec2 knee = hip + polar(9.0f, thigh);
        const glm::vec2 foot = knee + polar(9.0f, knee_angle);
        const float turn = 0.3f * knee_angle;
        const glm::vec2 toe = foot + glm::vec2(3.0f * std::cos(turn), 3.0f * std::sin(turn));
        return RunnerStroke{{hip, knee, foot, toe}, 4, LINE_WIDTH, c};
    };
    const auto arm = [&](double p, engine::ui::Color c) {
        const float a = -1.1f * sample(THIGH, p) + lean;
        const glm::vec2 elbow = shoulder + polar(7.0f, a);
        const glm::vec2 hand = elbow + polar(6.5f, a - 1.5f);
        return RunnerStroke{{shoulder, elbow, hand, {}}, 3, LINE_WIDTH * 0.85f, c};
    };
    // Far limbs come first so that the near ones are painted over them; half a cycle separates the
    // two legs.
    out.strokes[0] = leg(phase_ + 0.5, back);
    out.strokes[1] = leg(phase_, ACCENT);
    out.strokes[2] = arm(phase_, back);
    out.strokes[3] = arm(phase_ + 0.5, ACCENT);
    out.strokes[4] = RunnerStroke{{hip, neck, {}, {}}, 2, LINE_WIDTH * 1.3f, ACCENT};
    const float dir = 1.0f - 2.0f * look;
    out.strokes[5] = RunnerStroke{{head + glm::vec2(2.5f * dir, -1.5f), head + glm::vec2(6.5f * dir, -0.5f), {}, {}}, 2,
                                  LINE_WIDTH * 0.7f, ACCENT};
    out.head = head;
    return out;
}

float LoadingRunner::left_edge() const {
    const RunnerShapes s = shapes();
    float left = s.head.x - s.head_radius;
    for (const RunnerStroke& stroke : s.strokes) {
        for (int i = 0; i < stroke.count; ++i) left = std::min(left, stroke.points[static_cast<size_t>(i)].x - stroke.width * 0.5f);
    }
    return left;
}

void LoadingRunner::draw(engine::ui::Canvas& canvas, glm::vec2 origin, float alpha) const {
    const RunnerShapes s = shapes();
    for (const RunnerStroke& stroke : s.strokes) {
        std::array<glm::vec2, 4> pts{};
        for (int i = 0; i < stroke.count; ++i) pts[static_cast<size_t>(i)] = origin + stroke.points[static_cast<size_t>(i)];
        canvas.polyline(std::span<const glm::vec2>(pts.data(), static_cast<size_t>(stroke.count)),
                        {.width = stroke.width, .color = stroke.color.with_alpha(stroke.color.a * alpha)});
    }
    canvas.circle(origin + s.head, s.head_radius, ACCENT.with_alpha(alpha));
}

}  // namespace game
