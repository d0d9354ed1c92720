#pragma once
// GraphicsQuality: the six quality presets of the game and what follows from a preset's name
// alone: the table of rendering values and its lookup, the distance and volumetric fog, sun
// shadows and ambient occlusion, the preset the command line forces, and the preset that suits
// the machine. The anti-aliasing and upscaler choices the settings accept are named here too.
// Class-level; the table and lists are constants.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <glm/glm.hpp>

#include "engine/os/machine.h"
#include "engine/render/render_handles.h"
#include "engine/os/user_args.h"

namespace engine {
class Light3D;
class SceneTree;
class WorldEnvironment;
namespace render {
enum class ShadowFilter;
class RenderServer;
struct EnvironmentSettings;
struct LightSettings;
}  // namespace render
}  // namespace engine

namespace game {

// The view a preset is applied to: the renderer and one of its viewports. Absent without a
// renderer.
struct QualityView {
    engine::render::RenderServer* server = nullptr;
    engine::render::ViewportId viewport;
    [[nodiscard]] bool present() const { return server != nullptr; }
};

// How the 3D image, drawn at a reduced scale, is enlarged to the view.
enum class Upscaler { bilinear, fsr1, fsr2 };

// Whether the 3D image is drawn at the window's own size (the interface scaled from the base
// size) or the whole picture at the base size and then scaled to the window.
enum class StretchMode { native_3d, base_size };

// A view's antialiasing: MSAA samples (0 for none) and the screen-space filter ("off", "fxaa",
// "smaa").
struct AaPair {
    int msaa = 0;
    std::string_view filter = "off";
    bool operator==(const AaPair&) const = default;
};

// A view's 3D render scale and the upscaler that enlarges it.
struct RenderScale {
    double scale = 1.0;
    Upscaler upscaler = Upscaler::bilinear;
    bool operator==(const RenderScale&) const = default;
};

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
    // The renderers, by name: the full forward one and the reduced compatibility one. Which one
    // draws is the engine's choice (rendering_method()).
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
    // The renderer that draws this run, as the engine's renderer names it; without one, the
    // renderer the engine starts by default.
    [[nodiscard]] static std::string_view rendering_method();
    // Whether version a sorts before b, case-insensitive, runs of digits compared as numbers.
    [[nodiscard]] static bool natural_less(std::string_view a, std::string_view b);

    // Applying a preset to the renderer: the decisions, each from its inputs alone.
    // The 3D render scale ceiling of the performance mode.
    static constexpr double PERFORMANCE_SCALE = 0.77;
    // Presets enlarged bilinearly on an integrated adapter when the upscaler is automatic.
    static constexpr std::array<std::string_view, 2> BILINEAR_ON_INTEGRATED = {"tres_bas", "bas"};
    // The base size of the picture when the game configures none.
    static constexpr int BASE_WIDTH = 1920;
    static constexpr int BASE_HEIGHT = 1080;
    // The MSAA level and filter of an anti-aliasing id; the shown name ("aucun" for "").
    [[nodiscard]] static AaPair aa_pair(std::string_view id);
    [[nodiscard]] static std::string_view aa_name(std::string_view id);
    // The ids the player may choose on a preset: none on "ultra", up to "msaa4x" on "eleve".
    [[nodiscard]] static std::span<const std::string_view> aa_choices(std::string_view preset);
    // The id whose pair is the preset's own, "" when none is.
    [[nodiscard]] static std::string_view aa_default(std::string_view preset);
    // The id in force: the reference mode's for the preset, else the choice where the preset
    // offers it, else the preset's default. A choice not offered stays saved and does nothing.
    [[nodiscard]] static std::string_view aa_mode(std::string_view preset, std::string_view choice, bool reference);
    // What the view gets: the mode's pair, or the preset's own pair for "".
    [[nodiscard]] static AaPair view_aa(std::string_view preset, std::string_view choice, bool reference);
    // Whether a reduced 3D image is enlarged with FSR 1 rather than bilinearly.
    [[nodiscard]] static bool use_fsr1(std::string_view preset, std::string_view choice, bool integrated,
                                       std::string_view method, bool reference);
    // The view's render scale and upscaler: the preset's scale, capped by the performance mode
    // and by `dynamic`; FSR 2 on the forward renderer for a preset that asks for it.
    [[nodiscard]] static RenderScale render_scale(std::string_view preset, bool performance, double dynamic,
                                                  std::string_view upscaler_choice, bool integrated,
                                                  std::string_view method, bool reference);
    // The cap on physics ticks per frame: the first "--pas-physique=" whole number clamped to
    // 1..8, else `planned`.
    [[nodiscard]] static int physics_steps(int planned, const engine::os::UserArgs& args);
    // Native 3D for a window of smaller area than the base, unless `native_off`.
    [[nodiscard]] static StretchMode stretch_mode(int window_w, int window_h, int base_w, int base_h,
                                                  bool native_off);
    // The size the 3D is drawn at in a window: {0, 0} (the window's own) in the native mode, else
    // the base size with the window's shape, as large as fits in the base.
    [[nodiscard]] static glm::ivec2 size_3d(glm::ivec2 window, glm::ivec2 base, bool native_off);
    // How much further the view's levels of detail read the camera's distance: the square root
    // of the preset's screen-error threshold (the ranges are set for 1 pixel), never above 1.
    // The ranges also end whole objects with no coarser level after them (a tile's layers,
    // which the far ring only takes over past the map window), so a cheap preset reading them
    // further would leave holes in the ground; only the finer presets draw levels further.
    [[nodiscard]] static double lod_distance_scale(std::string_view preset);
    // The sun's soft-shadow filter level of a preset.
    [[nodiscard]] static engine::render::ShadowFilter shadow_filter(std::string_view preset);

    // Applying to the renderer. Our renderer draws the 3D image at a reduced scale enlarged
    // bilinearly and has one screen-space filter (FXAA): every antialiasing mode falls back to
    // FXAA and FSR 1 and FSR 2 to the bilinear enlargement.
    // The physics-step cap on `tree`, the environment's volumetric fog and glow, the sun's
    // shadows, then the view's antialiasing, render scale, stretch (the main view's), level of
    // detail distances and spot-light shadows; each of the tree, the environment, the sun and
    // the view may be absent.
    static void apply(std::string_view preset, engine::SceneTree* tree, engine::WorldEnvironment* environment,
                      engine::Light3D* sun, const QualityView& view, bool performance = false);
    // The environment's effects for a preset: volumetric fog switched off where the preset
    // allows none (where it does, the day and night cycle switches it); the preset's glow, on
    // what the tone curve clips only.
    static void environment_settings(std::string_view preset, engine::render::EnvironmentSettings& env);
    // The sun's shadows for a preset: off where the row has none (never switched on here: the
    // day and night cycle does that), the distance, the cascades (2 with the first at 0.3 of
    // the distance, else 4 at the renderer's own splits), the atlas size, the soft-shadow
    // filter and the sun's angular size.
    static void sun_shadow_settings(std::string_view preset, engine::render::LightSettings& sun);
    // The view's antialiasing for the preset ("" for the run's) and the player's choice.
    static void apply_antialiasing(const QualityView& view, std::string_view preset = "");
    // The view's render scale and upscaler for the preset ("" for the run's), the performance
    // mode, the dynamic scale and the player's upscaler choice.
    static void apply_performance(const QualityView& view, bool on, std::string_view preset = "");
    // The view's 3D size for its window's and the stretch mode, and again at each change of
    // the window's size (the renderer is watched once).
    static void apply_stretch(const QualityView& view);
    // The id in force for the preset ("" for the run's) and the player's saved choice.
    [[nodiscard]] static std::string session_aa(std::string_view preset = "");
    // Whether the adapter is an integrated GPU or a CPU device; asked once.
    [[nodiscard]] static bool is_integrated_gpu();

    // Class-level state of the application.
    // The ceiling the dynamic resolution sets (1.0 until it changes it).
    [[nodiscard]] static double dynamic_scale();
    static void set_dynamic_scale(double scale);
    // "--3d-base" given (read once); the A/B toggles may change it.
    [[nodiscard]] static bool native_3d_off();
    static void set_native_3d_off(bool off);
    // "--rendu-reference" given, read once.
    [[nodiscard]] static bool reference_render();

    // Forgets the switches (tests).
    static void reset();

private:
    static void reset_application();
};

}  // namespace game
