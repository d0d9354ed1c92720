#pragma once
// SkyVisibility: a precomputed map of how much of the sky each point of the ground sees, laid
// over the play zone (data/occlusion/visibilite_ciel.json names the tiles it covers, its image
// the visibility, red 0 no sky to 1 open sky, first row north). Its place and strength go to the
// shaders as "sky_visibility_rect" and "sky_visibility_strength", so that ambient light darkens
// where buildings hide the sky; `at` reads the same map on the processor. "--sans-occlusion-g1"
// turns the darkening off, "--occlusion-g1=" sets its strength. Class-level, main thread only.

#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/io/image.h"
#include "engine/io/json_file.h"

namespace game {

// A rectangle of the ground: north-west corner and size, metres; empty without area.
struct SkyRect {
    glm::dvec2 corner{0.0};
    glm::dvec2 size{0.0};
    [[nodiscard]] bool has_area() const { return size.x > 0.0 && size.y > 0.0; }
};

class SkyVisibility {
public:
    static constexpr std::string_view FILE = "occlusion/visibilite_ciel.json";
    static constexpr std::string_view IMAGE = "assets/textures/occlusion/visibilite_ciel.png";
    static constexpr double STRENGTH = 0.8;
    static constexpr double WALL_TOP = 0.75;

    // The file's content once accepted (an object with "tiles"); nullptr while missing or
    // refused, tried again at the next call.
    [[nodiscard]] static const engine::io::Json* meta();
    // The covered area in world x and z, empty without a file.
    [[nodiscard]] static SkyRect world_rect();
    // The same for tiles of a file's content, from the world origin's fractional tile position.
    [[nodiscard]] static SkyRect rect_of(const engine::io::Json& meta, glm::dvec2 reference, double tile_size);
    // Hands the rectangle and the strength to the shaders.
    static void apply();
    static void set_enabled(bool on);
    [[nodiscard]] static bool enabled();
    [[nodiscard]] static double strength();
    [[nodiscard]] static double applied_strength();

    // Visibility 0..1 at a world point; 1 outside the map or without it.
    [[nodiscard]] static double at(glm::dvec2 xz);
    // Bilinear red channel at uv (pixel centres at half pixels); 1 outside 0..1.
    [[nodiscard]] static double sample(const engine::io::Image& image, glm::dvec2 uv);
    // Factor on the ambient light for a visibility v.
    [[nodiscard]] static double ambient(double v, double strength = STRENGTH);
    // Visibility at height v up a wall of the given height whose foot sees `foot`.
    [[nodiscard]] static double wall(double foot, double v, double height);

    // The strength "--occlusion-g1=" gives: clamped to 0..1, 0 for a value that is not a number.
    [[nodiscard]] static double strength_of(std::string_view text);
    // Forgets what was read and loaded (tests).
    static void reset();
};

}  // namespace game
