#pragma once
// IlluminatedSign: the coloured light the lit signs of the buildings and landmarks throw on the
// ground. A lit sign whose data has a light registers its source while it is in the scene; the
// lamp light map reads them by area and redraws when one comes or goes (the version moves).
// Class-level. The lit signs themselves come with the buildings' and landmarks' dressing:
// until then nothing registers.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"

namespace game {

// A lit sign's light as its data gives it.
struct SignLight {
    glm::vec3 position{0.0F};   // the sign, world, m
    float heading = 0.0F;       // rad, the way its face looks, from north (−z) towards east (+x)
    glm::vec3 color{1.0F};
    float intensity = 0.5F;     // the data's light intensity
    float reach = 10.0F;        // m
    float half_length = 0.0F;   // m; above 0 a line of light along the face
};

// A coloured source on the ground.
struct SignSource {
    glm::vec2 pos{0.0F};       // world x and z, m: 0.35 × reach in front of the face
    glm::vec3 color{1.0F};
    float intensity = 0.5F;
    float reach = 10.0F;       // m
    float half_length = 0.0F;  // m
    float yaw = 0.0F;          // rad, the heading plus 90°: along the face
};

class IlluminatedSign {
public:
    // Registers (or replaces) the light of a sign entering the scene; removes it on leaving.
    static void register_source(const engine::Object* owner, const SignLight& light);
    static void unregister_source(const engine::Object* owner);
    // The sources whose position lies inside the area (min x, min z, max x, max z) grown by
    // their reach plus half length, into `out` (cleared first); signs of freed owners are dropped.
    static void sources_in(const glm::vec4& area, std::vector<SignSource>& out);
    // Grows at every registration and removal.
    [[nodiscard]] static uint64_t version();
    // Forgets every sign (tests).
    static void clear();
};

}  // namespace game
