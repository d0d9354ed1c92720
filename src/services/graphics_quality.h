#pragma once
// GraphicsQuality: the six quality presets of the game and what follows from a preset's name
// alone: the table of rendering values and its lookup, the distance and volumetric fog, sun
// shadows and ambient occlusion, the preset the command line forces, and the preset that suits
// the machine. The anti-aliasing and upscaler choices the settings accept are named here too.
// Class-level; the table and lists are constants.

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "engine/os/machine.h"
#include "engine/os/user_args.h"

namespace game {

// A value of the preset table: a switch, a count, a measure or a named level; monostate for a
// key that no row holds.
using QualityValue = std::variant<std::monostate, bool, int, double, std::string_view>;

class GraphicsQuality {
public:
    // The six presets, cheapest first.
    static constexpr std::array<std::string_view, 6> PRESET_NAMES = {"tres_bas", "mobile", "bas",
                                                                     "moyen",    "eleve",  "ultra"};
    // The preset read for any name that the table does not hold.
    static constexpr std::string_view DEFAULT = "moyen";
    // The phone-class presets.
    static constexpr std::array<std::string_view, 2> PHONE_LIKE = {"mobile", "tres_bas"};
    // The preset "--rendu-reference" renders with.
    static constexpr std::string_view REFERENCE_QUALITY = "moyen";
    // Anti-aliasing choices besides "" (the preset's own).
    static constexpr std::array<std::string_view, 4> AA_MODES = {"fxaa", "smaa", "msaa2x", "msaa4x"};
    // Upscaler choices besides "" (automatic).
    static constexpr std::array<std::string_view, 2> UPSCALERS = {"fsr1", "bilineaire"};
    // Density of the volumetric fog at its strongest.
    static constexpr double VOLUMETRIC_DENSITY = 0.012;
    // The renderers, by name: the full forward one and the reduced compatibility one. Ours, on
    // OpenGL 3.3, is the compatibility renderer.
    static constexpr std::string_view FORWARD_METHOD = "forward_plus";
    static constexpr std::string_view COMPATIBILITY_METHOD = "gl_compatibility";
    // Markers of adapter names, matched as case-sensitive parts of the name.
    static constexpr std::array<std::string_view, 19> WEAK_INTEGRATED = {
        "(IVB", "(HSW", "(BYT", "(BDW", "(CHV", "HD Graphics 2500", "HD Graphics 4000",
        "HD Graphics 4200", "HD Graphics 4400", "HD Graphics 4600", "HD Graphics 5000", "HD Graphics 5300",
        "HD Graphics 5500", "HD Graphics 6000", "KAVERI", "CARRIZO", "STONEY", "KABINI", "MULLINS"};
    static constexpr std::array<std::string_view, 11> STRONG_INTEGRATED = {
        "(LNL)", "(MTL)", "(ARL)", "(PTL)", "Arc", "760M", "780M", "880M", "890M", "8050S", "8060S"};

    // Names.
    [[nodiscard]] static bool is_preset(std::string_view name);
    [[nodiscard]] static bool is_aa_mode(std::string_view name);
    [[nodiscard]] static bool is_upscaler(std::string_view name);

    // The table.
    // The preset's value of a key: its own row's (DEFAULT's for an unknown name), else
    // the high presets' default, else monostate.
    [[nodiscard]] static QualityValue value(std::string_view preset, std::string_view key);
    // value() as a switch (false unless it is a true bool) and as a number (0 unless numeric).
    [[nodiscard]] static bool flag(std::string_view preset, std::string_view key);
    [[nodiscard]] static double number(std::string_view preset, std::string_view key);

    // Derived values.
    // Factor on the far end of the distance fog.
    [[nodiscard]] static double fog_scale(std::string_view preset);
    // Volumetric fog density for a sun elevation (degrees) and overcast and rain (0 to 1).
    [[nodiscard]] static double volumetric_fog_density(std::string_view preset, double h, double overcast,
                                                       double rain);
    [[nodiscard]] static bool sun_shadows(std::string_view preset);
    [[nodiscard]] static bool ssao(std::string_view preset);
    // While set, the sun casts no shadow whatever the preset (a performance toggle measures).
    static void set_sun_shadows_off(bool off);
    [[nodiscard]] static bool sun_shadows_off();
    // Whether "--sans-ssao" was given, read once at the first call.
    [[nodiscard]] static bool ssao_off();

    // Choosing the preset.
    // The value of the first "--quality=" argument that names a preset; else
    // REFERENCE_QUALITY with "--rendu-reference"; else "".
    [[nodiscard]] static std::string from_args(const engine::os::UserArgs& args);
    // The preset for the machine facts given: "mobile" on a phone, "tres_bas" for a weak
    // integrated adapter, "bas" on the compatibility renderer, else mostly DEFAULT.
    [[nodiscard]] static std::string_view detect(engine::os::AdapterKind adapter_type, std::string_view adapter_name,
                                                 std::string_view method, std::string_view api = "",
                                                 bool phone = false);
    // DEFAULT on a headless display; else detect() with what the renderer reported.
    [[nodiscard]] static std::string detect_for_this_machine();
    // The renderer that draws this run.
    [[nodiscard]] static std::string_view rendering_method() { return COMPATIBILITY_METHOD; }
    // Whether version a sorts before b, case-insensitive, runs of digits compared as numbers.
    [[nodiscard]] static bool natural_less(std::string_view a, std::string_view b);

    // Forgets the switches (tests).
    static void reset();
};

}  // namespace game
