#pragma once
// EnvironmentNames: the environment, the sky and the global shader parameters by their text
// names, for the tuning option "--env-set=". Our renderer's settings are typed; this table ties
// each name the game and its scenarios use to one setting. Values are written in the engine's
// text notation: a number, true or false, or Color(r,g,b[,a]) / Vector2(x,y) / Vector3(x,y,z)
// without spaces.

#include <optional>
#include <string_view>

#include <glm/vec4.hpp>

#include "engine/render/environment_settings.h"
#include "engine/render/shader_value.h"

namespace game {

// A value read from text: one to four numbers.
struct EnvValue {
    int count = 0;
    glm::dvec4 v{0.0};
};

class EnvironmentNames {
public:
    // The value of a text, nullopt when it cannot be read.
    [[nodiscard]] static std::optional<EnvValue> parse_value(std::string_view text);

    // Whether the table holds an environment property, a sky parameter or a global of that name.
    [[nodiscard]] static bool is_environment(std::string_view name);
    [[nodiscard]] static bool is_sky(std::string_view name);
    [[nodiscard]] static bool is_global(std::string_view name);
    // Whether a value fits the setting of that name (a colour where a colour is set, ...).
    [[nodiscard]] static bool fits_environment(std::string_view name, const EnvValue& value);
    [[nodiscard]] static bool fits_sky(std::string_view name, const EnvValue& value);

    // Sets the named setting; false for a name the table does not hold or a value that does
    // not fit it, leaving the settings unchanged.
    static bool set_environment(engine::render::EnvironmentSettings& env, std::string_view name, const EnvValue& value);
    static bool set_sky(engine::render::SkySettings& sky, std::string_view name, const EnvValue& value);
    // The global's shader value, of the global's own type; nullopt when it does not fit.
    [[nodiscard]] static std::optional<engine::render::ShaderValue> global_value(std::string_view name,
                                                                                 const EnvValue& value);
};

}  // namespace game
