#pragma once
// LampLightMap: the light every street lamp throws on the ground, painted into one top-down
// colour image 640 m square around the camera and handed to the ground shaders as the globals
// "lamp_light" (the image) and "lamp_light_rect" (its corner, 1/640 and the level), so that all
// the lamps of the neighbourhood light the streets although only a handful of real lights exist.
// Coloured sources (the lit signs) are painted over the lamps. The image is drawn rarely, on the
// main thread: when the camera has gone 128 m from its centre, after `invalidate`, or when the
// lamp count changed, at most every 2 s. Class-level.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/render_handles.h"
#include "engine/render/texture_data.h"
#include "src/decor/street_lights.h"

namespace game {

// A coloured light on the ground as a provider gives it; the unset values take their defaults.
struct ColoredSource {
    glm::vec2 pos{0.0F};               // world x and z, m
    glm::vec3 color{1.0F};
    std::optional<float> intensity;    // 0 .. 1, default 0.95
    std::optional<float> reach;        // m, default 17, kept within 2.5 .. 40
    std::optional<float> half_length;  // m, default 0 (a point), at most 20: a line twice as long
    std::optional<float> yaw;          // rad, the line's direction from north (−z) towards east (+x)
};

// A source as it is drawn: clamped, its line's direction snapped to 15°.
struct ColoredBlobSource {
    glm::vec2 pos{0.0F};
    glm::vec3 color{1.0F};
    float intensity = 0.95F;
    float reach = 17.0F;
    float half_length = 0.0F;
    float yaw = 0.0F;  // rad, 0 .. π
};

class LampLightMap {
public:
    static constexpr float SIZE = 640.0F;         // m, side of the mapped square
    static constexpr float PIXEL = 1.25F;         // m a pixel
    static constexpr int IMAGE = 512;             // pixels a side
    static constexpr float MOVE = 128.0F;         // m from the centre that recentres the map
    static constexpr float SNAP = 10.0F;          // m, the centre's grid
    static constexpr float RADIUS = 17.0F;        // m, reach of a lamp's pool
    static constexpr float LAMP_HEIGHT = 6.0F;    // m, the lamp of the falloff law
    static constexpr float PEAK = 0.95F;          // opacity at a lamp's foot
    static constexpr double REBUILD_MS = 2000.0;  // least time between rebuilds for a new lamp count
    static constexpr int COLORED_MAX = 64;        // coloured sources drawn at most
    static constexpr float COLORED_REACH_MIN = 2.5F;        // m
    static constexpr float COLORED_REACH_MAX = 40.0F;       // m
    static constexpr float COLORED_HALF_LENGTH_MAX = 20.0F; // m
    static constexpr float YAW_STEP = 3.14159265358979F / 12.0F;  // rad (15°)

    // What gives the coloured sources of an area (min x, min z, max x, max z), into `out`.
    using Provider = std::function<void(const glm::vec4& area, std::vector<ColoredSource>& out)>;

    // The street lights' call, every 0.25 s: the camera's world x and z, the lamp registry and the
    // painted level; `now_ms` is the clock the 2 s rule reads (milliseconds).
    static void update_around(glm::vec2 world, const std::vector<LampRegistration>& sources, double level,
                              double now_ms);
    static void update_around(glm::vec2 world, const std::vector<LampRegistration>& sources, double level);
    // The next update rebuilds and recentres.
    static void invalidate();
    static void set_enabled(bool on);
    [[nodiscard]] static bool enabled();

    // The image around a centre: 512 × 512 RGBA8, opaque; column i covers world x from
    // centre.x − 320 + 1.25 i, row j world z from centre.z − 320 + 1.25 j.
    [[nodiscard]] static const engine::render::TextureData& build(glm::vec2 center,
                                                                  const std::vector<LampRegistration>& sources);
    // The coloured sources of the provider drawn in an area, nearest to its centre first when
    // more than COLORED_MAX.
    [[nodiscard]] static const std::vector<ColoredBlobSource>& colored_in(const glm::vec4& area);
    // Opacity factor of a lamp's light d m from its foot, and of a coloured source of that reach.
    [[nodiscard]] static double falloff(double d);
    [[nodiscard]] static double colored_falloff(double d, double reach);

    // The provider of coloured sources; none: lamps only.
    static void set_colored_provider(Provider provider);
    [[nodiscard]] static bool has_colored_provider();

    // The map's centre (none before the first build or after `invalidate`), its texture and
    // the last build's figures.
    [[nodiscard]] static std::optional<glm::vec2> center();
    [[nodiscard]] static engine::render::TextureId texture();
    [[nodiscard]] static double last_build_ms();
    [[nodiscard]] static int last_lamps();
    [[nodiscard]] static int last_colored();
    [[nodiscard]] static int builds();

    // Forgets everything but the blob caches (tests).
    static void reset();
};

}  // namespace game
