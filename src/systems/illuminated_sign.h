#pragma once
// IlluminatedSign: a lit text sign of a landmark (the node "Enseigne"), and the coloured light
// the lit signs throw on the ground. A sign shows its letters in its colour, brighter as the
// street-light level rises; one whose data has a "light" registers its source while it is in the
// scene, and the lamp light map reads the sources by area and redraws when one comes or goes (the
// version moves). Its owner hands it the street-light level.
//
// A sign's data: "text", "letter_m" (0.8), "color" (a colour or its text, (0.2, 0.45, 1.0)),
// "pos" [east, north, up] in its landmark's frame, "cap_deg" (the heading its face looks
// toward), "light" {"reach" 10, "intensity" 0.5, "half_length" 0}. The letters are drawn flat:
// "depth_m" is not drawn.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/object.h"
#include "engine/io/json_file.h"
#include "engine/scene3d/label3d.h"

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

class IlluminatedSign : public engine::Label3D {
public:
    static constexpr const char* NODE_NAME = "Enseigne";
    static constexpr const char* FONT = "assets/fonts/BarlowCondensed-ExtraBold.ttf";
    static constexpr int FONT_SIZE = 64;
    static constexpr float ENERGY = 2.2F;       // the letters' glow at full level
    static constexpr float DAY_ALBEDO = 0.72F;  // the letters' colour by day, × the light colour
    static constexpr float LIGHT_AHEAD = 0.35F; // × reach: the pool stands this far in front
    static constexpr glm::vec3 DEFAULT_COLOR{0.2F, 0.45F, 1.0F};

    explicit IlluminatedSign(engine::io::Json entry);
    ~IlluminatedSign() override;

    // A new sign of the data, not yet in the scene.
    [[nodiscard]] static std::unique_ptr<IlluminatedSign> from_entry(const engine::io::Json& entry);
    // "color" when it is a colour, the colour its text names, else the default.
    [[nodiscard]] static glm::vec3 color_of(const engine::io::Json& entry);
    // The world x/z way a face looking toward the heading looks: (sin cap, −cos cap).
    [[nodiscard]] static glm::vec2 facing(double cap_deg);
    // The light a sign at `world` x/z throws, its landmark turned by `turn_deg`.
    [[nodiscard]] static SignSource light_source(const engine::io::Json& entry, glm::vec2 world, double turn_deg = 0.0);
    [[nodiscard]] const engine::io::Json& entry() const { return entry_; }
    // The letters' glow for the street-light level (0 by day, 1 at night).
    void set_level(double level);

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

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    engine::io::Json entry_;
    glm::vec3 color_{1.0F};
};

}  // namespace game
