/*
 * Names the public place nearest to the player in a small panel. `_process()` counts down to a
 * lookup and calls `update()`, which asks the grid and passes the entry, or null, to `show()`;
 * `_draw()` then paints the stored text. The grid must be filled before a lookup can find a place,
 * and that waits for the terrain's reference position.
 */
#include "src/ui/place_label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/os/user_args.h"
#include "engine/scene3d/node3d.h"
#include "src/decor/public_signs.h"
#include "src/player/contracts/player_character.h"
#include "src/systems/terrain_manager.h"
#include "src/ui/minimap.h"
#include "src/world/public_places.h"

namespace game {

PlaceLabel::PlaceLabel() : CanvasItem(NODE_NAME, LAYER) { set_visible(false); }

bool PlaceLabel::enabled(std::span<const std::string> args) {
    if (std::find(args.begin(), args.end(), PublicSigns::OFF_FLAG) != args.end()) return false;
    // A forced state of -1 is the minimap switched off; other states leave the label allowed.
    return Minimap::forced_state(args) != -1;
}

engine::ui::Rect PlaceLabel::panel_rect(glm::vec2 screen, glm::vec2 text_size) {
    // Scales the margins with the screen height. At 1920 by 1080, k is 1 and a text of 100 by 20
    // gives a panel of 128 by 30 at x 896, y 54.
    const auto k = static_cast<float>(screen.y / REF_H);
    const float w = text_size.x + 2.0f * static_cast<float>(PAD_X) * k;
    const float h = text_size.y + 2.0f * static_cast<float>(PAD_Y) * k;
    return {std::round((screen.x - w) * 0.5f), std::round(static_cast<float>(TOP) * k), w, h};
}

void PlaceLabel::use_places(const engine::io::Json& places) {
    grid_.build(places);
    // Keeps `_process()` from filling the grid again with the public places file.
    grid_built_ = true;
}

void PlaceLabel::_enter_tree() {
    enabled_ = enabled(engine::os::UserArgs::current().all());
    // It runs while paused too, to hide then.
    set_process_mode(engine::ProcessMode::always);
    set_process(enabled_);
    if (!enabled_) set_visible(false);
}

void PlaceLabel::_process(double delta) {
    left_ -= delta;
    // The small margin absorbs rounding left by repeated subtraction, which could otherwise delay
    // the lookup by a frame.
    if (left_ > 1e-9) return;
    left_ = PERIOD;
    const bool paused = tree()->is_paused();
    if (!grid_built_ && !paused) {
        // The places' world points follow the reference: filed once it is known.
        const glm::dvec2 ref = TerrainManager::reference_position();
        // The countdown has already restarted, so the next try comes one PERIOD later.
        if (ref.x == 0.0 && ref.y == 0.0) return;
        use_places(PublicPlaces::places());
    }
    const auto* player = dynamic_cast<const engine::Node3D*>(tree()->first_in_group<PlayerCharacter>(PlayerCharacter::GROUP));
    if (!player) {
        update(paused, nullptr);
        return;
    }
    const glm::vec3 at = player->global_position();
    update(paused, &at);
}

void PlaceLabel::update(bool paused, const glm::vec3* player) {
    if (!enabled_) return;
    show(paused || !player ? nullptr : grid_.nearest(*player));
}

void PlaceLabel::show(const PlaceLabelEntry* entry) {
    if (!entry) {
        shown_id_.clear();
        set_visible(false);
        return;
    }
    // The text is copied only for a new place or when the label was hidden.
    if (entry->id != shown_id_ || !is_visible()) {
        shown_id_ = entry->id;
        text_ = entry->name;
    }
    // A place without a name leaves the label hidden.
    set_visible(!text_.empty());
}

void PlaceLabel::_draw(engine::ui::Canvas& canvas, glm::vec2 screen) {
    if (text_.empty() || screen.y < 50.0f) return;
    const engine::ui::Font& font = Minimap::hud_font();
    const auto k = static_cast<float>(screen.y / REF_H);
    // Never below 8 px: on a screen 360 px high, 18 scales to 6 and is raised to 8.
    const float size = std::max(std::round(static_cast<float>(FONT_SIZE) * k), 8.0f);
    const engine::ui::FontMetrics m = font.metrics(size);
    const engine::ui::TextMetrics t = font.measure(text_, size);
    const engine::ui::Rect r = panel_rect(screen, {t.width, m.ascent + m.descent});
    canvas.rect(r, {.fill = BACKGROUND, .radius = std::round(static_cast<float>(RADIUS) * k), .anti_aliased = true});
    engine::ui::TextStyle style;
    style.size = size;
    style.color = TEXT;
    style.align = engine::ui::TextAlign::centre;
    // The y given is the text's baseline, hence the top margin plus the ascent.
    canvas.text(font, {r.x + r.width * 0.5f, r.y + static_cast<float>(PAD_Y) * k + m.ascent}, text_, style);
}

}  // namespace game
