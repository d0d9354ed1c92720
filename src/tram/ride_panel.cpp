/*
 * Lays out and draws a centred plate with up to two lines of text. show_texts stores the texts and
 * measures what changed, panel_rect turns those sizes into a rectangle, and _draw paints from the
 * same cached sizes without measuring again.
 */
#include "src/tram/ride_panel.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/os/folders.h"
#include "src/tram/destination_sign.h"

namespace game {

RidePanel::RidePanel() : CanvasItem(NAME, LAYER) { set_visible(false); }

void RidePanel::measure_lines() {
    // At the first text: a player that never rides never loads the face.
    if (measured_) return;
    measured_ = true;
    const engine::ui::Font& face = font();
    const engine::ui::FontMetrics line = face.metrics(LINE_SIZE);
    const engine::ui::FontMetrics stop = face.metrics(STOP_SIZE);
    line_height_ = line.line_height;
    stop_height_ = stop.line_height;
    line_ascent_ = line.ascent;
    stop_ascent_ = stop.ascent;
}

const engine::ui::Font& RidePanel::font() {
    // The same face as the vehicles' destination signs; a missing file warns once ("Font : ...").
    static const engine::ui::Font face([] {
        // Without a data path the bare constant is tried as the path; a face that is not valid
        // gives way to the default font below.
        const std::optional<std::filesystem::path> path = engine::os::Folders::data_path(DestinationSign::FONT);
        return path ? path->string() : std::string(DestinationSign::FONT);
    }());
    return face.valid() ? face : default_font();
}

void RidePanel::show_texts(std::string_view line, std::string_view stop) {
    // Must come before the panel shows, as the heights and ascents are zero until then. An empty
    // line text hides the panel, so it needs no metrics.
    if (!line.empty()) measure_lines();
    if (line != line_) {
        line_.assign(line);
        line_width_ = line_.empty() ? 0.0f : font().measure(line_, LINE_SIZE).width;
    }
    if (stop != stop_) {
        stop_.assign(stop);
        stop_width_ = stop_.empty() ? 0.0f : font().measure(stop_, STOP_SIZE).width;
    }
    set_visible(!line_.empty());
}

engine::ui::Rect RidePanel::panel_rect(glm::vec2 screen) const {
    // Texts 120.4 and 90 px wide give 156.4, so 157; on a 1280 px screen x is 561.5, rounded to
    // 562.
    const float width = std::ceil(std::max(line_width_, stop_width_) + 2.0f * MARGIN_X);
    const float height = std::ceil(line_height_ + stop_height_ + 2.0f * MARGIN_Y + BORDER);
    // Anchored at the top centre, it grows equally to both sides.
    return {std::round((screen.x - width) * 0.5f), TOP, width, height};
}

void RidePanel::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    if (line_.empty()) return;
    const engine::ui::Rect r = panel_rect(screen);
    engine::ui::RectStyle plate;
    plate.fill = BACKGROUND;
    plate.radius = RADIUS;
    canvas.rect(r, plate);
    // The rule along the bottom edge only, inside the plate.
    engine::ui::RectStyle rule;
    rule.fill = RULE;
    // Shortened by RADIUS at both ends to stay clear of the rounded corners.
    canvas.rect({r.x + RADIUS, r.y + r.height - BORDER, r.width - 2.0f * RADIUS, BORDER}, rule);
    const float centre = r.x + r.width * 0.5f;
    engine::ui::TextStyle style;
    style.align = engine::ui::TextAlign::centre;
    style.size = LINE_SIZE;
    style.color = LINE_COLOR;
    const float line_top = r.y + MARGIN_Y;
    // Text is placed by its baseline, hence the ascent added to the top.
    canvas.text(font(), {centre, line_top + line_ascent_}, line_, style);
    // The plate keeps its two-line height even without a stop text.
    if (stop_.empty()) return;
    style.size = STOP_SIZE;
    style.color = STOP_COLOR;
    canvas.text(font(), {centre, line_top + line_height_ + stop_ascent_}, stop_, style);
}

}  // namespace game
