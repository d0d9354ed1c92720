#pragma once
// NightAmbiance: the city's night tuning, read once from data/ambiance/nuit.json: gains on the
// ambient light, the exposure and the street lamps, a floor for the ambient light, a tint of the
// night ambient colour, a glow of the night sky and its clouds, the lamp heads' emission and the
// strength of the lamp light painted on the ground. Every adjustment grows with the night share,
// nothing at -1.5 degrees of sun to full at -17.5. Without the file (or with `enabled` off) each
// adjustment leaves its input unchanged. Class-level state, main thread only.

#include <array>
#include <string_view>

#include <glm/vec3.hpp>

#include "engine/io/json_file.h"

namespace game {

class NightAmbiance {
public:
    static constexpr std::string_view FILE = "ambiance/nuit.json";
    static constexpr double SHARE_FROM = -1.5;
    static constexpr double SHARE_FULL = -17.5;
    static constexpr double DUSK_PAINTED = 0.05;  // share of the lamp light on the ground at dusk
    static constexpr double GLOW_MAX = 0.2;

    // The eight numeric keys with their defaults and bounds.
    struct NumberKey {
        std::string_view key;
        double fallback;
        double lo;
        double hi;
    };
    static constexpr std::array<NumberKey, 8> NUMBERS = {{
        {"ambiante_gain", 1.0, 1.0, 6.0},
        {"lampadaire_energie_gain", 1.0, 0.5, 3.0},
        {"lampadaire_portee_gain", 1.0, 1.0, 2.0},
        {"exposition_gain", 1.0, 0.7, 1.5},
        {"plancher_ambiante", 0.0, 0.0, 0.2},
        {"lampes_peintes", 0.0, 0.0, 3.0},
        {"tete_energie", 3.0, 1.0, 40.0},
        {"nuages_lueur_gain", 0.0, 0.0, 4.0},
    }};

    // Replaces every value from a dictionary (a missing or mistyped key takes its default,
    // numbers are clamped to their bounds) and marks the tuning loaded.
    static void load_from(const engine::io::Json& data);
    // One of the eight numeric values (its default while `enabled` is off; 0 for a name that
    // is not one of them).
    [[nodiscard]] static double value(std::string_view key);
    [[nodiscard]] static glm::dvec3 tint();
    [[nodiscard]] static glm::dvec3 glow();

    // The night share at sun height h: 0 at -1.5 degrees and above, 1 at -17.5 and below.
    [[nodiscard]] static double share(double h);
    [[nodiscard]] static double ambient_energy(double base, double h);
    [[nodiscard]] static glm::dvec3 ambient_color(const glm::dvec3& base, double h);
    [[nodiscard]] static glm::dvec3 sky_color(const glm::dvec3& base, double h, bool horizon = false);
    [[nodiscard]] static glm::dvec3 cloud_glow(const glm::dvec3& base, double h, double cover, bool horizon = false);
    [[nodiscard]] static double exposure(double base, double h);
    // Share of the lamp light that reaches the ground: 5 % at dusk, all of it at full night.
    [[nodiscard]] static double dusk_light_share(double h);
    // Level of the lamp light painted on the ground for a street-light level `night`.
    [[nodiscard]] static double painted_level(double night, double h);
    [[nodiscard]] static double lamp_energy(double base);
    [[nodiscard]] static double lamp_range(double base);

    [[nodiscard]] static bool enabled();
    static void set_enabled(bool on);
    // Forgets what was loaded, so that the next use reads the file again (tests).
    static void reset();
};

}  // namespace game
