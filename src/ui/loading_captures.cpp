/*
 * Decides when a loading progress value calls for a screenshot, names the file and writes it.
 * Arming rewinds the threshold index, and each due value moves it forward, so a threshold fires
 * once per arming.
 */
#include "src/ui/loading_captures.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/io/file_system.h"
#include "engine/render/render_server.h"
#include "engine/scene3d/world3d.h"
#include "src/socle/captures_folder.h"

namespace game {

void LoadingCaptures::arm() {
    armed_ = true;
    next_ = 0;
}

std::optional<int> LoadingCaptures::due(double total) {
    // After arming, a first total of 0.625 passes 0.0, 0.3 and 0.6 together: one capture named 62,
    // with 0.9 pending.
    if (!armed_ || next_ >= CAPTURE_AT.size() || total < CAPTURE_AT[next_]) return std::nullopt;
    while (next_ < CAPTURE_AT.size() && total >= CAPTURE_AT[next_]) ++next_;
    return static_cast<int>(std::floor(total * 100.0));
}

std::filesystem::path LoadingCaptures::path_for(int percent) {
    return CapturesFolder::path() / engine::format("chargement_%03d.png", percent);
}

bool LoadingCaptures::save(const std::filesystem::path& path) {
    engine::render::RenderServer* rs = engine::World3D::current().render;
    (void)engine::io::make_dirs(path.parent_path(), "LoadingScreen");
    // The checks short-circuit, so without a GL renderer no save is attempted.
    if (!rs || !rs->is_gl() || !rs->viewport_save_png(rs->main_viewport(), path)) {
        engine::log::warning("LoadingScreen", "capture non écrite : " + path.string());
        return false;
    }
    engine::log::report("Chargement : capture " + path.string());
    return true;
}

}  // namespace game
