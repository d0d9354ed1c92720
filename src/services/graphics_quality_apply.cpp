// GraphicsQuality: how a preset becomes the view's antialiasing, render scale and upscaler,
// the window stretch and the cap on physics ticks per frame.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>

#include "src/services/graphics_quality.h"

#include "engine/core/scene_tree.h"
#include "engine/render/render_server.h"
#include "engine/render/environment_settings.h"
#include "engine/scene3d/light3d.h"
#include "src/services/settings_manager.h"

namespace game {
namespace {

using namespace std::string_view_literals;

// One selectable antialiasing mode: the id that presets and the settings' choice are matched by,
// the MSAA level with filter name it stands for, and the label aa_name() returns.
struct AaMode {
    std::string_view id;
    AaPair pair;
    std::string_view name;
};

// In the order aa_default() searches them.
constexpr std::array<AaMode, 4> AA_TABLE = {{
    {"fxaa", {0, "fxaa"}, "FXAA"},
    {"smaa", {0, "smaa"}, "SMAA"},
    {"msaa2x", {2, "off"}, "MSAA 2x"},
    {"msaa4x", {4, "off"}, "MSAA 4x"},
}};

// Offered for "eleve" alone. Each id here also needs a row in AA_TABLE: without one, aa_mode()
// finds the choice offered but no text to return, and falls back to the preset's default.
constexpr std::array<std::string_view, 4> HIGH_AA_CHOICES = {"fxaa", "smaa", "msaa2x", "msaa4x"};
constexpr std::array<std::string_view, 3> AA_CHOICES = {"fxaa", "smaa", "msaa2x"};

// The reference rendering's anti-aliasing by preset.
struct ReferenceAa {
    std::string_view preset;
    std::string_view id;
};
// In a reference render "moyen" gets msaa2x whatever its row or the settings say; a preset without
// an entry here uses aa_default().
constexpr std::array<ReferenceAa, 1> REFERENCE_AA = {{{"moyen", "msaa2x"}}};

// The equals sign belongs to the prefix, so what follows it must be the number alone:
// "--pas-physique=4" leaves "4".
constexpr std::string_view PHYSICS_OPTION = "--pas-physique=";

// The presets' glow blooms only what the tone curve already clips (from 0.8 of its white
// point), at half the renderer's usual strength: the sun's disc and glints, the lamps at night,
// never a sunlit square.
constexpr float GLOW_WHITE_SHARE = 0.8f;
constexpr float GLOW_INTENSITY = 0.4f;
constexpr float GLOW_HDR_SCALE = 1.0f;

// The soft-shadow levels by name, cheapest first.
struct FilterName {
    std::string_view name;
    engine::render::ShadowFilter filter;
};
constexpr std::array<FilterName, 6> SHADOW_FILTERS = {{
    {"hard", engine::render::ShadowFilter::hard},
    {"soft_very_low", engine::render::ShadowFilter::soft_very_low},
    {"soft_low", engine::render::ShadowFilter::soft_low},
    {"soft_medium", engine::render::ShadowFilter::soft_medium},
    {"soft_high", engine::render::ShadowFilter::soft_high},
    {"soft_ultra", engine::render::ShadowFilter::soft_ultra},
}};

// The preset's own pair, read from its row.
AaPair row_pair(std::string_view preset) {
    // The value is a variant. When it does not hold text, the pair keeps the filter that AaPair
    // starts with.
    const QualityValue filter = GraphicsQuality::value(preset, "aa");
    AaPair pair;
    pair.msaa = static_cast<int>(GraphicsQuality::number(preset, "msaa"));
    if (const auto* name = std::get_if<std::string_view>(&filter)) pair.filter = *name;
    return pair;
}

// Process-wide state behind the static methods. The atomics are read and written one by one, while
// the last two fields must change together and are therefore guarded by the mutex.
struct ApplicationState {
    std::atomic<double> dynamic_scale{1.0};
    std::atomic<int> native_3d_off{-1};     // -1 until the command line is read
    std::atomic<int> reference_render{-1};  // -1 until the command line is read
    std::atomic<int> integrated{-1};        // -1 until the adapter is asked
    // The renderer whose window size changes fit the 3D again (its signal holds the call; a
    // renderer made later at the same address does not hold the connection).
    std::mutex watch_lock;
    // Only compared with another address, never followed, so it may outlast the renderer it names.
    const engine::render::RenderServer* watched = nullptr;
    engine::ConnectionId watch = 0;
};

ApplicationState& state() {
    static ApplicationState s;
    return s;
}

// Asks the command line only while the cache is negative. A value stored beforehand, as
// set_native_3d_off() does, therefore wins over the flag.
bool read_flag_once(std::atomic<int>& cached, std::string_view flag) {
    if (cached.load() < 0) cached.store(engine::os::UserArgs::current().has_flag(flag) ? 1 : 0);
    return cached.load() == 1;
}

// The preset of the current run: the settings' ("moyen" without them) for "".
std::string run_preset(std::string_view preset) {
    // Returns a copy, so the callers' views into the name hold even if the settings change
    // meanwhile.
    if (!preset.empty()) return std::string(preset);
    const SettingsManager* settings = SettingsManager::instance();
    return settings ? settings->graphics_quality : std::string(GraphicsQuality::DEFAULT);
}

// What our renderer offers nearest to a pair: FXAA for every filter or MSAA level, and for a
// preset whose own antialiasing is the temporal upscaler's; off only where nothing is asked.
engine::render::ScreenAa screen_aa(AaPair pair, std::string_view preset) {
    // For example msaa2x is {2, "off"}: its level alone makes this true and the view gets FXAA. A
    // pair of {0, "off"} gives off unless the preset has "fsr2" or "taa" set.
    const bool any = pair.msaa > 0 || pair.filter != "off" || GraphicsQuality::flag(preset, "fsr2") ||
                     GraphicsQuality::flag(preset, "taa");
    return any ? engine::render::ScreenAa::fxaa : engine::render::ScreenAa::off;
}

}  // namespace

// An id without a row, the empty one included, gives a default AaPair. view_aa() tests for the
// empty id first, so that a preset with an unusual pair keeps it.
AaPair GraphicsQuality::aa_pair(std::string_view id) {
    for (const AaMode& m : AA_TABLE) {
        if (m.id == id) return m.pair;
    }
    return {};
}

// The fallback label also serves the empty id that aa_default() returns when no mode matches.
std::string_view GraphicsQuality::aa_name(std::string_view id) {
    for (const AaMode& m : AA_TABLE) {
        if (m.id == id) return m.name;
    }
    return "aucun";
}

std::span<const std::string_view> GraphicsQuality::aa_choices(std::string_view preset) {
    // An upscaler that does its own antialiasing leaves nothing to choose. With an empty list,
    // aa_mode() ignores any stored choice and uses the preset's default.
    if (flag(preset, "fsr2")) return {};
    if (preset == "eleve") return HIGH_AA_CHOICES;
    return AA_CHOICES;
}

// Works backwards from the preset's row to a mode id, comparing level and filter together. A row
// with 2 and "off" gives "msaa2x"; one with 2 and "fxaa" matches no mode and gives the empty id.
std::string_view GraphicsQuality::aa_default(std::string_view preset) {
    const AaPair own = row_pair(preset);
    for (const AaMode& m : AA_TABLE) {
        if (m.pair == own) return m.id;
    }
    return "";
}

std::string_view GraphicsQuality::aa_mode(std::string_view preset, std::string_view choice, bool reference) {
    // The reference render must not depend on the player's settings, so this branch returns before
    // the choice is looked at.
    if (reference) {
        for (const ReferenceAa& r : REFERENCE_AA) {
            if (r.preset == preset) return r.id;
        }
        return aa_default(preset);
    }
    const std::span<const std::string_view> offered = aa_choices(preset);
    // A stored choice counts only if this preset offers it. "msaa4x" kept from "eleve" is not in
    // the list for "moyen", so after a switch the preset's default applies.
    if (!choice.empty() && std::find(offered.begin(), offered.end(), choice) != offered.end()) {
        // The table's own text, which outlives the caller's.
        for (const AaMode& m : AA_TABLE) {
            if (m.id == choice) return m.id;
        }
    }
    return aa_default(preset);
}

// An empty mode means that the row's pair has no id in the table, so the pair is taken straight
// from the row instead of being lost.
AaPair GraphicsQuality::view_aa(std::string_view preset, std::string_view choice, bool reference) {
    const std::string_view mode = aa_mode(preset, choice, reference);
    return mode.empty() ? row_pair(preset) : aa_pair(mode);
}

bool GraphicsQuality::use_fsr1(std::string_view preset, std::string_view choice, bool integrated,
                               std::string_view method, bool reference) {
    // The order of these tests is the priority. The compatibility method comes first, so neither
    // the reference render nor an explicit choice can turn FSR1 on there.
    if (method == COMPATIBILITY_METHOD) return false;
    if (reference || choice == "fsr1") return true;
    if (choice == "bilineaire") return false;
    const bool bilinear = std::find(BILINEAR_ON_INTEGRATED.begin(), BILINEAR_ON_INTEGRATED.end(), preset) !=
                          BILINEAR_ON_INTEGRATED.end();
    // Reached when the choice is neither "fsr1" nor "bilineaire". Only an integrated adapter
    // together with a listed preset gives bilinear; either one alone still gives FSR1.
    return !(integrated && bilinear);
}

RenderScale GraphicsQuality::render_scale(std::string_view preset, bool performance, double dynamic,
                                          std::string_view upscaler_choice, bool integrated,
                                          std::string_view method, bool reference) {
    RenderScale out;
    out.scale = number(preset, "scale");
    // A scale of zero or less counts as full size.
    if (out.scale <= 0.0) out.scale = 1.0;
    if (performance) out.scale = std::min(out.scale, PERFORMANCE_SCALE);
    // The limits combine by minimum, not by product: a preset at 0.8 with a dynamic scale of 0.7
    // renders at 0.7, not 0.56. The dynamic scale can therefore lower the result but never raise
    // it above the preset's.
    out.scale = std::min(out.scale, dynamic);
    // At full size there is nothing to enlarge, so FSR1 is considered only below 1.0.
    const bool fsr1 = out.scale < 1.0 && use_fsr1(preset, upscaler_choice, integrated, method, reference);
    out.upscaler = fsr1 ? Upscaler::fsr1 : Upscaler::bilinear;
    // Comes last because it replaces the choice made above, even at full scale and whatever
    // upscaler the settings name.
    if (flag(preset, "fsr2") && method == FORWARD_METHOD) out.upscaler = Upscaler::fsr2;
    return out;
}

// The first well-formed option on the command line wins over the planned count; malformed ones are
// skipped and the search goes on. "=12" gives 8, "=0" gives 1 and "=4x" is ignored.
int GraphicsQuality::physics_steps(int planned, const engine::os::UserArgs& args) {
    for (const std::string& arg : args.all()) {
        if (!arg.starts_with(PHYSICS_OPTION)) continue;
        const std::string_view rest = std::string_view(arg).substr(PHYSICS_OPTION.size());
        long n = 0;
        const auto [end, err] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        // from_chars stops at the first character that is not part of the number, so the end must
        // be checked as well as the error. A number too large for long is an error and is skipped,
        // not clamped to 8.
        if (rest.empty() || err != std::errc() || end != rest.data() + rest.size()) continue;
        return static_cast<int>(std::clamp(n, 1L, 8L));
    }
    return planned;
}

StretchMode GraphicsQuality::stretch_mode(int window_w, int window_h, int base_w, int base_h, bool native_off) {
    // Widened before multiplying, so that large sides cannot overflow int.
    const long long window_area = static_cast<long long>(window_w) * window_h;
    const long long base_area = static_cast<long long>(base_w) * base_h;
    // Areas are compared, not sides. Against a base of 1600 by 900 (1,440,000), a window of 2000
    // by 500 (1,000,000) is native_3d although it is wider. Equal areas give base_size.
    return window_area < base_area && !native_off ? StretchMode::native_3d : StretchMode::base_size;
}

// Each target is optional and a null one is skipped, so a caller can apply a preset to just the
// parts it has. The view comes last, and without one the method ends early.
void GraphicsQuality::apply(std::string_view preset, engine::SceneTree* tree, engine::WorldEnvironment* environment,
                            engine::Light3D* sun, const QualityView& view, bool performance) {
    if (tree) {
        const int planned = static_cast<int>(number(preset, "physics_steps"));
        // A preset without a positive count plans 8 steps; the command line can still replace that
        // number.
        tree->set_max_physics_steps_per_frame(physics_steps(planned > 0 ? planned : 8, engine::os::UserArgs::current()));
    }
    if (environment) {
        // Edited as a copy and handed back whole, so the fields that the preset does not govern
        // keep the scene's values.
        engine::render::EnvironmentSettings env = environment->settings();
        environment_settings(preset, env);
        environment->set_settings(env);
    }
    if (sun) {
        engine::render::LightSettings s = sun->settings();
        sun_shadow_settings(preset, s);
        sun->set_settings(s);
    }
    if (!view.present()) return;
    apply_antialiasing(view, preset);
    apply_performance(view, performance, preset);
    // Only the main viewport is fitted to the window; any other keeps the 3D size it has.
    if (view.viewport == view.server->main_viewport()) apply_stretch(view);
    view.server->viewport_set_lod_distance_scale(view.viewport, static_cast<float>(lod_distance_scale(preset)));
    // The presets without a light atlas let no spot light cast shadows.
    view.server->viewport_set_light_shadows(view.viewport, number(preset, "light_atlas") > 0.0);
}

double GraphicsQuality::lod_distance_scale(std::string_view preset) {
    const double threshold = number(preset, "mesh_lod");
    // The square root turns the preset's threshold into a distance factor, capped at 1: 0.25 gives
    // 0.5, while 4 would give 2 and is held to 1. Zero or less means no change.
    return threshold > 0.0 ? std::min(std::sqrt(threshold), 1.0) : 1.0;
}

void GraphicsQuality::environment_settings(std::string_view preset, engine::render::EnvironmentSettings& env) {
    // Fog is only ever switched off here, so a scene without it does not gain it from a richer
    // preset. Glow, by contrast, is set both ways.
    if (!flag(preset, "volumetric_fog")) env.volumetric_fog.enabled = false;
    env.glow.enabled = flag(preset, "glow");
    if (env.glow.enabled) {
        // With a white point of 6 the threshold is 4.8. A white point below 1 counts as 1, which
        // keeps the threshold from falling under 0.8.
        env.glow.hdr_threshold = GLOW_WHITE_SHARE * std::max(env.white, 1.0f);
        env.glow.hdr_scale = GLOW_HDR_SCALE;
        env.glow.intensity = GLOW_INTENSITY;
        env.glow.bloom = 0.0f;
    }
}

// A value that is not text, or a name missing from the table, gives soft_low.
engine::render::ShadowFilter GraphicsQuality::shadow_filter(std::string_view preset) {
    const QualityValue level = value(preset, "soft_shadows");
    if (const auto* name = std::get_if<std::string_view>(&level)) {
        for (const FilterName& f : SHADOW_FILTERS) {
            if (f.name == *name) return f.filter;
        }
    }
    return engine::render::ShadowFilter::soft_low;
}

void GraphicsQuality::sun_shadow_settings(std::string_view preset, engine::render::LightSettings& sun) {
    // Shadows are only switched off, never on, so a light that casts none stays that way under
    // every preset.
    if (!flag(preset, "sun_shadows")) sun.shadows = false;
    engine::render::DirectionalShadowSettings& d = sun.directional_shadow;
    // A fresh object that supplies the default split positions. The light may still carry the 0.3
    // of a two-split preset, and a change to four splits has to put the default back.
    const engine::render::DirectionalShadowSettings own;
    d.max_distance = static_cast<float>(number(preset, "shadow_distance"));
    if (number(preset, "shadow_splits") == 2) {
        d.splits = 2;
        d.split_1 = 0.3f;
    } else {
        d.splits = 4;
        d.split_1 = own.split_1;
    }
    d.split_2 = own.split_2;
    d.split_3 = own.split_3;
    d.atlas_size = static_cast<int>(number(preset, "shadow_atlas"));
    d.filter = shadow_filter(preset);
    d.sun_angle = static_cast<float>(number(preset, "sun_angle"));
}

glm::ivec2 GraphicsQuality::size_3d(glm::ivec2 window, glm::ivec2 base, bool native_off) {
    // An empty window has to leave before the divisions below, whose divisors are its sides.
    if (window.x <= 0 || window.y <= 0) return {0, 0};
    if (stretch_mode(window.x, window.y, base.x, base.y, native_off) == StretchMode::native_3d) return {0, 0};
    // The base size, the window's shape kept: as large as fits in the base both ways.
    const double k = std::min(static_cast<double>(base.x) / window.x, static_cast<double>(base.y) / window.y);
    // With a base of 1600 by 900, a window of 2560 by 1600 gives ratios 0.625 and 0.5625; the
    // smaller one fits both ways and yields 1440 by 900. The floor of 1 keeps the short side of a
    // very thin window from rounding to zero.
    return {std::max(1, static_cast<int>(std::lround(window.x * k))),
            std::max(1, static_cast<int>(std::lround(window.y * k)))};
}

// Fits the 3D size at once, then connects to the renderer's resize signal so that later window
// changes fit it again.
void GraphicsQuality::apply_stretch(const QualityView& view) {
    if (!view.present()) return;
    engine::render::RenderServer* server = view.server;
    const engine::render::ViewportId viewport = view.viewport;
    const glm::ivec2 base{BASE_WIDTH, BASE_HEIGHT};
    server->viewport_set_3d_size(viewport, size_3d(server->viewport_get_size(viewport), base, native_3d_off()));
    ApplicationState& s = state();
    // Held from the test to the connection, so that two calls at the same time cannot both
    // connect.
    const std::lock_guard<std::mutex> lock(s.watch_lock);
    // Repeated calls for one renderer stop here and do not pile up connections. The viewport
    // followed is the one given when the connection was made.
    if (s.watched == server && server->window_resized.is_connected(s.watch)) return;
    s.watched = server;
    // The signal belongs to the renderer: the call ends with it.
    s.watch = server->window_resized.connect([server, viewport, base](glm::ivec2 size) {
        // The flag is asked again at each resize, so a change through set_native_3d_off() takes
        // effect at the next one without reconnecting.
        server->viewport_set_3d_size(viewport, size_3d(size, base, native_3d_off()));
    });
}

void GraphicsQuality::apply_antialiasing(const QualityView& view, std::string_view preset) {
    if (!view.present()) return;
    const std::string p = run_preset(preset);
    const SettingsManager* settings = SettingsManager::instance();
    // Without settings the choice is empty, which aa_mode() resolves to the preset's default.
    const AaPair pair = view_aa(p, settings ? std::string_view(settings->antialiasing) : "", reference_render());
    view.server->viewport_set_screen_aa(view.viewport, screen_aa(pair, p));
}

void GraphicsQuality::apply_performance(const QualityView& view, bool on, std::string_view preset) {
    if (!view.present()) return;
    const std::string p = run_preset(preset);
    const SettingsManager* settings = SettingsManager::instance();
    // Gathers the run's inputs (dynamic scale, settings, adapter, rendering method, reference
    // flag) so that render_scale() itself depends on nothing but its arguments and the preset's
    // row.
    const RenderScale r = render_scale(p, on, dynamic_scale(), settings ? std::string_view(settings->upscaler) : "",
                                       is_integrated_gpu(), rendering_method(), reference_render());
    view.server->viewport_set_render_scale(view.viewport, static_cast<float>(r.scale));
}

// Resolves the mode from the same inputs as apply_antialiasing(), so the two agree. The result is
// empty when the preset's pair matches no mode.
std::string GraphicsQuality::session_aa(std::string_view preset) {
    const SettingsManager* settings = SettingsManager::instance();
    return std::string(
        aa_mode(run_preset(preset), settings ? std::string_view(settings->antialiasing) : "", reference_render()));
}

bool GraphicsQuality::is_integrated_gpu() {
    std::atomic<int>& cached = state().integrated;
    if (cached.load() < 0) {
        const engine::os::AdapterKind kind = engine::os::Machine::adapter().kind;
        // A software adapter running on the processor counts as integrated too. The answer is kept
        // until reset_application().
        cached.store(kind == engine::os::AdapterKind::integrated || kind == engine::os::AdapterKind::cpu ? 1 : 0);
    }
    return cached.load() == 1;
}

double GraphicsQuality::dynamic_scale() { return state().dynamic_scale.load(); }
// Only stores the number; the view changes at the next apply_performance().
void GraphicsQuality::set_dynamic_scale(double scale) { state().dynamic_scale.store(scale); }

bool GraphicsQuality::native_3d_off() { return read_flag_once(state().native_3d_off, "--3d-base"); }
// Overrides the command line until reset_application() puts the marker back.
void GraphicsQuality::set_native_3d_off(bool off) { state().native_3d_off.store(off ? 1 : 0); }

bool GraphicsQuality::reference_render() { return read_flag_once(state().reference_render, "--rendu-reference"); }

// Back to the starting values: the three -1 markers make the next question read the command line
// or ask the adapter again.
void GraphicsQuality::reset_application() {
    state().dynamic_scale.store(1.0);
    state().native_3d_off.store(-1);
    state().reference_render.store(-1);
    state().integrated.store(-1);
    // The window watch stays: it ends with its renderer, and a renderer is watched once.
}

}  // namespace game
