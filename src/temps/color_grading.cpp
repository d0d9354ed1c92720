/*
 * Grades the picture by mixing two look-up tables chosen from the sun's elevation and the cloud
 * cover. While nothing is being mixed, _process polls update, which compares the wanted
 * GradingTarget with the one shown and opens a pending Blend when they differ. advance then fills
 * mix_ tile by tile through blend_slice, and finish_blend uploads it and attaches the texture to
 * the environment. The tables must be loaded before the grading can be enabled, since set_enabled
 * refuses to switch on without one.
 */
#include "src/temps/color_grading.h"

#include <algorithm>
#include <cmath>

#include "engine/core/easing.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/os/folders.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"

namespace game {
namespace {

constexpr std::array<std::string_view, 3> LOW_CPU_PRESETS = {"tres_bas", "mobile", "bas"};

// Gives -1 for a name outside AMBIANCES, the empty one and "non" included; forced_ takes that
// value as automatic.
int ambiance_index(std::string_view name) {
    const auto* it = std::find(ColorGrading::AMBIANCES.begin(), ColorGrading::AMBIANCES.end(), name);
    return it == ColorGrading::AMBIANCES.end() ? -1 : static_cast<int>(it - ColorGrading::AMBIANCES.begin());
}

}  // namespace

std::string GradingTarget::key() const {
    return engine::format("%s/%s/%d", std::string(ColorGrading::AMBIANCES[first]).c_str(),
                          std::string(ColorGrading::AMBIANCES[second]).c_str(), step);
}

ColorGrading::Weights ColorGrading::weights(double sun_elevation, double cover) {
    // The dusk share is the shops' light level: 0 from 3° up, 1 from −1.5° down.
    const double d = std::clamp((3.0 - sun_elevation) / 4.5, 0.0, 1.0);
    // The edges run downwards, from -6.5 to -10 degrees, because the night share grows as the sun
    // sinks.
    const double n = engine::smoothstep(NIGHT_FROM, NIGHT_FULL, sun_elevation);
    const double o = std::clamp(cover, 0.0, 1.0);
    // Cover splits only the day share and night only the dusk share, which keeps the sum at 1.
    // With d = 0.5, o = 0.4 and n = 0 the weights are 0.3, 0.2, 0.5 and 0.
    return {(1.0 - d) * (1.0 - o), (1.0 - d) * o, d * (1.0 - n), d * n};
}

GradingTarget ColorGrading::blend_pair(const Weights& weights) {
    std::array<int, 4> order = {0, 1, 2, 3};
    // Heaviest first; equal weights keep the fixed order (an insertion sort: stable, and
    // without the buffer a library stable sort may take).
    for (size_t i = 1; i < order.size(); ++i) {
        for (size_t j = i; j > 0 && weights[order[j]] > weights[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
    }
    const int a = order[0];
    const int b = order[1];
    const double wa = weights[a];
    const double wb = weights[b];
    // The second weight is never the larger, so the step is at most 8 here. The floor of 1e-6
    // avoids dividing by zero when all weights are 0.
    const int step = static_cast<int>(std::round(STEPS * wb / std::max(wa + wb, 1e-6)));
    // A share that rounds to nothing names the same table twice, so the target is the same
    // whichever ambiance came second.
    if (step == 0) return {a, a, 0};
    // Putting the lower index first keeps one form per mix, and the step is mirrored to match.
    // Weights 0.33, 0, 0.67, 0 give a = 2, b = 0 and step 5, returned as {0, 2, 11}. The mix
    // therefore does not jump when the heavier of the two changes.
    if (a > b) return {b, a, STEPS - step};
    return {a, b, step};
}

std::string ColorGrading::from_args(const engine::os::UserArgs& args) {
    return args.value_of("--etalonnage=").value_or("");
}

std::optional<std::vector<uint8_t>> ColorGrading::load_lut(std::string_view ambiance) {
    const std::filesystem::path path =
        engine::os::Folders::data_dir() / LUT_DIR / (std::string(ambiance) + ".png");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const std::optional<std::string> bytes = engine::io::read_file(path);
    // Any PNG is taken as 8-bit RGBA, whatever its own pixel format.
    std::optional<engine::io::Image> image = bytes ? engine::io::try_decode_png(*bytes, 4) : std::nullopt;
    // The strip is 32 pixels wide and 1024 high, so each tile's 32 rows lie together in memory as
    // 4096 bytes and blend_slice can address a tile by offset alone.
    if (!image || image->width != SIZE || image->height != SIZE * SIZE) {
        engine::log::warning("ColorGrading", "LUT illisible " + path.string());
        return std::nullopt;
    }
    return std::move(image->bytes);
}

void ColorGrading::blend_slice(std::span<const uint8_t> first, std::span<const uint8_t> second, double t, int b,
                               std::span<uint8_t, TILE_BYTES> out) {
    const size_t at = static_cast<size_t>(std::clamp(b, 0, SIZE - 1)) * TILE_BYTES;
    // A first table too short for this tile, such as one not loaded, gives transparent black
    // instead of a read past its end.
    if (first.size() < at + TILE_BYTES) {
        std::fill(out.begin(), out.end(), uint8_t{0});
        return;
    }
    const uint8_t* a = first.data() + at;
    // Equal sizes also guarantee that the tile read from the second table below lies within it.
    if (t <= 0.0 || second.size() != first.size()) {
        std::copy_n(a, TILE_BYTES, out.begin());
        return;
    }
    const uint8_t* c = second.data() + at;
    const auto k = static_cast<float>(t);
    for (int i = 0; i < TILE_BYTES; ++i) {
        // Adding 0.5 before the cast, which truncates, does the rounding: 100 and 200 at 5/16 give
        // 131.25, then 131.75, stored as 131.
        const float v = static_cast<float>(a[i]) + (static_cast<float>(c[i]) - static_cast<float>(a[i])) * k;
        // Halves away from zero; the mix stays within 0 .. 255.
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(v + 0.5F, 0.0F, 255.0F));
    }
}

ColorGrading::ColorGrading() : engine::Node(std::string(NODE_NAME)), mix_(TABLE_BYTES, 0) {}

ColorGrading::~ColorGrading() {
    if (texture_.is_valid() && engine::World3D::current().render) engine::World3D::current().render->free(texture_);
}

// The order matters: tables and environment must be in place before set_enabled, which tests the
// first and writes to the second. The immediate update then builds the whole table at once, where
// the spread mix would take 8 frames, or 32 on the low presets.
void ColorGrading::_ready() {
    const SettingsManager* settings = SettingsManager::instance();
    const bool low = settings && std::find(LOW_CPU_PRESETS.begin(), LOW_CPU_PRESETS.end(),
                                           settings->graphics_quality) != LOW_CPU_PRESETS.end();
    slices_per_frame_ = low ? LOW_CPU_SLICES : SLICES_PER_FRAME;
    const std::string option = from_args(engine::os::UserArgs::current());
    if (option == "non") enabled_ = false;
    forced_ = ambiance_index(option);
    load_tables();
    find_environment();
    if (!any_table()) enabled_ = false;
    set_enabled(enabled_);
    update(true);
    set_process(true);
}

void ColorGrading::load_tables() {
    for (size_t i = 0; i < AMBIANCES.size(); ++i) {
        std::optional<std::vector<uint8_t>> table = load_lut(AMBIANCES[i]);
        tables_[i] = table ? std::move(*table) : std::vector<uint8_t>();
    }
}

// Looks only among the direct children of this node's parent and takes the first match. Without
// one the tables are still mixed, but set_enabled has nothing to attach them to.
void ColorGrading::find_environment() {
    if (environment_) return;
    engine::Node* main = parent();
    if (!main) return;
    for (const std::unique_ptr<engine::Node>& child : main->get_children()) {
        if (auto* env = dynamic_cast<engine::WorldEnvironment*>(child.get())) {
            environment_ = engine::ObjectRef<engine::WorldEnvironment>(env);
            return;
        }
    }
}

bool ColorGrading::any_table() const {
    return std::any_of(tables_.begin(), tables_.end(), [](const std::vector<uint8_t>& t) { return !t.empty(); });
}

std::string_view ColorGrading::forced() const { return forced_ < 0 ? std::string_view() : AMBIANCES[forced_]; }

// Without a clock in the tree, or without a sun elevation from it, the defaults of 30 degrees and
// no cover give the clear day alone.
GradingTarget ColorGrading::target_pair() const {
    if (forced_ >= 0) return {forced_, forced_, 0};
    double h = 30.0;
    double cover = 0.0;
    if (const WorldClock* clock = tree() ? tree()->first_in_group<WorldClock>(WorldClock::GROUP) : nullptr) {
        h = clock->sun_elevation().value_or(30.0);
        cover = clock->weather_cover();
    }
    return blend_pair(weights(h, cover));
}

std::string ColorGrading::current_key() const { return shown_ ? shown_->key() : std::string(); }

// Also called by finish_blend, because the texture does not exist before the first mix ends.
// Switching off detaches the texture but keeps it, so switching on again can attach it without a
// new mix.
void ColorGrading::set_enabled(bool on) {
    enabled_ = on && any_table();
    engine::WorldEnvironment* env = environment_.get();
    if (!env) return;
    engine::render::EnvironmentSettings settings = env->settings();
    const bool attach = enabled_ && texture_.is_valid();
    settings.adjustments.color_correction = attach ? texture_ : engine::render::TextureId{};
    // The table is applied with the other adjustments, which are neutral unless set.
    if (attach) settings.adjustments.enabled = true;
    env->set_settings(settings);
}

void ColorGrading::update(bool immediate) {
    if (!enabled_) return;
    const GradingTarget target = target_pair();
    // When either table is missing the picture keeps the last complete mix.
    if (tables_[target.first].empty() || tables_[target.second].empty()) return;
    if (shown_ && *shown_ == target) {
        // The target came back to what is on screen, so the unfinished mix is dropped; the texture
        // was not touched by it.
        pending_.reset();
        return;
    }
    // A different target restarts at tile 0, since mix_ holds tiles of the abandoned mix. The same
    // target goes on from where it was.
    if (!pending_ || !(pending_->target == target)) pending_ = Blend{target, 0};
    advance(immediate ? SIZE : slices_per_frame_);
}

void ColorGrading::advance(int tiles) {
    if (!pending_) return;
    // Refers into pending_, which finish_blend resets, so it must not be used after that call.
    const GradingTarget& target = pending_->target;
    const double t = static_cast<double>(target.step) / STEPS;
    const std::vector<uint8_t>& first = tables_[target.first];
    const std::vector<uint8_t>& second = tables_[target.second];
    for (int i = 0; i < tiles && pending_->next_tile < SIZE; ++i) {
        const int b = pending_->next_tile++;
        blend_slice(first, second, t, b,
                    std::span<uint8_t, TILE_BYTES>(mix_.data() + static_cast<size_t>(b) * TILE_BYTES, TILE_BYTES));
    }
    if (pending_->next_tile >= SIZE) finish_blend();
}

void ColorGrading::finish_blend() {
    if (engine::render::RenderServer* server = engine::World3D::current().render) {
        // Made once, then its whole content replaced at once.
        if (!texture_.is_valid() || !server->texture_update_lut(texture_, mix_)) texture_ = server->texture_create_lut(SIZE, mix_);
    }
    // Set even when there is no render server, so that update does not mix the same target again
    // and again.
    shown_ = pending_->target;
    pending_.reset();
    // The texture handle may be new, so it is written into the environment again.
    set_enabled(enabled_);
}

void ColorGrading::_process(double delta) {
    if (!enabled_) return;
    // A running mix is completed before the target is looked at again, so a fast-moving sky cannot
    // keep restarting it. The poll timer stands still meanwhile.
    if (pending_) {
        advance(slices_per_frame_);
        return;
    }
    poll_ -= delta;
    if (poll_ > 0.0) return;
    poll_ = POLL;
    update();
}

}  // namespace game
