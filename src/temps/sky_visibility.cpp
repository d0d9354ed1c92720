// The sky-visibility map: its file, its place over the play zone and its lookup.

#include "src/temps/sky_visibility.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "engine/map/map_streamer.h"
#include "engine/os/folders.h"
#include "engine/os/user_args.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/systems/play_zone.h"
#include "src/systems/terrain_manager.h"

namespace game {
namespace {

struct State {
    bool args_read = false;
    bool enabled = true;
    double strength = SkyVisibility::STRENGTH;
    double applied_strength = 0.0;
    SkyRect applied_rect;
    std::optional<engine::io::Json> meta;
    bool image_tried = false;
    std::optional<engine::io::Image> image;
};

// The arguments are read at the first use and again after reset(). The flag is set first, and
// values changed later by set_enabled() are not overwritten.
State& state() {
    static State s;
    if (!s.args_read) {
        s.args_read = true;
        const engine::os::UserArgs& args = engine::os::UserArgs::current();
        s.enabled = !args.has_flag("--sans-occlusion-g1");
        if (const std::optional<std::string> v = args.value_of("--occlusion-g1=")) s.strength = SkyVisibility::strength_of(*v);
    }
    return s;
}

// A missing key and a value that is not a number both give nullopt, which makes rect_of() return
// an empty rectangle.
std::optional<double> tile_value(const engine::io::Json& tiles, std::string_view key) {
    const auto it = tiles.find(key);
    if (it == tiles.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

// The accepted document is kept in the state, so the pointer holds until reset(). A failed attempt
// stores nothing, which is why the next call tries again.
const engine::io::Json* SkyVisibility::meta() {
    State& s = state();
    if (!s.meta) {
        const auto path = engine::os::Folders::data_path(FILE);
        std::error_code error;
        if (!path || !std::filesystem::exists(*path, error)) return nullptr;
        std::optional<engine::io::Json> doc = engine::io::read_json(*path, "SkyVisibility");
        if (!doc || !doc->is_object() || !doc->contains("tiles") || !(*doc)["tiles"].is_object()) return nullptr;
        s.meta = std::move(doc);
    }
    return &*s.meta;
}

SkyRect SkyVisibility::rect_of(const engine::io::Json& meta, glm::dvec2 reference, double tile_size) {
    const auto it = meta.find("tiles");
    if (it == meta.end() || !it->is_object()) return {};
    const auto min_x = tile_value(*it, "min_x");
    const auto min_y = tile_value(*it, "min_y");
    const auto max_x = tile_value(*it, "max_x");
    const auto max_y = tile_value(*it, "max_y");
    if (!min_x || !min_y || !max_x || !max_y) return {};
    SkyRect r;
    r.corner = (glm::dvec2(*min_x, *min_y) - reference) * tile_size;
    // The last tile is included, hence the + 1: tiles 10 to 12 are three tiles wide. With a
    // reference of 10.5 and tiles of 100 m, they start at x = -50 and span 300 m.
    r.size = glm::dvec2(*max_x - *min_x + 1.0, *max_y - *min_y + 1.0) * tile_size;
    if (!r.has_area()) return {};
    return r;
}

SkyRect SkyVisibility::world_rect() {
    const engine::io::Json* m = meta();
    if (!m) return {};
    glm::dvec2 reference = TerrainManager::reference_position();
    // A position of exactly (0, 0) from the terrain counts as not set, and the play zone's tile
    // stands in for it.
    if (reference == glm::dvec2(0.0)) reference = PlayZone::reference_tile();
    return rect_of(*m, reference, engine::map::MapStreamer::tile_size());
}

// Without a covered area the strength sent is 0 and the rectangle is left as it was, which also
// avoids dividing by a zero size. The shader gets the inverse of the size: 300 m by 200 m goes out
// as 0.00333 and 0.005.
void SkyVisibility::apply() {
    State& s = state();
    const SkyRect r = world_rect();
    s.applied_strength = s.enabled && r.has_area() ? s.strength : 0.0;
    engine::render::RenderServer* server = engine::World3D::current().render;
    if (r.has_area()) {
        s.applied_rect = r;
        if (server)
            server->global_shader_parameter_set("sky_visibility_rect",
                                                glm::vec4(static_cast<float>(r.corner.x), static_cast<float>(r.corner.y),
                                                          static_cast<float>(1.0 / r.size.x), static_cast<float>(1.0 / r.size.y)));
    }
    if (server) server->global_shader_parameter_set("sky_visibility_strength", static_cast<float>(s.applied_strength));
}

void SkyVisibility::set_enabled(bool on) {
    state().enabled = on;
    apply();
}

bool SkyVisibility::enabled() { return state().enabled; }

double SkyVisibility::strength() { return state().strength; }

// What apply() last worked out: 0 when disabled or without a map, while strength() keeps the
// chosen value.
double SkyVisibility::applied_strength() { return state().applied_strength; }

double SkyVisibility::at(glm::dvec2 xz) {
    const SkyRect r = world_rect();
    if (!r.has_area()) return 1.0;
    State& s = state();
    // The image is tried only once until reset(), even if it fails, so that repeated lookups do
    // not go back to the disk. An empty rectangle returns earlier and does not use up that
    // attempt.
    if (!s.image_tried) {
        s.image_tried = true;
        if (const auto path = engine::os::Folders::data_path(IMAGE)) {
            std::error_code error;
            if (std::filesystem::exists(*path, error)) s.image = engine::io::read_png(*path, "SkyVisibility", 1);
        }
    }
    if (!s.image || !s.image->is_valid()) return 1.0;
    return sample(*s.image, (xz - r.corner) / r.size);
}

double SkyVisibility::sample(const engine::io::Image& image, glm::dvec2 uv) {
    // The range test is written as a negation so that a NaN coordinate also gives 1.
    if (!image.is_valid() || !(uv.x >= 0.0 && uv.x <= 1.0 && uv.y >= 0.0 && uv.y <= 1.0)) return 1.0;
    const int w = image.width;
    const int h = image.height;
    // With 4 pixels across, uv.x = 0.5 gives 1.5, an even mix of pixels 1 and 2. At uv.x = 0 it
    // gives -0.5; clamping the index and the fraction then yields pixel 0 instead of extrapolating
    // past the edge.
    const glm::dvec2 p(uv.x * w - 0.5, uv.y * h - 0.5);
    const int x0 = std::clamp(static_cast<int>(std::floor(p.x)), 0, w - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(p.y)), 0, h - 1);
    const int x1 = std::min(x0 + 1, w - 1);
    const int y1 = std::min(y0 + 1, h - 1);
    const double fx = std::clamp(p.x - x0, 0.0, 1.0);
    const double fy = std::clamp(p.y - y0, 0.0, 1.0);
    const auto red = [&](int x, int y) {
        // Rows follow one another, and the step of one pixel is the channel count, so the first
        // channel is read whatever the format's width.
        return image.bytes[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                           static_cast<size_t>(image.channels)] / 255.0;
    };
    const double top = red(x0, y0) + (red(x1, y0) - red(x0, y0)) * fx;
    const double bottom = red(x0, y1) + (red(x1, y1) - red(x0, y1)) * fx;
    return top + (bottom - top) * fy;
}

double SkyVisibility::ambient(double v, double strength) { return 1.0 - strength * (1.0 - v); }

// Visibility rises linearly from the foot and covers WALL_TOP of the way to open sky at the top:
// foot 0.2, 5 m up a 10 m wall, gives 0.2 + 0.8 * 0.75 * 0.5 = 0.5. Heights under 3 m count as 3,
// so a zero height does not divide by zero.
double SkyVisibility::wall(double foot, double v, double height) {
    return foot + (1.0 - foot) * WALL_TOP * std::clamp(v / std::max(height, 3.0), 0.0, 1.0);
}

double SkyVisibility::strength_of(std::string_view text) {
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts no leading space or plus sign, so "+0.5" gives 0. It does parse "inf" and
    // "nan", which the finite test turns into 0 before the clamp.
    if (error != std::errc() || !std::isfinite(v)) return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

// The shader globals keep their last values until the next apply().
void SkyVisibility::reset() { state() = State{}; }

}  // namespace game
