#pragma once
// PhotoPass: the eight switches of fine visual finish ("aaa_" toggles): detailed ground, leaves
// on the ground, road wear, car finish, lawn detail, night tuning, painted lamp light and sparse
// leaves. A preset turns on those its tier allows; "--sans-aaa=" turns any of them off for the
// run, and the performance A/B measures switch them one by one. Class-level and stateless:
// every toggle acts on the service that owns the effect.

#include <array>
#include <string_view>

#include "engine/os/user_args.h"
#include "src/services/graphics_quality.h"

namespace game {

class PhotoPass {
public:
    static constexpr std::array<std::string_view, 8> TOGGLES = {
        "aaa_sol", "aaa_feuilles", "aaa_usure", "aaa_voitures", "aaa_pelouse", "aaa_nuit", "aaa_lampes",
        "aaa_feuilles_rares"};
    static constexpr std::string_view OPTION = "--sans-aaa=";

    [[nodiscard]] static bool has_toggle(std::string_view name);
    // Car finish on "moyen", "eleve", "ultra"; lawn detail from "bas" up; neither on the
    // compatibility renderer ("" counts as another renderer).
    [[nodiscard]] static bool car_finish_for(std::string_view preset, std::string_view method = "");
    [[nodiscard]] static bool grass_detail_for(std::string_view preset, std::string_view method = "");
    // The preset's toggles, then the command line's offs.
    static void apply(std::string_view preset, std::string_view method = GraphicsQuality::rendering_method());
    // The offs of every "--sans-aaa=" argument ("tout" for all eight; empty items skipped).
    static void apply_args(std::string_view preset, const engine::os::UserArgs& args,
                           std::string_view method = GraphicsQuality::rendering_method());
    // One toggle; a name outside TOGGLES does nothing.
    static void set_toggle(std::string_view name, bool on, std::string_view preset,
                           std::string_view method = GraphicsQuality::rendering_method());
};

}  // namespace game
