/*
 * Saves scaled window images at a steady pace during an automated run. attach() reads the
 * arguments and adds the recorder as a child of the monitor, and _process() starts take_frame()
 * whenever the next shot is due. That coroutine hides the monitor's banner, waits for a new frame,
 * reads the image, shows the banner again and writes the JPEG. It spans several frames, so busy_
 * keeps captures from overlapping. The recorder has to stay under the monitor, which it finds
 * through its parent for both the banner and the folder title.
 */
#include "src/essais/film_recorder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/scene_tree.h"
#include "engine/io/file_system.h"
#include "engine/io/image.h"
#include "engine/os/clock.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/essais/test_monitor.h"
#include "src/socle/captures_folder.h"

namespace game {

namespace {

double leading_number(std::string_view text) {
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    (void)end;
    // Trailing text is ignored, so "2s" gives 2. Text without a number, or "inf", gives 0.
    return error == std::errc() && std::isfinite(v) ? v : 0.0;
}

engine::render::RenderServer* drawing_renderer() {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    return rs && rs->is_gl() ? rs : nullptr;
}

}  // namespace

FilmRecorder::FilmRecorder(double period, int width) : Node("FilmRecorder"), period_(period), width_(width) {
    // Filming has to go on while the tree is paused.
    set_process_mode(engine::ProcessMode::always);
    set_process(true);
}

double FilmRecorder::period_from_args(const engine::os::UserArgs& args) {
    for (const std::string& a : args.all()) {
        if (a == "--film") return DEFAULT_PERIOD;
        // A result of 0 makes attach() add no recorder, so "--film=0" turns filming off. The first
        // matching argument decides.
        if (a.rfind("--film=", 0) == 0) return std::max(0.0, leading_number(std::string_view(a).substr(7)));
    }
    return 0.0;
}

int FilmRecorder::width_from_args(const engine::os::UserArgs& args) {
    const auto v = args.value_of("--film-taille=");
    if (!v) return DEFAULT_WIDTH;
    // Stays 0 when the value holds no number, and the clamp then gives the minimum: "abc" yields
    // 160, "5000" yields 3840.
    int w = 0;
    (void)std::from_chars(v->data(), v->data() + v->size(), w);
    return std::clamp(w, MIN_WIDTH, MAX_WIDTH);
}

std::string FilmRecorder::folder_name(std::string_view title) {
    std::string out(title);
    for (char& c : out) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    // A letter written on several bytes stands for one character: one "_" for each.
    std::string merged;
    for (size_t i = 0; i < title.size(); ++i) {
        const auto byte = static_cast<unsigned char>(title[i]);
        // Bytes of the form 10xxxxxx continue a UTF-8 character. The loop above made both bytes of
        // "é" into "_"; dropping the second leaves one, so "été 1" becomes "_t__1". The indexes
        // match because out still has the title's length.
        if ((byte & 0xC0) == 0x80) continue;
        merged += out[i];
    }
    return merged.empty() ? std::string(FOLDER) : merged;
}

std::string FilmRecorder::frame_name(int64_t stamp_ms) {
    char name[32];
    // Zero padding keeps name order equal to time order up to 9999999 ms, about 2.7 hours: 1500
    // gives "0001500.jpg".
    std::snprintf(name, sizeof name, "%07lld.jpg", static_cast<long long>(stamp_ms));
    return name;
}

engine::render::Image FilmRecorder::fit_width(const engine::render::Image& image, int width) {
    if (image.is_empty() || image.width <= width || width <= 0) return image;
    // Keeps the proportions, 1920x1080 at width 960 giving 540 rows, and never falls to zero rows
    // for a very flat image.
    const int height = std::max(1, static_cast<int>(std::lround(static_cast<double>(width) * image.height / image.width)));
    engine::render::Image out;
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<size_t>(width) * height * 4);
    const double sx = static_cast<double>(image.width) / width;
    const double sy = static_cast<double>(image.height) / height;
    for (int y = 0; y < height; ++y) {
        // Samples at pixel centres. With a scale of 2, row 0 reads position 0.5, halfway between
        // source rows 0 and 1; the clamp keeps the edges inside the image.
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, image.height - 1.0);
        const int y0 = static_cast<int>(fy);
        const int y1 = std::min(y0 + 1, image.height - 1);
        const double ty = fy - y0;
        for (int x = 0; x < width; ++x) {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, image.width - 1.0);
            const int x0 = static_cast<int>(fx);
            const int x1 = std::min(x0 + 1, image.width - 1);
            const double tx = fx - x0;
            for (int c = 0; c < 4; ++c) {
                const auto at = [&](int px, int py) { return image.rgba[(static_cast<size_t>(py) * image.width + px) * 4 + c]; };
                const double top = at(x0, y0) * (1 - tx) + at(x1, y0) * tx;
                const double bottom = at(x0, y1) * (1 - tx) + at(x1, y1) * tx;
                out.rgba[(static_cast<size_t>(y) * width + x) * 4 + c] = static_cast<uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

void FilmRecorder::attach(TestMonitor& monitor) {
    const engine::os::UserArgs& args = engine::os::UserArgs::current();
    const double period = period_from_args(args);
    if (period <= 0 || !drawing_renderer()) return;
    monitor.add_child(std::make_unique<FilmRecorder>(period, width_from_args(args)));
}

void FilmRecorder::_enter_tree() {
    start_ms_ = engine::os::Clock::msec_since_launch();
    // The first frame is due one full period after entering the tree, not at once.
    next_shot_s_ = period_;
}

void FilmRecorder::_process(double) {
    // A second capture started now would find the banner already hidden, remember that as its
    // normal state and leave it hidden.
    if (busy_) return;
    const int64_t elapsed_ms = engine::os::Clock::msec_since_launch() - start_ms_;
    const double elapsed = static_cast<double>(elapsed_ms) / 1000.0;
    if (elapsed < next_shot_s_) return;
    // A late frame moves the next one later; missed frames are not made up for.
    next_shot_s_ = elapsed + period_;
    start(take_frame(elapsed_ms));
}

engine::Task<void> FilmRecorder::take_frame(int64_t stamp_ms) {
    busy_ = true;
    auto* banner = dynamic_cast<TestMonitor*>(parent());
    const bool banner_shown = banner && banner->is_visible();
    if (banner) banner->set_visible(false);
    engine::render::RenderServer* rs = drawing_renderer();
    if (rs) {
        const uint64_t first = rs->frames_drawn();
        // The banner disappears from the image only once a frame has been drawn after it was
        // hidden.
        co_await engine::until([rs, first] { return rs->frames_drawn() > first; });
    }
    const engine::render::Image shot = rs ? rs->viewport_get_image(rs->main_viewport()) : engine::render::Image{};
    // The parent is looked up again because it may have changed during the wait.
    if (auto* again = dynamic_cast<TestMonitor*>(parent())) again->set_visible(banner_shown);
    if (!shot.is_empty()) {
        const engine::render::Image frame = fit_width(shot, width_);
        const auto* monitor = dynamic_cast<const TestMonitor*>(parent());
        const std::filesystem::path folder =
            CapturesFolder::path() / FOLDER / folder_name(monitor ? monitor->title() : std::string());
        // If the folder cannot be made this frame is dropped, and recording goes on with the next
        // one.
        if (engine::io::make_dirs(folder, "FilmRecorder")) {
            engine::io::Image jpeg{frame.width, frame.height, 4, frame.rgba};
            (void)engine::io::write_jpeg(folder / frame_name(stamp_ms), jpeg, "FilmRecorder",
                                         static_cast<int>(std::lround(JPEG_QUALITY * 100)));
        }
    }
    busy_ = false;
}

}  // namespace game
