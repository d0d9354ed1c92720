#pragma once
// The names of the rendering quality presets and of the anti-aliasing and upscaler choices,
// as the settings service checks them, with the preset a machine starts with and the one the
// command line forces. The presets' rendering values belong to the renderer's quality area,
// which takes this class over when it lands.

#include <array>
#include <string>
#include <string_view>

#include "engine/os/user_args.h"

namespace game {

class GraphicsQuality {
public:
    // The six presets, lowest first.
    static constexpr std::array<std::string_view, 6> PRESETS = {"tres_bas", "mobile", "bas",
                                                                "moyen",    "eleve",  "ultra"};
    // The preset used when no other is known.
    static constexpr std::string_view DEFAULT = "moyen";
    // Presets that count as phone-like.
    static constexpr std::array<std::string_view, 2> PHONE_LIKE = {"mobile", "tres_bas"};
    // Anti-aliasing choices besides "" (the preset's own).
    static constexpr std::array<std::string_view, 4> AA_MODES = {"fxaa", "smaa", "msaa2x", "msaa4x"};
    // Upscaler choices besides "" (automatic).
    static constexpr std::array<std::string_view, 2> UPSCALERS = {"fsr1", "bilineaire"};
    // The preset "--rendu-reference" renders with.
    static constexpr std::string_view REFERENCE = "moyen";

    [[nodiscard]] static bool is_preset(std::string_view name);
    [[nodiscard]] static bool is_aa_mode(std::string_view name);
    [[nodiscard]] static bool is_upscaler(std::string_view name);

    // The preset that suits this machine: DEFAULT on a headless display, "mobile" on a phone.
    [[nodiscard]] static std::string detect_for_this_machine();
    // The value of the first "--quality=" argument that names a preset; else REFERENCE with
    // "--rendu-reference"; else "".
    [[nodiscard]] static std::string from_args(const engine::os::UserArgs& args);
};

}  // namespace game
