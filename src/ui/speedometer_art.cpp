/*
 * Issues the strokes, fills and texts of a round speed dial to a canvas, keeping no state: each
 * call depends on its arguments alone. Sizes follow the dial's radius, and the angles of ticks,
 * numbers and rev segments come from SpeedometerMath, which keeps them on one scale. Shapes go out
 * back to front, so the wide translucent glows come before the sharp strokes they surround. The
 * night factor n shifts colours through tint and fades those glows in.
 */
#include "src/ui/speedometer_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/scene2d/canvas_item.h"
#include "src/ui/speedometer_math.h"

namespace game {
namespace {

using engine::ui::Canvas;
using Color = engine::ui::Color;

// With y growing downwards, a larger angle turns clockwise: 150° gives (−0.87, 0.5) times the
// radius, a point at the lower left.
glm::vec2 polar(glm::vec2 c, float radius, double angle) {
    return c + radius * glm::vec2(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
}

void radial(Canvas& canvas, glm::vec2 c, double angle, float from, float to, float width, Color color) {
    canvas.line(polar(c, from, angle), polar(c, to, angle), {.width = width, .color = color});
}

Color dimmed(Color c, float dim) { return {c.r * dim, c.g * dim, c.b * dim, c.a}; }

}  // namespace

Color SpeedometerArt::tint(Color day, Color night, double n) {
    // Clamps the blended channel, not n: an n outside 0..1 runs past the end colours until a
    // channel meets 0 or 1.
    const auto mix = [&](float d, float k) {
        return std::clamp(static_cast<float>(d + (k - d) * n), 0.0f, 1.0f);
    };
    return {mix(day.r, night.r), mix(day.g, night.g), mix(day.b, night.b), mix(day.a, night.a)};
}

Color SpeedometerArt::ink(double n, float alpha) { return tint(INK_DAY, INK_NIGHT, n).with_alpha(alpha); }

void SpeedometerArt::centred_text(Canvas& canvas, glm::vec2 anchor, std::string_view text, float size, Color color) {
    // Screen y grows downwards, so adding 0.36 × size lowers the baseline: at size 20 it sits 7.2
    // px under the anchor. Tabular digits share one width, which keeps a changing speed from
    // jittering.
    canvas.text(engine::CanvasItem::bold_font(), {anchor.x, anchor.y + 0.36f * size}, text,
                {.size = size, .color = color, .align = engine::ui::TextAlign::centre, .tabular_digits = true});
}

void SpeedometerArt::face(Canvas& canvas, glm::vec2 c, float R, double n, bool gear_box) {
    const float rim = 0.028f * R;
    // The disc ends under the middle of the rim, at 0.986 R; the rim's stroke, centred on that
    // radius, spans 0.972 R to R and so stays within the dial.
    canvas.circle(c, R - rim / 2, tint(BG_DAY, BG_NIGHT, n));
    std::array<glm::vec2, RIM_POINTS> ring;
    for (int i = 0; i < RIM_POINTS; ++i) {
        ring[static_cast<size_t>(i)] = polar(c, R - rim / 2, 2.0 * std::numbers::pi * i / RIM_POINTS);
    }
    canvas.polyline(ring, {.width = rim, .color = tint(RIM_DAY, RIM_NIGHT, n), .closed = true});

    const auto is_major = [](int kmh) { return kmh % 20 == 0; };
    // 50 is no multiple of 20 and would be a minor tick; it gets its own amber stroke instead, and
    // no glow. Since the ticks step by 10, a limit that is no multiple of 10 would mark none.
    const auto is_limit = [](int kmh) { return kmh == static_cast<int>(SpeedometerMath::CITY_LIMIT_KMH); };
    if (n > 0.0) {
        for (int kmh = 0; kmh <= 200; kmh += 10) {
            if (is_limit(kmh)) continue;
            const bool major = is_major(kmh);
            radial(canvas, c, SpeedometerMath::scale_angle(kmh), 0.8f * R, major ? 0.69f * R : 0.74f * R,
                   (major ? 0.06f : 0.04f) * R, GLOW.with_alpha(static_cast<float>((major ? 0.22 : 0.18) * n)));
        }
    }
    for (int kmh = 0; kmh <= 200; kmh += 10) {
        const double angle = SpeedometerMath::scale_angle(kmh);
        if (is_limit(kmh)) {
            radial(canvas, c, angle, 0.81f * R, 0.7f * R, 0.026f * R, AMBER);
        } else if (is_major(kmh)) {
            radial(canvas, c, angle, 0.8f * R, 0.69f * R, 0.024f * R, ink(n));
        } else {
            radial(canvas, c, angle, 0.8f * R, 0.74f * R, 0.012f * R, ink(n, 0.75f));
        }
    }
    const float number_size = std::round(0.125f * R);
    char label[8];
    for (int kmh = 0; kmh <= 200; kmh += 20) {
        std::snprintf(label, sizeof label, "%d", kmh);
        centred_text(canvas, polar(c, 0.56f * R, SpeedometerMath::scale_angle(kmh)), label, number_size, ink(n, 0.95f));
    }
    centred_text(canvas, c + glm::vec2(0.0f, 0.66f * R), "km/h", std::round(0.095f * R), ink(n, 0.7f));
    if (gear_box) {
        // Centred 0.32 R above c (0.42 R less half the 0.2 R side), where readout puts the gear
        // text; move the two together.
        canvas.rect({c.x - 0.1f * R, c.y - 0.42f * R, 0.2f * R, 0.2f * R},
                    {.fill = {0.0f, 0.0f, 0.0f, 0.35f}, .border = ink(n, 0.5f), .border_width = std::max(0.012f * R, 1.0f)});
    }
}

void SpeedometerArt::needle(Canvas& canvas, glm::vec2 p, float R, double n) {
    const float w = 0.032f * R;
    if (n > 0.0) {
        // Twice the body's half-width at the tail, and laid first so that the body covers its
        // middle.
        const glm::vec2 glow[4] = {p + glm::vec2(-0.14f * R, -2.6f * w), p + glm::vec2(0.82f * R, -1.2f * w),
                                   p + glm::vec2(0.82f * R, 1.2f * w), p + glm::vec2(-0.14f * R, 2.6f * w)};
        canvas.polygon(glow, NEEDLE.with_alpha(static_cast<float>(0.25 * n)));
    }
    const glm::vec2 body[5] = {p + glm::vec2(-0.14f * R, -1.3f * w), p + glm::vec2(0.78f * R, -0.25f * w),
                               p + glm::vec2(0.8f * R, 0.0f), p + glm::vec2(0.78f * R, 0.25f * w),
                               p + glm::vec2(-0.14f * R, 1.3f * w)};
    canvas.polygon(body, NEEDLE);
    // The 1 px outline keeps the tip visible on small dials: at R = 55 the half-width there is
    // only 0.25 × 1.76 = 0.44 px.
    canvas.polyline(body, {.width = 1.0f, .color = NEEDLE, .closed = true});
    canvas.circle(p, 0.085f * R, {0.2f, 0.21f, 0.23f, 1.0f});
    canvas.arc(p, 0.085f * R, 0.0f, 2.0f * std::numbers::pi_v<float>,
               {.width = std::max(0.015f * R, 1.0f), .color = {0.45f, 0.47f, 0.5f, 1.0f}});
}

void SpeedometerArt::limit_sign(Canvas& canvas, glm::vec2 centre, float r, double n) {
    // Falls from 1 by day to 0.82 at night; n is clamped here because dimmed does not limit its
    // result.
    const auto dim = static_cast<float>(1.0 + (0.82 - 1.0) * std::clamp(n, 0.0, 1.0));
    canvas.circle(centre, r - 1.0f, dimmed({0.86f, 0.1f, 0.1f, 1.0f}, dim));
    canvas.circle(centre, 0.74f * r, dimmed({0.97f, 0.97f, 0.97f, 1.0f}, dim));
    centred_text(canvas, centre, "50", std::round(0.85f * r), {0.05f, 0.05f, 0.05f, 1.0f});
}

void SpeedometerArt::tach(Canvas& canvas, glm::vec2 c, float R, double n, int lit) {
    const double step = SpeedometerMath::SWEEP / SpeedometerMath::TACH_SEGMENTS;
    // A step is 240° / 28 = 8.57°, of which 1.54° stays empty, half at each end of the segment.
    const double gap = 0.18 * step;
    const int red_from = SpeedometerMath::tach_red_from();
    const Color on = tint(TACH_ON, INK_NIGHT, n);
    for (int i = 0; i < SpeedometerMath::TACH_SEGMENTS; ++i) {
        const bool red = i >= red_from;
        Color color = red ? TACH_RED : on;
        // Unlit segments keep their hue and lose alpha only, so the red zone shows at rest:
        // red_from is 5500 / 7000 × 28 = 22, making 22 to 27 red.
        if (i >= lit) color.a = red ? 0.16f : 0.1f;
        const double from = SpeedometerMath::START_ANGLE + i * step + gap / 2;
        canvas.line(polar(c, 0.88f * R, from), polar(c, 0.88f * R, from + step - gap), {.width = 0.07f * R, .color = color});
    }
}

void SpeedometerArt::readout(Canvas& canvas, glm::vec2 c, float R, double n, int kmh, std::string_view gear,
                             bool limit_on, bool headlights) {
    char speed[16];
    std::snprintf(speed, sizeof speed, "%d", kmh);
    centred_text(canvas, c + glm::vec2(0.0f, 0.42f * R), speed, std::round(0.3f * R), limit_on ? AMBER : ink(n));
    if (headlights) {
        const glm::vec2 a = c + glm::vec2(0.0f, 0.84f * R);
        const float h = 0.075f * R;
        const float w = std::max(0.22f * h, 1.2f);
        const glm::vec2 e = a + glm::vec2(0.25f * h, 0.0f);
        std::array<glm::vec2, 13> lamp;
        for (size_t k = 0; k < lamp.size(); ++k) {
            // Thirteen points take twelve steps from 90° to 270°, both ends included: the left
            // half of an ellipse. Closing the line draws the flat right side, and the three
            // slanting rays start left of the curve.
            const double t = std::numbers::pi / 2 + std::numbers::pi * static_cast<double>(k) / 12.0;
            lamp[k] = e + glm::vec2(0.75f * h * static_cast<float>(std::cos(t)), h * static_cast<float>(std::sin(t)));
        }
        const auto strokes = [&](float width, Color color) {
            canvas.polyline(lamp, {.width = width, .color = color, .closed = true});
            for (const float dy : {-0.6f * h, 0.0f, 0.6f * h}) {
                canvas.line({a.x - 0.75f * h, a.y + dy}, {a.x - 1.6f * h, a.y + dy + 0.35f * h},
                            {.width = width, .color = color});
            }
        };
        if (n > 0.0) strokes(3.0f * w, HEADLIGHT_ON.with_alpha(static_cast<float>(0.3 * n)));
        strokes(w, HEADLIGHT_ON);
    }
    if (!gear.empty()) {
        centred_text(canvas, c + glm::vec2(0.0f, -0.32f * R), gear, std::round(0.15f * R), gear == "R" ? AMBER : ink(n));
    }
}

}  // namespace game
