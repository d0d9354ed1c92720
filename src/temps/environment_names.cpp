// The table of environment, sky and global names, and the text notation of their values.

#include "src/temps/environment_names.h"

#include <array>
#include <charconv>
#include <cmath>

namespace game {
namespace {

using engine::render::EnvironmentSettings;
using engine::render::SkySettings;

// How many numbers a setting takes: 1 a number (or a switch), 2 a pair, 3 a colour or a vector.
struct Entry {
    // The key find_in compares, exactly and with case.
    std::string_view name;
    int count;
};

// One row of a typed table, where S is the settings struct it writes to. `count` must equal the
// number of components that `set` reads, because the count is the sole thing checked before the
// call.
template <class S>
struct Setter {
    std::string_view name;
    int count;
    // A plain function pointer is enough because the rows' lambdas capture nothing. It is called
    // without a null test, so a row must supply one.
    void (*set)(S&, const glm::dvec4&);
};

// The explicit cast lets doubles stand inside braces, where the language refuses implicit
// narrowing to float.
float f(double v) { return static_cast<float>(v); }
glm::vec3 c3(const glm::dvec4& v) { return {f(v.x), f(v.y), f(v.z)}; }

// The array size is written by hand: a size larger than the number of rows would leave blank rows
// with an empty name and a null setter. Switches test for non-zero, so true, 1 and 0.5 turn them
// on, while false and 0 turn them off.
const std::array<Setter<EnvironmentSettings>, 26> ENVIRONMENT = {{
    {"ambient_light_color", 3, [](EnvironmentSettings& e, const glm::dvec4& v) { e.ambient_color = c3(v); }},
    {"ambient_light_energy", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.ambient_energy = f(v.x); }},
    {"background_color", 3, [](EnvironmentSettings& e, const glm::dvec4& v) { e.clear_color = c3(v); }},
    {"tonemap_exposure", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.exposure = f(v.x); }},
    {"tonemap_white", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.white = f(v.x); }},
    {"fog_enabled", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.fog.enabled = v.x != 0.0; }},
    {"fog_light_color", 3, [](EnvironmentSettings& e, const glm::dvec4& v) { e.fog.light_color = c3(v); }},
    {"fog_light_energy", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.fog.light_energy = f(v.x); }},
    {"fog_density", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.fog.density = f(v.x); }},
    {"fog_depth_begin", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.fog.begin = f(v.x); }},
    {"fog_depth_end", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.fog.end = f(v.x); }},
    {"fog_depth_curve", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.fog.curve = f(v.x); }},
    {"fog_sky_affect", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.fog.sky_affect = f(v.x); }},
    {"fog_sun_scatter", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.fog.sun_scatter = f(v.x); }},
    {"volumetric_fog_enabled", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.volumetric_fog.enabled = v.x != 0.0; }},
    {"volumetric_fog_density", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.volumetric_fog.density = f(v.x); }},
    {"adjustment_enabled", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.adjustments.enabled = v.x != 0.0; }},
    {"adjustment_brightness", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.adjustments.brightness = f(v.x); }},
    {"adjustment_contrast", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.adjustments.contrast = f(v.x); }},
    {"adjustment_saturation", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.adjustments.saturation = f(v.x); }},
    {"glow_enabled", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.glow.enabled = v.x != 0.0; }},
    {"glow_intensity", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.glow.intensity = f(v.x); }},
    {"glow_strength", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.glow.strength = f(v.x); }},
    {"glow_bloom", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.glow.bloom = f(v.x); }},
    {"glow_hdr_threshold", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.glow.hdr_threshold = f(v.x); }},
    {"glow_hdr_scale", 1, [](EnvironmentSettings& e, const glm::dvec4& v) { e.glow.hdr_scale = f(v.x); }},
}};

// The two step counts are integers and go through lround: 7.6 becomes 8, where a plain cast would
// give 7. cloud_offset is the one pair in this table.
const std::array<Setter<SkySettings>, 20> SKY = {{
    {"sky_top_color", 3, [](SkySettings& s, const glm::dvec4& v) { s.top_color = c3(v); }},
    {"sky_horizon_color", 3, [](SkySettings& s, const glm::dvec4& v) { s.horizon_color = c3(v); }},
    {"ground_horizon_color", 3, [](SkySettings& s, const glm::dvec4& v) { s.ground_horizon_color = c3(v); }},
    {"ground_bottom_color", 3, [](SkySettings& s, const glm::dvec4& v) { s.ground_bottom_color = c3(v); }},
    {"sky_curve", 1, [](SkySettings& s, const glm::dvec4& v) { s.curve = f(v.x); }},
    {"sun_disc_size", 1, [](SkySettings& s, const glm::dvec4& v) { s.sun_disc_size = f(v.x); }},
    {"sun_disc_energy", 1, [](SkySettings& s, const glm::dvec4& v) { s.sun_disc_energy = f(v.x); }},
    {"cloud_color", 3, [](SkySettings& s, const glm::dvec4& v) { s.cloud_color = c3(v); }},
    {"cloud_shade_color", 3, [](SkySettings& s, const glm::dvec4& v) { s.cloud_shade_color = c3(v); }},
    {"cloud_coverage", 1, [](SkySettings& s, const glm::dvec4& v) { s.cloud_coverage = f(v.x); }},
    {"cloud_softness", 1, [](SkySettings& s, const glm::dvec4& v) { s.cloud_softness = f(v.x); }},
    {"cloud_opacity", 1, [](SkySettings& s, const glm::dvec4& v) { s.cloud_opacity = f(v.x); }},
    {"sun_visibility", 1, [](SkySettings& s, const glm::dvec4& v) { s.sun_visibility = f(v.x); }},
    {"cloud_relief", 1, [](SkySettings& s, const glm::dvec4& v) { s.cloud_relief = f(v.x); }},
    {"cloud_offset", 2, [](SkySettings& s, const glm::dvec4& v) { s.cloud_offset = {f(v.x), f(v.y)}; }},
    {"cloud_tile", 1, [](SkySettings& s, const glm::dvec4& v) { s.cloud_tile = f(v.x); }},
    {"cloud_steps", 1, [](SkySettings& s, const glm::dvec4& v) { s.cloud_steps = static_cast<int>(std::lround(v.x)); }},
    {"cloud_light_steps", 1,
     [](SkySettings& s, const glm::dvec4& v) { s.cloud_light_steps = static_cast<int>(std::lround(v.x)); }},
    {"cloud_lod_bias", 1, [](SkySettings& s, const glm::dvec4& v) { s.cloud_lod_bias = f(v.x); }},
    {"sky_energy", 1, [](SkySettings& s, const glm::dvec4& v) { s.energy = f(v.x); }},
}};

// The game's global shader parameters that hold numbers, by their count.
const std::array<Entry, 18> GLOBALS = {{
    {"street_lights", 1}, {"shop_lights", 1}, {"night", 1}, {"wetness", 1}, {"home_windows", 1},
    {"office_windows", 1}, {"street_reflect", 3}, {"wind_strength", 1}, {"wind_direction", 2},
    {"loire_color", 3}, {"loire_deep_color", 3}, {"christmas", 1}, {"grass_color", 4},
    {"lamp_light_rect", 4}, {"sky_visibility_rect", 4}, {"sky_visibility_strength", 1},
    {"fallen_leaves", 1}, {"road_wear", 1},
}};

// A linear search in which the first match wins, so a second row of the same name would have no
// effect. The pointer returned aims into the table itself, which must outlive it; the tables here
// are constants that last for the whole run.
template <class Table>
const auto* find_in(const Table& table, std::string_view name) {
    for (const auto& e : table) {
        if (e.name == name) return &e;
    }
    // The cast gives this return a pointer type matching the one in the loop. The deduced return
    // type needs that, and a bare nullptr would not compile.
    return static_cast<decltype(&table[0])>(nullptr);
}

// A colour (three or four numbers) sets a three-number setting; otherwise the counts agree.
bool fits(int wanted, int given) { return wanted == given || (wanted == 3 && given == 4); }

// True only when the whole text is one finite number: "1.5" passes, "1.5m" does not. from_chars
// also reads "inf" and "nan", hence the last test. `out` may have been written even when the
// result is false.
bool read_number(std::string_view text, double& out) {
    if (text.empty()) return false;
    // from_chars does not accept a leading plus sign, so "+2" is handed over as "2".
    if (text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

}  // namespace

// Tries the two switch words, then a bare number, then the bracketed forms. `count` records how
// many numbers were written, and the setters later rely on it to tell whether the value suits a
// name.
std::optional<EnvValue> EnvironmentNames::parse_value(std::string_view text) {
    EnvValue out;
    if (text == "true" || text == "false") {
        out.count = 1;
        out.v.x = text == "true" ? 1.0 : 0.0;
        return out;
    }
    double number = 0.0;
    if (read_number(text, number)) {
        out.count = 1;
        out.v.x = number;
        return out;
    }
    // The least and greatest count of numbers for each form. The opening bracket belongs to the
    // head, so removing the head and the last character leaves just the list of numbers.
    constexpr std::array<std::pair<std::string_view, std::pair<int, int>>, 4> FORMS = {{
        {"Color(", {3, 4}}, {"Vector2(", {2, 2}}, {"Vector3(", {3, 3}}, {"Vector4(", {4, 4}},
    }};
    for (const auto& [head, counts] : FORMS) {
        // An empty text already differs from the head, so back() is not reached on it.
        if (text.substr(0, head.size()) != head || text.back() != ')') continue;
        std::string_view inner = text.substr(head.size(), text.size() - head.size() - 1);
        int n = 0;
        while (n < 4) {
            const size_t comma = inner.find(',');
            // Without a further comma, substr takes all that remains. An empty piece is not a
            // number, so "Color()" and "Vector2(1,)" are refused, as is a space after a comma.
            if (!read_number(inner.substr(0, comma), out.v[n])) return std::nullopt;
            ++n;
            if (comma == std::string_view::npos) break;
            inner.remove_prefix(comma + 1);
            // A comma after the fourth number announces a fifth. Without this line the loop would
            // end with n at 4 and the excess would be dropped unnoticed.
            if (n == 4) return std::nullopt;
        }
        // The loop reads up to four numbers whatever the form, so the limits are checked here:
        // "Vector2(1,2,3)" ends with 3, above its 2, and "Color(1,0)" with 2, below its 3.
        if (n < counts.first || n > counts.second) return std::nullopt;
        if (head == "Color(" && n == 3) out.v.w = 1.0;
        out.count = n;
        return out;
    }
    return std::nullopt;
}

bool EnvironmentNames::is_environment(std::string_view name) { return find_in(ENVIRONMENT, name) != nullptr; }

bool EnvironmentNames::is_sky(std::string_view name) { return find_in(SKY, name) != nullptr; }

// GLOBALS has no setters: global_value hands the converted value back to its caller instead of
// writing it into a struct.
bool EnvironmentNames::is_global(std::string_view name) { return find_in(GLOBALS, name) != nullptr; }

// Makes the same two checks as set_environment without writing, so a value accepted here is
// accepted there. An unknown name gives false as well.
bool EnvironmentNames::fits_environment(std::string_view name, const EnvValue& value) {
    const auto* e = find_in(ENVIRONMENT, name);
    return e && fits(e->count, value.count);
}

bool EnvironmentNames::fits_sky(std::string_view name, const EnvValue& value) {
    const auto* e = find_in(SKY, name);
    return e && fits(e->count, value.count);
}

bool EnvironmentNames::set_environment(EnvironmentSettings& env, std::string_view name, const EnvValue& value) {
    const auto* e = find_in(ENVIRONMENT, name);
    // Both checks come before the setter, which assigns without testing anything. A colour with
    // alpha passes for ambient_light_color, and c3 then leaves out the fourth number.
    if (!e || !fits(e->count, value.count)) return false;
    e->set(env, value.v);
    return true;
}

bool EnvironmentNames::set_sky(SkySettings& sky, std::string_view name, const EnvValue& value) {
    const auto* e = find_in(SKY, name);
    // The counts must suit the row: cloud_offset takes "Vector2(0.1,0.2)" but refuses a lone 0.1,
    // and cloud_coverage the reverse.
    if (!e || !fits(e->count, value.count)) return false;
    e->set(sky, value.v);
    return true;
}

// The type follows the table's count, not the value's: loire_color given "Color(0.1,0.2,0.3,1)"
// becomes a vec3 without the fourth number. The reverse does not hold, so grass_color refuses a
// value of three numbers.
std::optional<engine::render::ShaderValue> EnvironmentNames::global_value(std::string_view name, const EnvValue& value) {
    const auto* e = find_in(GLOBALS, name);
    if (!e || !fits(e->count, value.count)) return std::nullopt;
    const glm::dvec4& v = value.v;
    switch (e->count) {
        case 1: return engine::render::ShaderValue(f(v.x));
        case 2: return engine::render::ShaderValue(glm::vec2(f(v.x), f(v.y)));
        case 3: return engine::render::ShaderValue(glm::vec3(f(v.x), f(v.y), f(v.z)));
        // The counts in GLOBALS run from 1 to 4, so this branch means 4. A row with any other
        // count would also end up here as a vec4.
        default: return engine::render::ShaderValue(glm::vec4(f(v.x), f(v.y), f(v.z), f(v.w)));
    }
}

}  // namespace game
