/*
 * Answers questions about a quality preset from constant tables: a key is looked up in the
 * preset's own row, then in the shared defaults, and the typed readers turn the result into a
 * switch or a number. Fog, sun shadows and ambient occlusion build on those readers, the last two
 * also on process-wide switches that can only turn an effect off. A separate path picks the preset
 * itself, from the command line or from what the machine reports about its adapter and renderer.
 */
#include "src/services/graphics_quality.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <span>

#include "engine/core/easing.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"

namespace game {
namespace {

template <size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

template <size_t N>
bool name_has_marker(std::string_view name, const std::array<std::string_view, N>& markers) {
    return std::any_of(markers.begin(), markers.end(),
                       [name](std::string_view marker) { return name.find(marker) != std::string_view::npos; });
}

using namespace std::string_view_literals;

constexpr std::string_view QUALITY_OPTION = "--quality=";

struct Entry {
    std::string_view key;
    QualityValue value;
};

struct Row {
    std::string_view preset;
    std::span<const Entry> entries;
};

// Each row holds every key of the first group; the second group (from "taa" on) only where a
// row differs from HIGH_DEFAULTS. Anti-aliasing filters and shadow filter levels are named.
const Entry TRES_BAS[] = {
    {"sdfgi", false}, {"ssil", false}, {"ssr", false}, {"ssao", false}, {"glow", false},
    {"shadow_distance", 60.0}, {"shadow_splits", 2}, {"rain_drops", 1000}, {"msaa", 0}, {"aa", "fxaa"sv},
    {"pnj", 12}, {"mesh_lod", 8.0}, {"shadow_atlas", 1024}, {"light_atlas", 0}, {"sun_shadows", false},
    {"scale", 0.67}, {"physics_steps", 2},
};
const Entry MOBILE[] = {
    {"sdfgi", false}, {"ssil", false}, {"ssr", false}, {"ssao", false}, {"glow", false},
    {"shadow_distance", 60.0}, {"shadow_splits", 2}, {"rain_drops", 1800}, {"msaa", 0}, {"aa", "fxaa"sv},
    {"pnj", 20}, {"mesh_lod", 4.0}, {"shadow_atlas", 2048}, {"light_atlas", 0}, {"sun_shadows", true},
    {"scale", 1.0}, {"physics_steps", 3},
};
const Entry BAS[] = {
    {"sdfgi", false}, {"ssil", false}, {"ssr", false}, {"ssao", false}, {"glow", false},
    {"shadow_distance", 80.0}, {"shadow_splits", 2}, {"rain_drops", 2000}, {"msaa", 0}, {"aa", "fxaa"sv},
    {"pnj", 25}, {"mesh_lod", 4.0}, {"shadow_atlas", 2048}, {"light_atlas", 0}, {"sun_shadows", true},
    {"scale", 0.85}, {"physics_steps", 3},
};
const Entry MOYEN[] = {
    {"sdfgi", false}, {"ssil", false}, {"ssr", false}, {"ssao", true}, {"glow", true},
    {"shadow_distance", 400.0}, {"shadow_splits", 4}, {"rain_drops", 8000}, {"msaa", 0}, {"aa", "smaa"sv},
    {"pnj", 45}, {"mesh_lod", 1.0}, {"shadow_atlas", 4096}, {"light_atlas", 4096}, {"sun_shadows", true},
    {"scale", 1.0}, {"physics_steps", 8},
    {"cloud_volume", 1},
};
const Entry ELEVE[] = {
    {"sdfgi", false}, {"ssil", true}, {"ssr", true}, {"ssao", true}, {"glow", true},
    {"shadow_distance", 500.0}, {"shadow_splits", 4}, {"rain_drops", 11000}, {"msaa", 2}, {"aa", "off"sv},
    {"pnj", 60}, {"mesh_lod", 1.0}, {"shadow_atlas", 4096}, {"light_atlas", 4096}, {"sun_shadows", true},
    {"scale", 1.0}, {"physics_steps", 8},
    {"taa", true}, {"ssr_steps", 32}, {"soft_shadows", "soft_medium"sv}, {"sun_angle", 0.0},
    {"volumetric_fog", true}, {"glow_bicubic", true}, {"cloud_volume", 2},
};
// "taa" is left out and so reads false from HIGH_DEFAULTS; this row asks for "fsr2" instead.
const Entry ULTRA[] = {
    {"sdfgi", false}, {"ssil", true}, {"ssr", true}, {"ssao", true}, {"glow", true},
    {"shadow_distance", 800.0}, {"shadow_splits", 4}, {"rain_drops", 12000}, {"msaa", 0}, {"aa", "off"sv},
    {"pnj", 70}, {"mesh_lod", 0.5}, {"shadow_atlas", 8192}, {"light_atlas", 4096}, {"sun_shadows", true},
    {"scale", 1.0}, {"physics_steps", 8},
    {"fsr2", true}, {"ssr_steps", 96}, {"soft_shadows", "soft_ultra"sv}, {"sun_angle", 0.5},
    {"volumetric_fog", true}, {"screen_fx_full", true}, {"glow_bicubic", true}, {"cloud_volume", 3},
};
// Read only for a key the preset's row lacks: "ssr_steps" is 32 on "eleve", 96 on "ultra" and this
// 64 on the other four.
const Entry HIGH_DEFAULTS[] = {
    {"taa", false}, {"fsr2", false}, {"ssr_steps", 64}, {"soft_shadows", "soft_low"sv}, {"sun_angle", 0.0},
    {"volumetric_fog", false}, {"screen_fx_full", false}, {"glow_bicubic", false}, {"cloud_volume", 0},
};

// A new preset needs a row here and its name in PRESET_NAMES: is_preset() reads that list, while
// the values come from this one. A name present only there would pass the check and then get the
// values of MOYEN.
const Row PRESETS[] = {
    {"tres_bas", TRES_BAS}, {"mobile", MOBILE}, {"bas", BAS}, {"moyen", MOYEN}, {"eleve", ELEVE}, {"ultra", ULTRA},
};

// MOYEN is named directly as the fallback, so it has to remain the row of
// GraphicsQuality::DEFAULT.
std::span<const Entry> row_of(std::string_view preset) {
    for (const Row& row : PRESETS) {
        if (row.preset == preset) return row.entries;
    }
    return MOYEN;
}

// The pointer leads into a constant table and stays valid for the whole run; null means the key is
// absent, which differs from a key held as false or 0.
const QualityValue* find(std::span<const Entry> entries, std::string_view key) {
    for (const Entry& e : entries) {
        if (e.key == key) return &e.value;
    }
    return nullptr;
}

// s²(3 − 2s) of s = clamp((x − a) / (b − a), 0, 1), rising or falling.
double smooth(double a, double b, double x) { return engine::smoothstep(a, b, x); }

struct Switches {
    std::atomic<bool> sun_shadows_off{false};
    std::atomic<int> ssao_off{-1};  // -1 until the command line is read
};

Switches& switches() {
    static Switches s;
    return s;
}

// The cast is needed because std::isdigit is undefined for a negative char, which a non-ASCII byte
// can be.
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool GraphicsQuality::is_preset(std::string_view name) { return listed(PRESET_NAMES, name); }
bool GraphicsQuality::is_aa_mode(std::string_view name) { return listed(AA_MODES, name); }
bool GraphicsQuality::is_upscaler(std::string_view name) { return listed(UPSCALERS, name); }

QualityValue GraphicsQuality::value(std::string_view preset, std::string_view key) {
    if (const QualityValue* own = find(row_of(preset), key)) return *own;
    if (const QualityValue* high = find(HIGH_DEFAULTS, key)) return *high;
    return std::monostate{};
}

// A number never counts as a switch: "cloud_volume" is 1 on "moyen", yet flag() gives false for
// it.
bool GraphicsQuality::flag(std::string_view preset, std::string_view key) {
    const QualityValue v = value(preset, key);
    return std::holds_alternative<bool>(v) && std::get<bool>(v);
}

// Switches and named levels give 0, so "aa" has to be read through value().
double GraphicsQuality::number(std::string_view preset, std::string_view key) {
    const QualityValue v = value(preset, key);
    if (const int* i = std::get_if<int>(&v)) return *i;
    if (const double* d = std::get_if<double>(&v)) return *d;
    return 0.0;
}

double GraphicsQuality::fog_scale(std::string_view preset) {
    if (listed(PHONE_LIKE, preset)) return 0.3;
    if (preset == "bas") return 0.36;
    return 1.0;
}

double GraphicsQuality::volumetric_fog_density(std::string_view preset, double h, double overcast, double rain) {
    if (!flag(preset, "volumetric_fog")) return 0.0;
    // Strongest for a sun between -3° and 4°.
    const double low_sun = smooth(14.0, 4.0, h) * smooth(-9.0, -3.0, h);
    // For a sun at 9°, the falling step is halfway (0.5) and the rising one is 1; with overcast
    // 0.5 and no rain the density is 0.012 × 0.5 × 0.75 = 0.0045. Full rain brings it to 0, as
    // does a sun at 14° or above, or at -9° or below.
    return VOLUMETRIC_DENSITY * low_sun * engine::lerp(1.0, 0.5, overcast) * (1.0 - std::clamp(rain, 0.0, 1.0));
}

bool GraphicsQuality::sun_shadows(std::string_view preset) {
    return flag(preset, "sun_shadows") && !sun_shadows_off();
}

bool GraphicsQuality::ssao(std::string_view preset) { return flag(preset, "ssao") && !ssao_off(); }

void GraphicsQuality::set_sun_shadows_off(bool off) { switches().sun_shadows_off.store(off); }
bool GraphicsQuality::sun_shadows_off() { return switches().sun_shadows_off.load(); }

bool GraphicsQuality::ssao_off() {
    std::atomic<int>& off = switches().ssao_off;
    // The answer is kept after the first call, so the command line is not read again until reset()
    // puts -1 back.
    if (off.load() < 0) off.store(engine::os::UserArgs::current().has_flag("--sans-ssao") ? 1 : 0);
    return off.load() == 1;
}

std::string GraphicsQuality::from_args(const engine::os::UserArgs& args) {
    for (const std::string& arg : args.all()) {
        if (!arg.starts_with(QUALITY_OPTION)) continue;
        const std::string_view value = std::string_view(arg).substr(QUALITY_OPTION.size());
        // An unknown name does not end the search: "--quality=x --quality=bas" gives "bas". A
        // valid name also wins over "--rendu-reference", wherever that flag stands.
        if (is_preset(value)) return std::string(value);
    }
    if (args.has_flag("--rendu-reference")) return std::string(REFERENCE_QUALITY);
    return {};
}

// The order of the tests decides: a phone is "mobile" whatever its adapter, and a weak adapter
// gets "tres_bas" even on the compatibility renderer, which would otherwise give "bas". An empty
// api skips the version test instead of counting as old. "eleve" and "ultra" are never picked
// here. The result views constants, not the arguments.
std::string_view GraphicsQuality::detect(engine::os::AdapterKind adapter_type, std::string_view adapter_name,
                                         std::string_view method, std::string_view api, bool phone) {
    using engine::os::AdapterKind;
    if (phone) return "mobile";
    const bool integrated = adapter_type == AdapterKind::integrated || adapter_type == AdapterKind::cpu;
    if (name_has_marker(adapter_name, WEAK_INTEGRATED)) return "tres_bas";
    const bool compatibility = method == COMPATIBILITY_METHOD;
    // An integrated adapter whose driver predates the 1.3 API cannot carry the forward renderer.
    if (integrated && !compatibility && !api.empty() && natural_less(api, "1.3")) return "tres_bas";
    if (compatibility) return "bas";
    // The strong markers matter only for an integrated or CPU adapter, lifting it from "bas" to
    // DEFAULT; other adapters reach DEFAULT without a name check.
    if (integrated) return name_has_marker(adapter_name, STRONG_INTEGRATED) ? DEFAULT : "bas";
    return DEFAULT;
}

std::string GraphicsQuality::detect_for_this_machine() {
    // Answered before the adapter is asked for anything.
    if (engine::os::Machine::is_headless()) return std::string(DEFAULT);
    const engine::os::AdapterInfo adapter = engine::os::Machine::adapter();
    return std::string(detect(adapter.kind, adapter.name, rendering_method(), adapter.api_version,
                              engine::os::Machine::is_mobile()));
}

std::string_view GraphicsQuality::rendering_method() {
    if (const engine::render::RenderServer* server = engine::World3D::current().render) {
        return server->rendering_method_name();
    }
    return engine::render::RenderServer::method_name(engine::render::RenderServerSettings{}.rendering_method);
}

// Walks both texts together until a difference decides. "1.3" sorts before "1.10" because 3 is
// less than 10, where a plain text comparison would say the opposite. Equal texts give false, as a
// strict ordering requires.
bool GraphicsQuality::natural_less(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            // Compare the digit runs as numbers: skip leading zeros, then the longer run is larger.
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            // With its leading zeros skipped, "007" equals "7", and a run of zeros alone becomes
            // empty, hence shorter than any other number.
            size_t ia = i;
            size_t jb = j;
            while (ia < a.size() && is_digit(a[ia])) ++ia;
            while (jb < b.size() && is_digit(b[jb])) ++jb;
            const std::string_view run_a = a.substr(i, ia - i);
            const std::string_view run_b = b.substr(j, jb - j);
            // Comparing lengths and then digits avoids converting to an integer, so a very long
            // run cannot overflow. At equal length, text order is numeric order.
            if (run_a.size() != run_b.size()) return run_a.size() < run_b.size();
            if (run_a != run_b) return run_a < run_b;
            i = ia;
            j = jb;
            continue;
        }
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // At least one text is used up here, so the one with less left sorts first: "1" comes before
    // "1.3".
    return a.size() - i < b.size() - j;
}

void GraphicsQuality::reset() {
    switches().sun_shadows_off.store(false);
    // Back to the unread state, not to "off": the next ssao_off() looks at the command line again.
    switches().ssao_off.store(-1);
    reset_application();
}

}  // namespace game
