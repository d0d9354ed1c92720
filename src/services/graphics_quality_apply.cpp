// GraphicsQuality: how a preset becomes the view's antialiasing, render scale and upscaler,
// the window stretch and the cap on physics ticks per frame.

#include <algorithm>
#include <atomic>
#include <charconv>

#include "src/services/graphics_quality.h"

namespace game {
namespace {

using namespace std::string_view_literals;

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

constexpr std::array<std::string_view, 4> HIGH_AA_CHOICES = {"fxaa", "smaa", "msaa2x", "msaa4x"};
constexpr std::array<std::string_view, 3> AA_CHOICES = {"fxaa", "smaa", "msaa2x"};

// The reference rendering's anti-aliasing by preset.
struct ReferenceAa {
    std::string_view preset;
    std::string_view id;
};
constexpr std::array<ReferenceAa, 1> REFERENCE_AA = {{{"moyen", "msaa2x"}}};

constexpr std::string_view PHYSICS_OPTION = "--pas-physique=";

// The preset's own pair, read from its row.
AaPair row_pair(std::string_view preset) {
    const QualityValue filter = GraphicsQuality::value(preset, "aa");
    AaPair pair;
    pair.msaa = static_cast<int>(GraphicsQuality::number(preset, "msaa"));
    if (const auto* name = std::get_if<std::string_view>(&filter)) pair.filter = *name;
    return pair;
}

struct ApplicationState {
    std::atomic<double> dynamic_scale{1.0};
    std::atomic<int> native_3d_off{-1};     // -1 until the command line is read
    std::atomic<int> reference_render{-1};  // -1 until the command line is read
};

ApplicationState& state() {
    static ApplicationState s;
    return s;
}

bool read_flag_once(std::atomic<int>& cached, std::string_view flag) {
    if (cached.load() < 0) cached.store(engine::os::UserArgs::current().has_flag(flag) ? 1 : 0);
    return cached.load() == 1;
}

}  // namespace

AaPair GraphicsQuality::aa_pair(std::string_view id) {
    for (const AaMode& m : AA_TABLE) {
        if (m.id == id) return m.pair;
    }
    return {};
}

std::string_view GraphicsQuality::aa_name(std::string_view id) {
    for (const AaMode& m : AA_TABLE) {
        if (m.id == id) return m.name;
    }
    return "aucun";
}

std::span<const std::string_view> GraphicsQuality::aa_choices(std::string_view preset) {
    if (flag(preset, "fsr2")) return {};
    if (preset == "eleve") return HIGH_AA_CHOICES;
    return AA_CHOICES;
}

std::string_view GraphicsQuality::aa_default(std::string_view preset) {
    const AaPair own = row_pair(preset);
    for (const AaMode& m : AA_TABLE) {
        if (m.pair == own) return m.id;
    }
    return "";
}

std::string_view GraphicsQuality::aa_mode(std::string_view preset, std::string_view choice, bool reference) {
    if (reference) {
        for (const ReferenceAa& r : REFERENCE_AA) {
            if (r.preset == preset) return r.id;
        }
        return aa_default(preset);
    }
    const std::span<const std::string_view> offered = aa_choices(preset);
    if (!choice.empty() && std::find(offered.begin(), offered.end(), choice) != offered.end()) {
        // The table's own text, which outlives the caller's.
        for (const AaMode& m : AA_TABLE) {
            if (m.id == choice) return m.id;
        }
    }
    return aa_default(preset);
}

AaPair GraphicsQuality::view_aa(std::string_view preset, std::string_view choice, bool reference) {
    const std::string_view mode = aa_mode(preset, choice, reference);
    return mode.empty() ? row_pair(preset) : aa_pair(mode);
}

bool GraphicsQuality::use_fsr1(std::string_view preset, std::string_view choice, bool integrated,
                               std::string_view method, bool reference) {
    if (method == COMPATIBILITY_METHOD) return false;
    if (reference || choice == "fsr1") return true;
    if (choice == "bilineaire") return false;
    const bool bilinear = std::find(BILINEAR_ON_INTEGRATED.begin(), BILINEAR_ON_INTEGRATED.end(), preset) !=
                          BILINEAR_ON_INTEGRATED.end();
    return !(integrated && bilinear);
}

RenderScale GraphicsQuality::render_scale(std::string_view preset, bool performance, double dynamic,
                                          std::string_view upscaler_choice, bool integrated,
                                          std::string_view method, bool reference) {
    RenderScale out;
    out.scale = number(preset, "scale");
    if (out.scale <= 0.0) out.scale = 1.0;
    if (performance) out.scale = std::min(out.scale, PERFORMANCE_SCALE);
    out.scale = std::min(out.scale, dynamic);
    const bool fsr1 = out.scale < 1.0 && use_fsr1(preset, upscaler_choice, integrated, method, reference);
    out.upscaler = fsr1 ? Upscaler::fsr1 : Upscaler::bilinear;
    if (flag(preset, "fsr2") && method == FORWARD_METHOD) out.upscaler = Upscaler::fsr2;
    return out;
}

int GraphicsQuality::physics_steps(int planned, const engine::os::UserArgs& args) {
    for (const std::string& arg : args.all()) {
        if (!arg.starts_with(PHYSICS_OPTION)) continue;
        const std::string_view rest = std::string_view(arg).substr(PHYSICS_OPTION.size());
        long n = 0;
        const auto [end, err] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        if (rest.empty() || err != std::errc() || end != rest.data() + rest.size()) continue;
        return static_cast<int>(std::clamp(n, 1L, 8L));
    }
    return planned;
}

StretchMode GraphicsQuality::stretch_mode(int window_w, int window_h, int base_w, int base_h, bool native_off) {
    const long long window_area = static_cast<long long>(window_w) * window_h;
    const long long base_area = static_cast<long long>(base_w) * base_h;
    return window_area < base_area && !native_off ? StretchMode::native_3d : StretchMode::base_size;
}

double GraphicsQuality::dynamic_scale() { return state().dynamic_scale.load(); }
void GraphicsQuality::set_dynamic_scale(double scale) { state().dynamic_scale.store(scale); }

bool GraphicsQuality::native_3d_off() { return read_flag_once(state().native_3d_off, "--3d-base"); }
void GraphicsQuality::set_native_3d_off(bool off) { state().native_3d_off.store(off ? 1 : 0); }

bool GraphicsQuality::reference_render() { return read_flag_once(state().reference_render, "--rendu-reference"); }

void GraphicsQuality::reset_application() {
    state().dynamic_scale.store(1.0);
    state().native_3d_off.store(-1);
    state().reference_render.store(-1);
}

}  // namespace game
