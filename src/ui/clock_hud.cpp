/*
 * Keeps one line of clock text and its placement current, and paints it. The process step settles
 * visibility and rewrites the text on a timer; the draw step reads that text and redoes the
 * placement when the screen size differs from the stored one. A settings change redoes it from
 * that stored size, so both paths meet in layout_for.
 */
#include "src/ui/clock_hud.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "src/services/settings_manager.h"
#include "src/systems/contracts/world_clock.h"
#include "src/ui/clock_text.h"
#include "src/ui/minimap.h"
#include "src/ui/minimap_math.h"

namespace game {

ClockHud::ClockHud() : CanvasItem(NODE_NAME, LAYER) {}

// At 1080 px high k is 1 and the height is round(33.8) = 34, so the label's top lies 56 px above
// the disk's.
engine::ui::Rect ClockHud::label_rect(glm::dvec2 screen, double minimap_scale) {
    const double k = screen.y / REF_H;
    const engine::ui::Rect d = MinimapMath::disk_rect(screen, minimap_scale);
    const double height = std::round(FONT_SIZE * 1.3 * k);
    return {d.x, static_cast<float>(d.y - GAP * k - height), d.width, static_cast<float>(height)};
}

void ClockHud::_enter_tree() {
    // It follows the wallet panel, which hides at pause: it runs while paused as well.
    set_process_mode(engine::ProcessMode::always);
    set_process(true);
    // Entering the tree again must not connect twice; without a settings manager the flag stays
    // false and the next entry tries again.
    if (connected_) return;
    if (SettingsManager* settings = SettingsManager::instance()) {
        connected_ = true;
        settings->settings_changed.connect(this, [this] { layout_for(screen_); });
    }
}

void ClockHud::layout_for(glm::vec2 screen) {
    screen_ = screen;
    // A settings signal before the first draw arrives with height 0 and stops here, leaving the
    // font size at 0.
    if (screen.y < 50.0f) return;
    const SettingsManager* settings = SettingsManager::instance();
    const double scale = settings ? settings->minimap_scale : 1.0;
    const double k = screen.y / REF_H;
    rect_ = label_rect(glm::dvec2(screen), scale);
    font_size_ = static_cast<float>(std::max(std::round(FONT_SIZE * k), 10.0));
    outline_size_ = static_cast<float>(std::max(std::round(6.0 * k), 2.0));
}

bool ClockHud::wanted() const {
    const auto* wallet =
        parent() ? dynamic_cast<const engine::CanvasItem*>(parent()->find_child(WALLET_NODE)) : nullptr;
    if (wallet) return wallet->is_visible();
    return !tree()->is_paused();
}

void ClockHud::_process(double delta) {
    const bool shown = wanted();
    if (shown != is_visible()) set_visible(shown);
    left_ -= delta;
    // The countdown runs on while hidden, so a label hidden for a quarter second or more refreshes
    // in the frame that shows it. The tolerance absorbs rounding in the summed deltas.
    if (!shown || left_ > 1e-9) return;
    left_ = PERIOD;
    if (const WorldClock* clock = tree()->first_in_group<WorldClock>(WorldClock::GROUP)) {
        ClockText::text_into(clock->date(), clock->current_time(), text_);
    }
}

void ClockHud::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    if (screen != screen_) layout_for(screen);
    if (text_.empty() || font_size_ <= 0.0f) return;
    const engine::ui::Font& font = Minimap::hud_font();
    // With height 34, ascent 24 and descent 6 the baseline falls 26 px down, leaving 2 px above
    // and below.
    const engine::ui::FontMetrics m = font.metrics(font_size_);
    // One line centred in the rectangle, both ways.
    const float baseline = rect_.y + (rect_.height + m.ascent - m.descent) * 0.5f;
    engine::ui::TextStyle style;
    style.size = font_size_;
    style.color = COLOR;
    style.outline_width = outline_size_;
    style.outline_color = OUTLINE;
    style.align = engine::ui::TextAlign::centre;
    if (warmed_size_ != font_size_) {
        // Every character the clock can show, rasterised once at this size, so that the next
        // minute's new digit does not grow the glyph atlas in the middle of play.
        static const std::string every_character = [] {
            std::string all = "0123456789 h · 1er";
            for (std::string_view d : ClockText::DAYS) all.append(d);
            for (std::string_view m : ClockText::MONTHS) all.append(m);
            return all;
        }();
        canvas.warm_glyphs(font, every_character, style);
        warmed_size_ = font_size_;
    }
    canvas.text(font, {rect_.x + rect_.width * 0.5f, baseline}, text_, style);
}

}  // namespace game
