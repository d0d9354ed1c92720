/*
 * Turns a toggle name, a preset and a rendering method into calls on the services that own the
 * effects. Both ways in, apply and apply_args, end in set_toggle, the one place where a name is
 * tied to its effect. apply switches on first and reads the command line last, so an off from an
 * argument wins over the preset. It sets four toggles itself and leaves the other four as they are
 * unless an argument turns them off.
 */
#include "src/scenes/photo_pass.h"

#include <algorithm>

#include "src/decor/ground_materials.h"
#include "src/decor/lamp_light_map.h"
#include "src/temps/night_ambiance.h"
#include "src/vehicles/car_look.h"

namespace game {
namespace {

constexpr std::array<std::string_view, 3> CAR_FINISH_PRESETS = {"moyen", "eleve", "ultra"};
constexpr std::array<std::string_view, 4> GRASS_DETAIL_PRESETS = {"bas", "moyen", "eleve", "ultra"};
// Cut from each toggle name before it is compared with an option item, so "nuit" matches
// "aaa_nuit". Every entry of TOGGLES must start with it.
constexpr std::string_view PREFIX = "aaa_";

template <size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool compatibility(std::string_view method) { return method == GraphicsQuality::COMPATIBILITY_METHOD; }

void set_flag(std::string_view name, bool on) { GroundMaterials::set_global(name, on ? 1.0F : 0.0F); }

}  // namespace

bool PhotoPass::has_toggle(std::string_view name) { return listed(TOGGLES, name); }

bool PhotoPass::car_finish_for(std::string_view preset, std::string_view method) {
    return !compatibility(method) && listed(CAR_FINISH_PRESETS, preset);
}

bool PhotoPass::grass_detail_for(std::string_view preset, std::string_view method) {
    return !compatibility(method) && listed(GRASS_DETAIL_PRESETS, preset);
}

void PhotoPass::apply(std::string_view preset, std::string_view method) {
    set_toggle("aaa_voitures", true, preset, method);
    set_toggle("aaa_pelouse", true, preset, method);
    set_toggle("aaa_nuit", true, preset, method);
    // set_toggle passes the lamp value straight on without a tier check, so the preset and
    // renderer are tested here.
    set_toggle("aaa_lampes", preset != "tres_bas" && !compatibility(method), preset, method);
    apply_args(preset, engine::os::UserArgs::current(), method);
}

void PhotoPass::apply_args(std::string_view preset, const engine::os::UserArgs& args, std::string_view method) {
    for (const std::string& arg : args.all()) {
        if (!arg.starts_with(OPTION)) continue;
        std::string_view rest = std::string_view(arg).substr(OPTION.size());
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view item = rest.substr(0, comma);
            // With "nuit,,sol" the passes give "nuit", then an empty item, then "sol". With no
            // comma left, the item is the whole remainder and the rest becomes empty, which ends
            // the loop.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            if (item.empty()) continue;
            for (std::string_view toggle : TOGGLES) {
                // No break after a match, because "tout" has to reach every toggle. An unknown
                // item matches none and is ignored.
                if (item == "tout" || toggle.substr(PREFIX.size()) == item) set_toggle(toggle, false, preset, method);
            }
        }
    }
}

void PhotoPass::set_toggle(std::string_view name, bool on, std::string_view preset, std::string_view method) {
    if (name == "aaa_sol") {
        GroundMaterials::configure(GroundMaterials::settings_for(preset, method), on);
    } else if (name == "aaa_feuilles") {
        GroundMaterials::set_leaves(on && GroundMaterials::leaves_for(preset, method));
    } else if (name == "aaa_usure") {
        // Off is a wear of 0.0, since this setting is an amount and not a flag.
        GroundMaterials::set_wear(on ? GroundMaterials::wear_for(preset, method) : 0.0);
    } else if (name == "aaa_voitures") {
        // One result feeds both the shader flag and the see-through setting, so the two can't
        // disagree when the tier refuses the finish.
        const bool finish = on && car_finish_for(preset, method);
        set_flag("car_finish", finish);
        CarLook::set_see_through(finish);
    } else if (name == "aaa_pelouse") {
        // No lawn material of its own yet: the value is a global the ground shaders read, recorded
        // with the ground materials. globals.
        set_flag("grass_detail", on && grass_detail_for(preset, method));
    } else if (name == "aaa_nuit") {
        NightAmbiance::set_enabled(on);
    } else if (name == "aaa_lampes") {
        LampLightMap::set_enabled(on);
    } else if (name == "aaa_feuilles_rares") {
        set_flag("leaf_thin", on);
    }
}

}  // namespace game
