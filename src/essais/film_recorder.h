#pragma once
// FilmRecorder: during an automated run with "--film", saves a numbered JPEG of the window every
// `period` seconds of wall-clock time, under "captures/film/<the stall monitor's title>", each
// frame named after the milliseconds since the recorder started. The stall monitor starts it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "engine/os/user_args.h"
#include "engine/render/image.h"

namespace game {

class TestMonitor;

class FilmRecorder : public engine::Node {
public:
    static constexpr const char* FOLDER = "film";  // inside the captures folder
    static constexpr double DEFAULT_PERIOD = 0.5;  // s
    static constexpr int DEFAULT_WIDTH = 960;      // pixels
    static constexpr int MIN_WIDTH = 160;          // pixels
    static constexpr int MAX_WIDTH = 3840;         // pixels
    static constexpr double JPEG_QUALITY = 0.85;   // 0 to 1

    FilmRecorder(double period, int width);

    // s between frames: 0.5 for "--film", the number of "--film=" (0 when negative or not a
    // number), 0 without either.
    [[nodiscard]] static double period_from_args(const engine::os::UserArgs& args);
    // Largest frame width in pixels, "--film-taille=" kept within 160..3840.
    [[nodiscard]] static int width_from_args(const engine::os::UserArgs& args);
    // The title with every character but a-z, A-Z, 0-9, "_" and "-" made "_"; "film" when empty.
    [[nodiscard]] static std::string folder_name(std::string_view title);
    // "%07d.jpg" of the stamp in milliseconds.
    [[nodiscard]] static std::string frame_name(int64_t stamp_ms);
    // The image scaled down to `width` with bilinear filtering when it is wider, else as it is.
    [[nodiscard]] static engine::render::Image fit_width(const engine::render::Image& image, int width);
    // Adds a recorder under the monitor when the arguments ask for one and a renderer draws.
    static void attach(TestMonitor& monitor);

    [[nodiscard]] double period() const { return period_; }
    [[nodiscard]] int width() const { return width_; }

protected:
    void _enter_tree() override;
    void _process(double delta) override;

private:
    engine::Task<void> take_frame(int64_t stamp_ms);

    double period_ = DEFAULT_PERIOD;  // s
    int width_ = DEFAULT_WIDTH;       // pixels
    double next_shot_s_ = 0.0;        // s since the start
    int64_t start_ms_ = 0;            // clock reading at the start
    bool busy_ = false;
};

}  // namespace game
